#include "PairStore.h"

#include <QDateTime>
#include <QStandardPaths>
#include <cctype>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "FileSystem/FileSystem.h"
#include "FolderPath.h"

namespace kolvar {

namespace {

using Json = nlohmann::ordered_json;

const char* const fileName = "pairs.json";

// Thrown inside decoding; decode() turns it into "no list".
struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string utf8(const QString& text) { return text.toStdString(); }

const Json& member(const Json& object, const char* key)
{
    auto found = object.find(key);
    if (found == object.end()) throw DecodeError(std::string("missing ") + key);
    return *found;
}

QString readString(const Json& object, const char* key)
{
    const Json& value = member(object, key);
    if (!value.is_string()) throw DecodeError(std::string("not a string: ") + key);
    return QString::fromStdString(value.get_ref<const std::string&>());
}

std::optional<QString> readOptionalString(const Json& object, const char* key)
{
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    return readString(object, key);
}

// A folder is stored as its text when its bytes are UTF-8, and otherwise as
// {"bytes": "<hex>"}: a reader that expects only text rejects the file
// rather than read another folder's name.
Json encodeFolder(const QString& path)
{
    if (folderpath::isText(path)) return utf8(path);
    const std::string bytes = folderpath::toBytes(path);
    return Json{{"bytes", QByteArray::fromStdString(bytes).toHex().toStdString()}};
}

std::optional<QString> readOptionalFolder(const Json& object, const char* key)
{
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (found->is_string()) return folderpath::fromBytes(found->get_ref<const std::string&>());
    const auto bytes = found->is_object() && found->size() == 1 ? found->find("bytes") : found->end();
    if (bytes == found->end() || !bytes->is_string()) throw DecodeError(std::string("not a folder: ") + key);
    const std::string& hex = bytes->get_ref<const std::string&>();
    const bool isHex = hex.size() % 2 == 0 && hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    if (!isHex) throw DecodeError(std::string("not hexadecimal bytes: ") + key);
    return folderpath::fromBytes(QByteArray::fromHex(QByteArray::fromStdString(hex)).toStdString());
}

bool readBool(const Json& object, const char* key)
{
    const Json& value = member(object, key);
    if (!value.is_boolean()) throw DecodeError(std::string("not a boolean: ") + key);
    return value.get<bool>();
}

// A whole number that fits 64 bits; 3.0 counts, 3.5 does not.
std::int64_t readInteger(const Json& object, const char* key)
{
    const Json& value = member(object, key);
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw DecodeError(std::string("out of range: ") + key);
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        double number = value.get<double>();
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.2e18)
            return static_cast<std::int64_t>(number);
    }
    throw DecodeError(std::string("not an integer: ") + key);
}

double readNumber(const Json& object, const char* key)
{
    const Json& value = member(object, key);
    if (!value.is_number()) throw DecodeError(std::string("not a number: ") + key);
    double number = value.get<double>();
    if (!std::isfinite(number)) throw DecodeError(std::string("not finite: ") + key);
    return number;
}

// Dates are stored as seconds since 2001-01-01 and held as Unix seconds.
Timestamp readDate(const Json& object, const char* key) { return fromReferenceSeconds(readNumber(object, key)); }

QUuid readId(const Json& object)
{
    const Json& value = member(object, "id");
    if (!value.is_string()) throw DecodeError("id is not a string");
    auto id = idFromText(value.get_ref<const std::string&>());
    if (!id) throw DecodeError("malformed id");
    return *id;
}

// The items a run named; none in a record written before runs named them.
// An entry of a kind this version does not know is passed over.
std::vector<RunNote> readNotes(const Json& object)
{
    std::vector<RunNote> notes;
    if (!object.contains("notes")) return notes;
    const Json& entries = object["notes"];
    if (!entries.is_array()) throw DecodeError("notes is not an array");
    for (const Json& entry : entries) {
        if (!entry.is_object()) throw DecodeError("note is not an object");
        const auto kind = runNoteKindFromText(readString(entry, "kind"));
        if (!kind) continue;
        notes.push_back({*kind, readString(entry, "path"), readOptionalString(entry, "reason").value_or(QString())});
        if (notes.size() == RunRecord::noteLimit) break;
    }
    return notes;
}

