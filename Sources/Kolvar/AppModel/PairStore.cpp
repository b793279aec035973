/*
 * Reads and writes the list of sync pairs as one JSON array in the support folder, with all disk
 * access going through the FileSystem given to the store. Each pair is walked field by field with
 * forEachPairField: PairWriter turns fields into keys, PairReader reads them back and throws
 * DecodeError at the first missing or mistyped value, and within() prefixes each level's place so
 * the message names pair, history entry and key. load(), reread() and save() keep the last text
 * read or written in knownText_ so unchanged text is not decoded again. A file that cannot be used
 * is renamed aside before any save, and if that rename fails, saving is switched off.
 */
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
#include "PairFields.h"

namespace kolvar {

namespace {

using Json = nlohmann::ordered_json;

const char* const fileName = "pairs.json";

// Thrown inside decoding with what is wrong, in the words the user reads:
// "\"watch\" is missing". Each level above prefixes its place.
struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string utf8(const QString& text) { return text.toStdString(); }

std::string quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

// A value as the file has it; bytes that are not UTF-8 cannot stop the
// message that shows them.
std::string shown(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Never returns; for key "watch" holding "yes" with expected "true or false" the message reads
// "\"watch\" is \"yes\", not true or false".
[[noreturn]] void wrongType(std::string_view key, const Json& value, std::string_view expected)
{
    throw DecodeError(quoted(key) + " is " + shown(value) + ", not " + std::string(expected));
}

// Runs `read` and puts `place` before the problem it finds.
template <typename Read>
auto within(const std::string& place, Read&& read)
{
    // Only DecodeError is caught and rethrown with the prefix; other exceptions pass through
    // untouched. Nested calls stack prefixes, so "\"date\" is missing" from a record becomes
    // "history entry 3: \"date\" is missing" and then gains the pair's place in read().
    try {
        return read();
    } catch (const DecodeError& error) {
        throw DecodeError(place + ": " + error.what());
    }
}

// A key present with null is returned as it is, so a required key holding null fails its type
// check ("\"added\" is null, not an integer") rather than reading as missing.
const Json& member(const Json& object, std::string_view key)
{
    auto found = object.find(key);
    if (found == object.end()) throw DecodeError(quoted(key) + " is missing");
    return *found;
}

// An optional value: absent or null is none.
const Json* optionalMember(const Json& object, std::string_view key)
{
    auto found = object.find(key);
    // The pointer refers into `object`, so it is valid only while that JSON value lives unchanged.
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

QString asString(std::string_view key, const Json& value)
{
    if (!value.is_string()) wrongType(key, value, "a string");
    return QString::fromStdString(value.get_ref<const std::string&>());
}

QString readString(const Json& object, std::string_view key) { return asString(key, member(object, key)); }

std::optional<QString> readOptionalString(const Json& object, std::string_view key)
{
    const Json* value = optionalMember(object, key);
    return value ? std::optional(asString(key, *value)) : std::nullopt;
}

bool asBool(std::string_view key, const Json& value)
{
    if (!value.is_boolean()) wrongType(key, value, "true or false");
    return value.get<bool>();
}

// A whole number that fits 64 bits; 3.0 counts, 3.5 does not.
std::int64_t asInteger(std::string_view key, const Json& value)
{
    // Unsigned values above the int64 maximum fall through to the error rather than wrapping.
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(number);
    } else if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        // A float must be finite and whole: 1.5 truncates to 1, which differs, so it is refused.
        // The 9.2e18 bound keeps the cast below the int64 limit of about 9.22e18, where converting
        // a larger double would be undefined.
        double number = value.get<double>();
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.2e18)
            return static_cast<std::int64_t>(number);
    }
    wrongType(key, value, "an integer");
}

std::int64_t readInteger(const Json& object, std::string_view key) { return asInteger(key, member(object, key)); }

double asNumber(std::string_view key, const Json& value)
{
    // Integer values pass is_number too and are read as doubles; the isfinite test refuses any
    // non-finite value.
    if (!value.is_number() || !std::isfinite(value.get<double>())) wrongType(key, value, "a number");
    return value.get<double>();
}

double readNumber(const Json& object, std::string_view key) { return asNumber(key, member(object, key)); }

// Dates are stored as seconds since 2001-01-01 and held as Unix seconds.
Timestamp readDate(const Json& object, std::string_view key) { return fromReferenceSeconds(readNumber(object, key)); }

const Json& asList(std::string_view key, const Json& value)
{
    if (!value.is_array()) wrongType(key, value, "a list");
    return value;
}

QUuid asId(std::string_view key, const Json& value)
{
    // A non-string value and a string that idFromText rejects both end in the same message.
    std::optional<QUuid> id;
    if (value.is_string()) id = idFromText(value.get_ref<const std::string&>());
    if (!id) wrongType(key, value, "an id such as \"1B4E28BA-2FA1-11D2-883F-0016D3CCA427\"");
    return *id;
}

// A folder is stored as its text when its bytes are UTF-8, and otherwise as
// {"bytes": "<hex>"}: a reader that expects only text rejects the file
// rather than read another folder's name.
Json encodeFolder(const QString& path)
{
    if (folderpath::isText(path)) return utf8(path);
    // toHex gives two lower-case digits per byte, the form that asFolder's even-length hex check
    // reads back.
    const std::string bytes = folderpath::toBytes(path);
    return Json{{"bytes", QByteArray::fromStdString(bytes).toHex().toStdString()}};
}

QString asFolder(std::string_view key, const Json& value)
{
    if (value.is_string()) return folderpath::fromBytes(value.get_ref<const std::string&>());
    // Only an object with exactly one key, and that key "bytes", is considered; anything else
    // leaves `bytes` at end() and fails the check below.
    const auto bytes = value.is_object() && value.size() == 1 ? value.find("bytes") : value.end();
    // Odd-length or non-hex text is refused: "abc" has three digits and cannot make whole bytes.
    const bool isHex = bytes != value.end() && bytes->is_string() && bytes->get_ref<const std::string&>().size() % 2 == 0 &&
                       bytes->get_ref<const std::string&>().find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    if (!isHex) wrongType(key, value, "a path, or {\"bytes\": \"<hex>\"} for a path that is not UTF-8");
    return folderpath::fromBytes(QByteArray::fromHex(QByteArray::fromStdString(bytes->get<std::string>())).toStdString());
}

// Numbers count from 1: index 0 of "notes" gives "\"notes\" item 1".
std::string itemPlace(std::string_view key, std::size_t index) { return quoted(key) + " item " + std::to_string(index + 1); }

// The items a run named; none in a record written before runs named them.
// An entry of a kind this version does not know is passed over.
std::vector<RunNote> readNotes(const Json& object)
{
    std::vector<RunNote> notes;
    const Json* entries = optionalMember(object, "notes");
    if (!entries) return notes;
    // The result is unused; the call only throws when "notes" is not an array.
    asList("notes", *entries);
    // Reading stops once RunRecord::noteLimit notes are kept, and entries after that point are
    // never looked at, so they cannot fail the file.
    for (std::size_t index = 0; index < entries->size() && notes.size() < RunRecord::noteLimit; ++index) {
        const Json& entry = (*entries)[index];
        within(itemPlace("notes", index), [&] {
            if (!entry.is_object()) throw DecodeError("is not an object");
            // The kind is read first; when its text names no known kind, path and reason are not
            // read at all, so such an entry needs only a string kind.
            const auto kind = runNoteKindFromText(readString(entry, "kind"));
            // An absent reason becomes an empty string, matching the writer, which leaves the key
            // out for an empty reason.
            if (kind) notes.push_back({*kind, readString(entry, "path"), readOptionalString(entry, "reason").value_or(QString())});
            return 0;
        });
    }
    return notes;
}

// Keys match those decodeRecord reads; message, notes and notesLeftOut are written only when they
// carry something, and decodeRecord reads their absence back as none, an empty list and the
// record's default.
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

RunRecord decodeRecord(const Json& object)
{
    // Fields are read in this order and the first failure ends the record, so the message names
    // only the earliest bad key.
    if (!object.is_object()) throw DecodeError("is not an object");
    RunRecord record;
    record.id = asId("id", member(object, "id"));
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

// Writes each field of a pair under its key, by the field's type; an
// absent optional value is left out.
struct PairWriter {
    // Holds a reference to the object being filled; forEachPairField calls the overload that
    // matches each field's type.
    Json& object;

    void operator()(std::string_view key, const QUuid& id) { object[key] = utf8(idText(id)); }
    void operator()(std::string_view key, const QString& text) { object[key] = utf8(text); }
    void operator()(std::string_view key, const std::optional<QString>& folder)
    {
        if (folder) object[key] = encodeFolder(*folder);
    }
    void operator()(std::string_view key, SyncMode mode) { object[key] = std::string(toText(mode)); }
    void operator()(std::string_view key, const QStringList& patterns)
    {
        Json list = Json::array();
        for (const QString& pattern : patterns) list.push_back(utf8(pattern));
        object[key] = std::move(list);
    }
    void operator()(std::string_view key, bool flag) { object[key] = flag; }
    // The schedule is written as its interval in seconds, the same number PairReader maps back
    // through scheduleFromSeconds.
    void operator()(std::string_view key, Schedule schedule) { object[key] = seconds(schedule); }
    void operator()(std::string_view key, const std::optional<Timestamp>& date)
    {
        if (date) object[key] = toReferenceSeconds(*date);
    }
    void operator()(std::string_view key, const std::vector<RunRecord>& history)
    {
        Json list = Json::array();
        for (const RunRecord& record : history) list.push_back(encodeRecord(record));
        object[key] = std::move(list);
    }
};

// Reads each field of a pair from its key, strictly: a missing or
// mistyped value throws what is wrong with it.
struct PairReader {
    const Json& object;

    void operator()(std::string_view key, QUuid& id) { id = asId(key, member(object, key)); }
    void operator()(std::string_view key, QString& text) { text = readString(object, key); }
    void operator()(std::string_view key, std::optional<QString>& folder)
    {
        const Json* value = optionalMember(object, key);
        folder = value ? std::optional(asFolder(key, *value)) : std::nullopt;
    }
    void operator()(std::string_view key, SyncMode& mode)
    {
        const std::string text = readString(object, key).toStdString();
        auto known = syncModeFromText(text);
        // member() is fetched again only to quote the stored text in the message; it cannot throw
        // here because readString already found the key.
        if (!known) wrongType(key, member(object, key), "\"mirror\", \"update\" or \"twoWay\"");
        mode = *known;
    }
    void operator()(std::string_view key, QStringList& patterns)
    {
        const Json& list = asList(key, member(object, key));
        // Cleared before filling so nothing earlier in `patterns` survives; every item must be a
        // string.
        patterns.clear();
        for (std::size_t index = 0; index < list.size(); ++index) {
            if (!list[index].is_string()) throw DecodeError(itemPlace(key, index) + " is not a string");
            patterns.append(QString::fromStdString(list[index].get_ref<const std::string&>()));
        }
    }
    void operator()(std::string_view key, bool& flag) { flag = asBool(key, member(object, key)); }
    void operator()(std::string_view key, Schedule& schedule)
    {
        // readInteger runs first, so 900.0 is accepted as 900, while 60 passes as an integer and
        // is then refused by the mapping.
        auto known = scheduleFromSeconds(readInteger(object, key));
        if (!known) wrongType(key, member(object, key), "0, 900, 3600 or 86400");
        schedule = *known;
    }
    void operator()(std::string_view key, std::optional<Timestamp>& date)
    {
        const Json* value = optionalMember(object, key);
        date = value ? std::optional(fromReferenceSeconds(asNumber(key, *value))) : std::nullopt;
    }
    void operator()(std::string_view key, std::vector<RunRecord>& history)
    {
        const Json& list = asList(key, member(object, key));
        history.clear();
        // Each record's errors gain "history entry N", counted from 1.
        for (std::size_t index = 0; index < list.size(); ++index)
            history.push_back(within("history entry " + std::to_string(index + 1), [&] { return decodeRecord(list[index]); }));
    }
};

Json encodePair(const SyncPair& pair)
{
    Json object = Json::object();
    // Keys are written in the order forEachPairField visits fields, and ordered_json keeps that
    // order in the output.
    forEachPairField(pair, PairWriter{object});
    return object;
}

SyncPair decodePair(const Json& object)
{
    if (!object.is_object()) throw DecodeError("is not an object");
    SyncPair pair;
    // Only the keys the fields name are looked up, so any other key in the object is ignored.
    forEachPairField(pair, PairReader{object});
    return pair;
}

// "pair 2 (\"Photos\")", the name given when the pair has one.
std::string pairPlace(const Json& object, std::size_t index)
{
    // A non-object entry gets only its number, so decodePair's error reads "pair 2: is not an
    // object"; a name is copied in as it stands, without escaping.
    std::string place = "pair " + std::to_string(index + 1);
    if (object.is_object()) {
        auto name = object.find("name");
        if (name != object.end() && name->is_string()) place += " (\"" + name->get<std::string>() + "\")";
    }
    return place;
}

}  // namespace

// QUuid writes the lower-case form, without braces here, and toUpper turns it into the stored
// upper-case form.
QString idText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

std::optional<QUuid> idFromText(std::string_view text)
{
    // Before Qt parses it, the text must be exactly 36 characters with hyphens at offsets 8, 13,
    // 18 and 23 and hex digits elsewhere, so braced or unhyphenated forms are refused.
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

// Only a pointer to fileSystem is kept, so it must outlive the store.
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
    // Cleared so a problem from an earlier load does not outlive a successful one; setAsidePath_
    // is not reset.
    problem_.reset();
    if (!readOnly_) createSupportDir();
    const std::string path = filePath().toStdString();
    // A missing file gives an empty list with no problem, nothing set aside, and knownText_ left
    // as it was.
    if (!fileSystem_->exists(Place::ofPath(path))) return {};
    std::string text;
    // A failed read records the system's message and, like text that does not decode, ends in
    // setAside below.
    if (const FsStatus status = fileSystem_->readFile(path, text); !status) {
        problem_ = status.message;
    } else if (Decoded decoded = read(text); decoded.pairs) {
        // Remembered so reread() skips this exact text later.
        knownText_ = std::move(text);
        return std::move(*decoded.pairs);
    } else {
        problem_ = std::move(decoded.problem);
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
    Decoded decoded = read(text);
    if (decoded.pairs) {
        // problem_ is cleared only when the new text decodes.
        problem_.reset();
        knownText_ = std::move(text);
        return {DiskChange::changed, std::move(*decoded.pairs)};
    }
    problem_ = std::move(decoded.problem);
    if (!readOnly_) setAside();
    return {DiskChange::unreadable, {}};
}

void PairStore::setAside()
{
    const Place from = Place::ofPath(filePath().toStdString());
    // Local time to the second; two set-asides within one second share a stamp, which the attempt
    // suffix tells apart.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 1; attempt <= 100; ++attempt) {
        QString name = QStringLiteral("pairs-unreadable-") + stamp;
        // The first attempt uses the bare stamp, later ones add "-2" up to "-100".
        if (attempt > 1) name += QLatin1Char('-') + QString::number(attempt);
        name += QStringLiteral(".json");
        const Place to{from.folder, name.toStdString()};
        if (fileSystem_->move(from, to)) {
            setAsidePath_ = supportDir_ + QLatin1Char('/') + name;
            return;
        }
        if (!fileSystem_->exists(to)) break;  // The name was free: the move itself cannot be done.
    }
    // Reached after a move that failed while its name was free, or after 100 taken names;
    // canSave() then stays false for the store's life.
    canSave_ = false;
}

bool PairStore::save(const std::vector<SyncPair>& pairs)
{
    if (!canSave()) return false;
    // Each save makes sure the folder exists before the atomic write, whatever load() did.
    createSupportDir();
    std::string text = encode(pairs);
    // On failure knownText_ keeps the previous text.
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

PairStore::Decoded PairStore::read(std::string_view text)
{
    Json list;
    try {
        // Parsing takes the whole text; content after the array fails as a parse error.
        list = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& error) {
        // "[json.exception.parse_error.101] parse error at line 1, …"
        std::string message = error.what();
        if (auto end = message.find("] "); end != std::string::npos) message.erase(0, end + 2);
        return {std::nullopt, "not JSON: " + message};
    }
    // Valid JSON of another shape, such as an object or a number, is refused as a whole.
    if (!list.is_array()) return {std::nullopt, "the top level is not a list of pairs"};
    std::vector<SyncPair> pairs;
    pairs.reserve(list.size());
    try {
        // The first pair that fails ends decoding; no partial list is returned, so one bad pair
        // makes the whole file unusable.
        for (std::size_t index = 0; index < list.size(); ++index)
            pairs.push_back(within(pairPlace(list[index], index), [&] { return decodePair(list[index]); }));
    } catch (const DecodeError& error) {
        return {std::nullopt, error.what()};
    }
    return {std::move(pairs), {}};
}

}  // namespace kolvar
