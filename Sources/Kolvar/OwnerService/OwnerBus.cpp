/*
 * Converts the sync model's values to and from the a{sv} maps that the pair interface carries:
 * pairs, run records, summaries, results, listings, store answers and sync endings. Each fromX
 * writes fixed keys, and leaves optional values out when they are unset. Each toX reads through a
 * MapReader, whose single flag records any missing or mistyped value, so a reader can fill its
 * struct with placeholders and decide once at the end. Pair fields are visited by forEachPairField
 * with PairWriter or PairReader, so keys and order come from that visitor. Enumerations cross as
 * words looked up by case index.
 */
#include "OwnerBus.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QStringList>
#include <QVariantList>
#include <array>

#include "FolderPath.h"
#include "PairFields.h"
#include "PairStore.h"

namespace kolvar::ownerbus {

namespace {

// The keys are plain ASCII literals, so a Latin-1 conversion keeps them exact; the size is passed,
// so the view needs no terminating null.
QString keyText(std::string_view key) { return QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())); }

// A container that crossed the bus arrives as a QDBusArgument still to be
// read; one that did not (a test, or the owner's own process) is the value.
template <typename Container>
std::optional<Container> container(const QVariant& value, const char* signature)
{
    // A local call hands over the container itself. A bus call hands over a QDBusArgument whose
    // signature must match exactly: a list sent as "aa{sv}" fails the "av" check and gives none
    // instead of being streamed into the wrong type.
    if (value.metaType() == QMetaType::fromType<Container>()) return value.value<Container>();
    if (value.metaType() != QMetaType::fromType<QDBusArgument>()) return std::nullopt;
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String(signature)) return std::nullopt;
    Container result;
    argument >> result;
    return result;
}

// Reads the values of one a{sv}. A missing or mistyped required value
// marks the whole map unreadable.
class MapReader {
public:
    // Keeps a reference, so the map must outlive the reader; every caller reads a map it owns for
    // the whole call.
    explicit MapReader(const QVariantMap& map) : map_(map) {}

    // Stays false once any required key is missing, any present key has another type, or fail() is
    // called; nothing resets it.
    bool ok() const { return ok_; }
    // A value was there but cannot be taken (an unknown mode, a malformed id).
    void fail() { ok_ = false; }

    template <typename T>
    T required(std::string_view key)
    {
        // A missing key gives T{} (0, an empty string or an empty list), so callers can go on
        // reading and check ok() once.
        auto value = optional<T>(key);
        if (!value) ok_ = false;
        return value.value_or(T{});
    }

    // None when the key is absent; a value of another type fails the map.
    template <typename T>
    std::optional<T> optional(std::string_view key)
    {
        // An absent key is not a failure here; only a present value of the wrong type fails the
        // map.
        const auto found = map_.constFind(keyText(key));
        if (found == map_.constEnd()) return std::nullopt;
        auto value = convert<T>(*found);
        if (!value) ok_ = false;
        return value;
    }

private:
    template <typename T>
    static std::optional<T> convert(const QVariant& value)
    {
        // QtDBus leaves nested maps and variant lists as QDBusArgument, so they go through
        // container. Scalars arrive already demarshalled, so they are compared by exact meta type.
        if constexpr (std::is_same_v<T, QVariantMap>) {
            return container<QVariantMap>(value, "a{sv}");
        } else if constexpr (std::is_same_v<T, QVariantList>) {
            return container<QVariantList>(value, "av");
        } else {
            // There is no widening: an int sent as "i" where a qlonglong ("x") is expected fails
            // the map rather than being converted.
            if (value.metaType() != QMetaType::fromType<T>()) return std::nullopt;
            return value.value<T>();
        }
    }

    const QVariantMap& map_;
    bool ok_ = true;
};

// Counts cross the bus as x, whatever integer type holds them here.
QVariant count(std::int64_t value) { return QVariant::fromValue(static_cast<qlonglong>(value)); }