Json encodeRecord(const RunRecord& record)
{
    Json object = Json::object();
    object["id"] = utf8(idText(record.id));
    object["date"] = toReferenceSeconds(record.date);
    object["added"] = record.added;
    object["updated"] = record.updated;
    object["removed"] = record.removed;
    object["conflicts"] = record.conflicts;
    object["failures"] = record.failures;
    object["bytes"] = record.bytes;
    object["duration"] = record.duration;
    object["trigger"] = utf8(record.trigger);
    if (record.message) object["message"] = utf8(*record.message);
    if (!record.notes.empty()) {
        Json notes = Json::array();
        for (const RunNote& note : record.notes) {
            Json entry = Json::object();
            entry["kind"] = utf8(toText(note.kind));
            entry["path"] = utf8(note.path);
            if (!note.reason.isEmpty()) entry["reason"] = utf8(note.reason);
            notes.push_back(std::move(entry));
        }
        object["notes"] = std::move(notes);
    }
    if (record.notesLeftOut > 0) object["notesLeftOut"] = record.notesLeftOut;
    return object;
}

Json encodePair(const SyncPair& pair)
{
    Json object = Json::object();
    object["id"] = utf8(idText(pair.id));
    object["name"] = utf8(pair.name);
    if (pair.leftPath) object["leftPath"] = encodeFolder(*pair.leftPath);
    if (pair.rightPath) object["rightPath"] = encodeFolder(*pair.rightPath);
    object["mode"] = std::string(toText(pair.mode));
    Json excludes = Json::array();
    for (const QString& pattern : pair.excludes) excludes.push_back(utf8(pattern));
    object["excludes"] = std::move(excludes);
    object["useTrash"] = pair.useTrash;
    object["watch"] = pair.watch;
    object["schedule"] = seconds(pair.schedule);
    if (pair.lastSync) object["lastSync"] = toReferenceSeconds(*pair.lastSync);
    Json history = Json::array();
    for (const RunRecord& record : pair.history) history.push_back(encodeRecord(record));
    object["history"] = std::move(history);
    return object;
}

RunRecord decodeRecord(const Json& object)
{
    if (!object.is_object()) throw DecodeError("run is not an object");
    RunRecord record;
    record.id = readId(object);
    record.date = readDate(object, "date");
    record.added = readInteger(object, "added");
    record.updated = readInteger(object, "updated");
    record.removed = readInteger(object, "removed");
    record.conflicts = readInteger(object, "conflicts");
    record.failures = readInteger(object, "failures");
    record.bytes = readInteger(object, "bytes");
    record.duration = readNumber(object, "duration");
    record.trigger = readString(object, "trigger");
    record.message = readOptionalString(object, "message");
    record.notes = readNotes(object);
    if (object.contains("notesLeftOut")) record.notesLeftOut = readInteger(object, "notesLeftOut");
    return record;
}

SyncPair decodePair(const Json& object)
{
    if (!object.is_object()) throw DecodeError("pair is not an object");
    SyncPair pair;
    pair.id = readId(object);
    pair.name = readString(object, "name");
    pair.leftPath = readOptionalFolder(object, "leftPath");
    pair.rightPath = readOptionalFolder(object, "rightPath");
    auto mode = syncModeFromText(readString(object, "mode").toStdString());
    if (!mode) throw DecodeError("unknown mode");
    pair.mode = *mode;
    const Json& excludes = member(object, "excludes");
    if (!excludes.is_array()) throw DecodeError("excludes is not an array");
    for (const Json& pattern : excludes) {
        if (!pattern.is_string()) throw DecodeError("pattern is not a string");
        pair.excludes.append(QString::fromStdString(pattern.get_ref<const std::string&>()));
    }
    pair.useTrash = readBool(object, "useTrash");
    pair.watch = readBool(object, "watch");
    auto schedule = scheduleFromSeconds(readInteger(object, "schedule"));
    if (!schedule) throw DecodeError("unknown schedule");
    pair.schedule = *schedule;
    if (object.contains("lastSync") && !object["lastSync"].is_null()) pair.lastSync = readDate(object, "lastSync");
    const Json& history = member(object, "history");
    if (!history.is_array()) throw DecodeError("history is not an array");
    for (const Json& record : history) pair.history.push_back(decodeRecord(record));
    return pair;
}

}  // namespace

QString idText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

std::optional<QUuid> idFromText(std::string_view text)
{
    if (text.size() != 36) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (hyphen ? c != '-' : !std::isxdigit(c)) return std::nullopt;
    }
    QUuid id = QUuid::fromString(QLatin1String(text.data(), static_cast<qsizetype>(text.size())));
    if (id.isNull() && text != "00000000-0000-0000-0000-000000000000") return std::nullopt;
    return id;
}

PairStore::PairStore(QString supportDir) : PairStore(std::move(supportDir), FileSystem::standard()) {}

PairStore::PairStore(QString supportDir, FileSystem& fileSystem)
    : supportDir_(std::move(supportDir)), fileSystem_(&fileSystem)
{
}

const QString& PairStore::standardSupportDir()
{
    static const QString location =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Kolvar");
    return location;
}

QString PairStore::filePath() const { return supportDir_ + QLatin1Char('/') + QLatin1String(fileName); }

QString PairStore::baselinePath(const QUuid& id) const
{
    return supportDir_ + QStringLiteral("/baselines/") + idText(id) + QStringLiteral(".json");
}

void PairStore::createSupportDir()
{
    // A failure shows up as a failing read or write later; nothing to report here.
    (void)fileSystem_->createDirectories(Place{supportDir_.toStdString(), {}});
}

std::vector<SyncPair> PairStore::load()
{
    if (!readOnly_) createSupportDir();
    const std::string path = filePath().toStdString();
    if (!fileSystem_->exists(Place::ofPath(path))) return {};
    std::string text;
    if (fileSystem_->readFile(path, text)) {
        if (auto pairs = decode(text)) {
            knownText_ = std::move(text);
            return std::move(*pairs);
        }
    }
    if (!readOnly_) setAside();
    return {};
}

PairStore::Reread PairStore::reread()
{
    const std::string path = filePath().toStdString();
    if (!fileSystem_->exists(Place::ofPath(path))) return {};
    std::string text;
    // A read that fails tells nothing about the file; only one that decodes
    // to something else, or does not decode, is a change.
    if (!fileSystem_->readFile(path, text) || text == knownText_) return {};
    if (auto pairs = decode(text)) {
        knownText_ = std::move(text);
        return {DiskChange::changed, std::move(*pairs)};
    }
    if (!readOnly_) setAside();
    return {DiskChange::unreadable, {}};
}

void PairStore::setAside()
{
    const Place from = Place::ofPath(filePath().toStdString());
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 1; attempt <= 100; ++attempt) {
        QString name = QStringLiteral("pairs-unreadable-") + stamp;
        if (attempt > 1) name += QLatin1Char('-') + QString::number(attempt);
        name += QStringLiteral(".json");
        const Place to{from.folder, name.toStdString()};
        if (fileSystem_->move(from, to)) {
            setAsidePath_ = supportDir_ + QLatin1Char('/') + name;
            return;
        }
        if (!fileSystem_->exists(to)) break;  // The name was free: the move itself cannot be done.
    }
    canSave_ = false;
}

bool PairStore::save(const std::vector<SyncPair>& pairs)
{
    if (!canSave()) return false;
    createSupportDir();
    std::string text = encode(pairs);
    if (!fileSystem_->writeFileAtomically(filePath().toStdString(), text).ok()) return false;
    knownText_ = std::move(text);
    return true;
}

std::string PairStore::encode(const std::vector<SyncPair>& pairs)
{
    Json list = Json::array();
    for (const SyncPair& pair : pairs) list.push_back(encodePair(pair));
    // Text that is not valid UTF-8 cannot come from a QString, but replace
    // rather than throw should it ever appear.
    return list.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<std::vector<SyncPair>> PairStore::decode(std::string_view text)
{
    try {
        const Json list = Json::parse(text.begin(), text.end());
        if (!list.is_array()) return std::nullopt;
        std::vector<SyncPair> pairs;
        pairs.reserve(list.size());
        for (const Json& object : list) pairs.push_back(decodePair(object));
        return pairs;
    } catch (const DecodeError&) {
        return std::nullopt;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

}  // namespace kolvar