// Each note becomes its own a{sv} inside an av. Every count goes out as x, and "message" is
// written only when the record has one.
QVariantMap fromRecord(const RunRecord& record)
{
    QVariantList notes;
    for (const RunNote& note : record.notes) {
        notes.append(QVariantMap{{QStringLiteral("kind"), toText(note.kind)},
                                 {QStringLiteral("path"), note.path},
                                 {QStringLiteral("reason"), note.reason}});
    }
    QVariantMap map{{QStringLiteral("id"), idText(record.id)},
                    {QStringLiteral("date"), record.date},
                    {QStringLiteral("added"), count(record.added)},
                    {QStringLiteral("updated"), count(record.updated)},
                    {QStringLiteral("removed"), count(record.removed)},
                    {QStringLiteral("conflicts"), count(record.conflicts)},
                    {QStringLiteral("failures"), count(record.failures)},
                    {QStringLiteral("bytes"), count(record.bytes)},
                    {QStringLiteral("duration"), record.duration},
                    {QStringLiteral("trigger"), record.trigger},
                    {QStringLiteral("notes"), notes},
                    {QStringLiteral("notesLeftOut"), count(record.notesLeftOut)}};
    if (record.message) map.insert(QStringLiteral("message"), *record.message);
    return map;
}

// Reads all three keys before deciding, so a single check covers a missing key, a mistyped key or
// an unknown kind word.
std::optional<RunNote> toNote(const QVariant& value)
{
    const auto map = container<QVariantMap>(value, "a{sv}");
    if (!map) return std::nullopt;
    MapReader in(*map);
    const auto kind = runNoteKindFromText(in.required<QString>("kind"));
    // Kind::failed is only a placeholder that lets the note be built; the note is discarded below
    // when the kind word was not recognised.
    RunNote note{kind.value_or(RunNote::Kind::failed), in.required<QString>("path"), in.required<QString>("reason")};
    if (!in.ok() || !kind) return std::nullopt;
    return note;
}

// A record is all or nothing. A bad id, any missing count or a single unreadable note discards it.
std::optional<RunRecord> toRecord(const QVariant& value)
{
    const auto map = container<QVariantMap>(value, "a{sv}");
    if (!map) return std::nullopt;
    MapReader in(*map);
    RunRecord record;
    // Id text that does not parse leaves a null QUuid; the missing id is caught in the final
    // check.
    const auto id = idFromText(in.required<QString>("id").toStdString());
    record.id = id.value_or(QUuid());
    record.date = in.required<double>("date");
    record.added = in.required<qlonglong>("added");
    record.updated = in.required<qlonglong>("updated");
    record.removed = in.required<qlonglong>("removed");
    record.conflicts = in.required<qlonglong>("conflicts");
    record.failures = in.required<qlonglong>("failures");
    record.bytes = in.required<qlonglong>("bytes");
    record.duration = in.required<double>("duration");
    record.trigger = in.required<QString>("trigger");
    // An absent "message" stays unset and is not a failure; a non-string "message" still fails the
    // map.
    record.message = in.optional<QString>("message");
    // A missing "notes" yields an empty list, so the loop is skipped; that absence has already
    // cleared ok() and is caught below.
    for (const QVariant& entry : in.required<QVariantList>("notes")) {
        auto note = toNote(entry);
        if (!note) return std::nullopt;
        record.notes.push_back(std::move(*note));
    }
    record.notesLeftOut = in.required<qlonglong>("notesLeftOut");
    if (!in.ok() || !id) return std::nullopt;
    return record;
}

// Writes each field of a pair under its key, by the field's type.
struct PairWriter {
    // The map is shared by reference, so every field written through the visitor lands in the
    // caller's map.
    QVariantMap& map;

    void operator()(std::string_view key, const QUuid& id) { map.insert(keyText(key), idText(id)); }
    void operator()(std::string_view key, const QString& text) { map.insert(keyText(key), text); }
    void operator()(std::string_view key, const std::optional<QString>& folder)
    {
        // A folder is sent as the bytes folderpath::toBytes gives, as ay; an unset folder leaves
        // its key out.
        if (folder) map.insert(keyText(key), QByteArray::fromStdString(folderpath::toBytes(*folder)));
    }
    void operator()(std::string_view key, SyncMode mode)
    {
        map.insert(keyText(key), QString::fromStdString(std::string(toText(mode))));
    }
    void operator()(std::string_view key, const QStringList& patterns) { map.insert(keyText(key), patterns); }
    void operator()(std::string_view key, bool flag) { map.insert(keyText(key), flag); }
    // A schedule crosses as its length in seconds, as x.
    void operator()(std::string_view key, Schedule schedule) { map.insert(keyText(key), count(seconds(schedule))); }
    void operator()(std::string_view key, const std::optional<Timestamp>& date)
    {
        // An unset timestamp leaves its key out rather than sending a placeholder.
        if (date) map.insert(keyText(key), *date);
    }
    void operator()(std::string_view key, const std::vector<RunRecord>& history)
    {
        QVariantList runs;
        // Each run is written with the same layout that toRecord reads back.
        for (const RunRecord& record : history) runs.append(fromRecord(record));
        map.insert(keyText(key), runs);
    }
};

// Reads each field of a pair from its key; a value it cannot take fails
// the reader.
struct PairReader {
    MapReader& in;

    // Unparseable id text fails the reader but still assigns a null QUuid, so the pair stays fully
    // formed until toPair drops it.
    void operator()(std::string_view key, QUuid& id)
    {
        const auto read = idFromText(in.required<QString>(key).toStdString());
        if (!read) in.fail();
        id = read.value_or(QUuid());
    }
    void operator()(std::string_view key, QString& text) { text = in.required<QString>(key); }
    void operator()(std::string_view key, std::optional<QString>& folder)
    {
        // Only a folder key that is present is decoded; an absent key means no folder, and a
        // non-ay value fails the reader.
        const auto bytes = in.optional<QByteArray>(key);
        folder = bytes ? std::optional(folderpath::fromBytes(bytes->toStdString())) : std::nullopt;
    }
    void operator()(std::string_view key, SyncMode& mode)
    {
        const auto read = syncModeFromText(in.required<QString>(key).toStdString());
        if (!read) in.fail();
        // mirror is only a placeholder; an unknown mode word has already failed the reader.
        mode = read.value_or(SyncMode::mirror);
    }
    void operator()(std::string_view key, QStringList& patterns) { patterns = in.required<QStringList>(key); }
    void operator()(std::string_view key, bool& flag) { flag = in.required<bool>(key); }
    void operator()(std::string_view key, Schedule& schedule)
    {
        // A seconds value that scheduleFromSeconds does not accept fails the reader, and off fills
        // the field until the pair is dropped.
        const auto read = scheduleFromSeconds(in.required<qlonglong>(key));
        if (!read) in.fail();
        schedule = read.value_or(Schedule::off);
    }
    // An absent date means no last sync; a value that is not d fails the reader.
    void operator()(std::string_view key, std::optional<Timestamp>& date) { date = in.optional<double>(key); }
    void operator()(std::string_view key, std::vector<RunRecord>& history)
    {
        // Clearing first keeps only what the map holds. An unreadable run fails the reader, but a
        // default record is still pushed so the loop finishes; toPair then discards the whole
        // pair.
        history.clear();
        for (const QVariant& entry : in.required<QVariantList>(key)) {
            auto record = toRecord(entry);
            if (!record) in.fail();
            history.push_back(record.value_or(RunRecord{}));
        }
    }
};

// Each enumeration crosses the bus as a word; the words follow the order of
// the cases, which the asserts tie to the last case.
constexpr std::array<const char*, 7> statusKinds{"comparing", "syncing",  "chooseFolders", "needsAttention",
                                                 "notSynced", "even",     "changesWaiting"};
// Ties each array's length to the enumeration's last case. For example, changesWaiting has index
// 6, so statusKinds needs 7 words, and adding a case after it without a word stops the build.
static_assert(statusKinds.size() == static_cast<std::size_t>(PairStatus::Kind::changesWaiting) + 1);
constexpr std::array<const char*, 4> storeOutcomes{"stored", "nameTaken", "gone", "changedMeanwhile"};
static_assert(storeOutcomes.size() == static_cast<std::size_t>(StoreAnswer::Outcome::changedMeanwhile) + 1);
constexpr std::array<const char*, 5> syncOutcomes{"finished", "removesMany", "busy", "gone", "stoppedBeforeRun"};
static_assert(syncOutcomes.size() == static_cast<std::size_t>(SyncEnding::Outcome::stoppedBeforeRun) + 1);

// Indexes the words directly by the enumeration value, which relies on the cases running from 0
// with no gaps.
template <typename Enum, std::size_t count>
QString wordOf(Enum value, const std::array<const char*, count>& words)
{
    return QString::fromLatin1(words[static_cast<std::size_t>(value)]);
}

// Scans the words in order; for example, "busy" is found at index 2 and becomes
// SyncEnding::Outcome::busy. An unknown word gives none.
template <typename Enum, std::size_t count>
std::optional<Enum> caseOf(const QString& word, const std::array<const char*, count>& words)
{
    for (std::size_t index = 0; index < count; ++index) {
        if (word == QLatin1String(words[index])) return static_cast<Enum>(index);
    }
    return std::nullopt;
}

}  // namespace

// The local static runs the registration once, even under concurrent first calls, so repeated
// calls from any thread are harmless. QList<QVariantMap> is the List answer's aa{sv}.
void registerTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<QList<QVariantMap>>();
        return true;
    }();
    (void)registered;
}

QVariantMap fromPair(const SyncPair& pair)
{
    QVariantMap map;
    forEachPairField(pair, PairWriter{map});
    return map;
}

// Starts from a default SyncPair that the visitor overwrites field by field; any failure along the
// way discards the pair.
std::optional<SyncPair> toPair(const QVariantMap& map)
{
    MapReader in(map);
    SyncPair pair;
    forEachPairField(pair, PairReader{in});
    if (!in.ok()) return std::nullopt;
    return pair;
}

QVariantMap fromSummary(const PairSummary& summary)
{
    // Status keys are always written. The plan and progress keys are written only when each part
    // exists, and their presence is what toSummary tests.
    QVariantMap map{{QStringLiteral("kind"), wordOf(summary.status.kind, statusKinds)},
                    {QStringLiteral("percent"), count(summary.status.percent)},
                    {QStringLiteral("conflictsKept"), count(summary.status.conflictsKept)},
                    {QStringLiteral("changesWaiting"), count(summary.status.changesWaiting)}};
    if (summary.status.lastSync) map.insert(QStringLiteral("lastSync"), *summary.status.lastSync);
    if (const auto& plan = summary.plan) {
        map.insert(QStringLiteral("changes"), count(plan->changes));
        map.insert(QStringLiteral("add"), count(plan->add));
        map.insert(QStringLiteral("update"), count(plan->update));
        map.insert(QStringLiteral("remove"), count(plan->remove));
        map.insert(QStringLiteral("conflict"), count(plan->conflict));
        map.insert(QStringLiteral("removingItems"), count(static_cast<std::int64_t>(plan->removing.items)));
        map.insert(QStringLiteral("removingBytes"), count(plan->removing.bytes));
        map.insert(QStringLiteral("bytes"), count(plan->bytes));
        map.insert(QStringLiteral("unlisted"), count(plan->unlisted));
    }
    if (const auto& progress = summary.progress) {
        map.insert(QStringLiteral("completed"), count(progress->completed));
        map.insert(QStringLiteral("total"), count(progress->total));
    }
    if (summary.error) map.insert(QStringLiteral("error"), *summary.error);
    if (summary.heldBack) map.insert(QStringLiteral("heldBack"), count(*summary.heldBack));
    return map;
}

std::optional<PairSummary> toSummary(const QVariantMap& map)
{
    MapReader in(map);
    PairSummary summary;
    // An unknown kind word gets notSynced as a placeholder, and the summary is then dropped in the
    // final check.
    const auto kind = caseOf<PairStatus::Kind>(in.required<QString>("kind"), statusKinds);
    summary.status.kind = kind.value_or(PairStatus::Kind::notSynced);
    // percent crosses as x but is narrowed to int here.
    summary.status.percent = static_cast<int>(in.required<qlonglong>("percent"));
    summary.status.conflictsKept = in.required<qlonglong>("conflictsKept");
    summary.status.changesWaiting = in.required<qlonglong>("changesWaiting");
    summary.status.lastSync = in.optional<double>("lastSync");
    // "changes" alone decides that a plan exists; once it is there, all nine plan keys are
    // required, so a map with "changes" but no "add" fails as a whole.
    if (map.contains(QStringLiteral("changes"))) {
        summary.plan = PairSummary::PlanCounts{
            in.required<qlonglong>("changes"),
            in.required<qlonglong>("add"),
            in.required<qlonglong>("update"),
            in.required<qlonglong>("remove"),
            in.required<qlonglong>("conflict"),
            RemovalTotals{static_cast<std::size_t>(in.required<qlonglong>("removingItems")), in.required<qlonglong>("removingBytes")},
            in.required<qlonglong>("bytes"),
            in.required<qlonglong>("unlisted")};
    }
    // In the same way, "completed" marks progress as present and makes "total" required.
    if (map.contains(QStringLiteral("completed")))
        summary.progress = PairSummary::Progress{in.required<qlonglong>("completed"), in.required<qlonglong>("total")};
    summary.error = in.optional<QString>("error");
    summary.heldBack = in.optional<qlonglong>("heldBack");
    if (!in.ok() || !kind) return std::nullopt;
    return summary;
}

QVariantMap fromResult(const SyncResult& result)
{
    QVariantMap map{{QStringLiteral("pairId"), idText(result.pairId)},
                    {QStringLiteral("trigger"), result.trigger},
                    {QStringLiteral("heldBack"), result.heldBack}};
    if (result.record) map.insert(QStringLiteral("record"), fromRecord(*result.record));
    if (result.error) map.insert(QStringLiteral("error"), *result.error);
    return map;
}

// A result needs a readable pair id; the "record" key is optional, but a record that is present
// and unreadable rejects the result.
std::optional<SyncResult> toResult(const QVariantMap& map)
{
    MapReader in(map);
    SyncResult result;
    const auto id = idFromText(in.required<QString>("pairId").toStdString());
    result.pairId = id.value_or(QUuid());
    result.trigger = in.required<QString>("trigger");
    result.heldBack = in.required<bool>("heldBack");
    if (map.contains(QStringLiteral("record"))) {
        // The nested record is read by toRecord directly rather than through the reader, so a bad
        // record returns at once.
        result.record = toRecord(map.value(QStringLiteral("record")));
        if (!result.record) return std::nullopt;
    }
    result.error = in.optional<QString>("error");
    if (!in.ok() || !id) return std::nullopt;
    return result;
}

QVariantMap fromListing(const PairListing& listing)
{
    // The pair and its state are each nested as their own a{sv}.
    return {{QStringLiteral("pair"), fromPair(listing.pair)}, {QStringLiteral("state"), fromSummary(listing.state)}};
}

std::optional<PairListing> toListing(const QVariantMap& map)
{
    MapReader in(map);
    // A missing "pair" or "state" becomes an empty map, which toPair or toSummary then also
    // rejects, besides clearing ok().
    const auto pair = toPair(in.required<QVariantMap>("pair"));
    const auto state = toSummary(in.required<QVariantMap>("state"));
    if (!in.ok() || !pair || !state) return std::nullopt;
    return PairListing{*pair, *state};
}

QVariantMap fromStoreAnswer(const StoreAnswer& answer)
{
    return {{QStringLiteral("outcome"), wordOf(answer.outcome, storeOutcomes)},
            {QStringLiteral("pair"), fromPair(answer.pair)}};
}

// Needs a known outcome word and a readable pair; any gap gives none.
std::optional<StoreAnswer> toStoreAnswer(const QVariantMap& map)
{
    MapReader in(map);
    const auto outcome = caseOf<StoreAnswer::Outcome>(in.required<QString>("outcome"), storeOutcomes);
    const auto pair = toPair(in.required<QVariantMap>("pair"));
    if (!in.ok() || !outcome || !pair) return std::nullopt;
    return StoreAnswer{*outcome, *pair};
}

// Every scalar key is written whatever the outcome, so the reader can require all of them;
// "result" appears only when set.
QVariantMap fromEnding(const SyncEnding& ending)
{
    QVariantMap map{{QStringLiteral("outcome"), wordOf(ending.outcome, syncOutcomes)},
                    {QStringLiteral("applied"), ending.applied},
                    {QStringLiteral("stopped"), ending.stopped},
                    {QStringLiteral("removingItems"), count(static_cast<std::int64_t>(ending.removing.items))},
                    {QStringLiteral("removingBytes"), count(ending.removing.bytes)},
                    {QStringLiteral("largerFolder"), count(ending.largerFolder)}};
    if (ending.result) map.insert(QStringLiteral("result"), fromResult(*ending.result));
    return map;
}

std::optional<SyncEnding> toEnding(const QVariantMap& map)
{
    MapReader in(map);
    SyncEnding ending;
    const auto outcome = caseOf<SyncEnding::Outcome>(in.required<QString>("outcome"), syncOutcomes);
    // finished is a placeholder that is used only if the word is read correctly.
    ending.outcome = outcome.value_or(SyncEnding::Outcome::finished);
    ending.applied = in.required<bool>("applied");
    ending.stopped = in.required<bool>("stopped");
    ending.removing.items = static_cast<std::size_t>(in.required<qlonglong>("removingItems"));
    ending.removing.bytes = in.required<qlonglong>("removingBytes");
    ending.largerFolder = in.required<qlonglong>("largerFolder");
    // A "result" that is present but unreadable rejects the ending at once; one of another type
    // fails the reader.
    if (const auto result = in.optional<QVariantMap>("result")) {
        ending.result = toResult(*result);
        if (!ending.result) return std::nullopt;
    }
    if (!in.ok() || !outcome) return std::nullopt;
    // A finished ending must carry its result; the other outcomes need not.
    if (ending.outcome == SyncEnding::Outcome::finished && !ending.result) return std::nullopt;
    return ending;
}

}  // namespace kolvar::ownerbus
