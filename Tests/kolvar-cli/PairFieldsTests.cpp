// Every field of the pair record reaches each format a pair is written in:
// "pairs.json", the owner's answers on the session bus and kolvar-cli's
// JSON. A field added to SyncPair and not listed in PairFields.h does not
// compile; these tests check that each listed field is written and read
// back by all three.

#include <gtest/gtest.h>

#include <QUrl>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "FolderPath.h"
#include "OwnerBus.h"
#include "PairFields.h"
#include "PairStore.h"
#include "StoredPairOutput.h"

using namespace kolvar;

namespace {

// Gives a field another value than the one it has. A field of a type this
// does not know stops the build, as it stops the formats' own visitors.
struct ChangeField {
    void operator()(std::string_view, QUuid& id) const { id = QUuid::createUuid(); }
    void operator()(std::string_view, QString& text) const { text += QStringLiteral(" \u00e9t\u00e9"); }
    void operator()(std::string_view, std::optional<QString>& folder) const
    {
        // Bytes that are not UTF-8 must come back as themselves.
        folder = folderpath::fromBytes((folder ? folderpath::toBytes(*folder) : std::string("/new")) + "/caf\xe9");
    }
    void operator()(std::string_view, SyncMode& mode) const
    {
        mode = mode == SyncMode::twoWay ? SyncMode::update : SyncMode::twoWay;
    }
    void operator()(std::string_view, QStringList& patterns) const { patterns.append(QStringLiteral("*.changed")); }
    void operator()(std::string_view, bool& flag) const { flag = !flag; }
    void operator()(std::string_view, Schedule& schedule) const
    {
        schedule = schedule == Schedule::daily ? Schedule::hourly : Schedule::daily;
    }
    void operator()(std::string_view, std::optional<Timestamp>& date) const
    {
        date = date.value_or(1'700'000'000.5) + 86'400.125;
    }
    void operator()(std::string_view, std::vector<RunRecord>& history) const
    {
        RunRecord run;
        run.id = QUuid::createUuid();
        run.date = 1'700'000'123.25;
        run.added = 3;
        run.failures = 1;
        run.bytes = 5'000'000'000;
        run.duration = 1.5;
        run.trigger = QStringLiteral("Changes");
        run.message = QStringLiteral("a.txt: Permission denied");
        run.notes = {{RunNote::Kind::failed, QStringLiteral("a.txt"), QStringLiteral("Permission denied")},
                     {RunNote::Kind::conflict, QStringLiteral("b.txt"), QString()}};
        run.notesLeftOut = 4;
        history.push_back(run);
    }
};

std::vector<std::string> pairKeys()
{
    std::vector<std::string> keys;
    SyncPair pair;
    forEachPairField(pair, [&](std::string_view key, auto&) { keys.emplace_back(key); });
    return keys;
}

// `pair` with the one field named `key` changed.
SyncPair withFieldChanged(SyncPair pair, std::string_view key)
{
    forEachPairField(pair, [&](std::string_view field, auto& value) {
        if (field == key) ChangeField{}(field, value);
    });
    return pair;
}

SyncPair everyFieldSet()
{
    SyncPair pair = SyncPair::make(QStringLiteral("/srv/Photos"), QStringLiteral("/media/backup"));
    forEachPairField(pair, ChangeField{});
    return pair;
}

}  // namespace

TEST(PairFields, EachFieldChangedAloneComesBackFromTheStoreAndTheBusAndShowsInTheJson)
{
    for (const SyncPair& base : {SyncPair::make(std::nullopt, std::nullopt), everyFieldSet()}) {
        for (const std::string& key : pairKeys()) {
            SCOPED_TRACE(key + (base.leftPath ? " of a full pair" : " of a new pair"));
            const SyncPair changed = withFieldChanged(base, key);
            ASSERT_NE(changed, base) << "the field takes no part in comparing pairs";
            EXPECT_EQ(PairStore::decode(PairStore::encode({changed})), std::vector<SyncPair>{changed});
            EXPECT_EQ(ownerbus::toPair(ownerbus::fromPair(changed)), changed);
            EXPECT_NE(cli::pairDocument(changed)[key], cli::pairDocument(base)[key]);
        }
    }
}

TEST(PairFields, EachFormatWritesTheListedKeys)
{
    const SyncPair pair = everyFieldSet();
    const std::vector<std::string> keys = pairKeys();

    const auto file = nlohmann::ordered_json::parse(PairStore::encode({pair}));
    std::vector<std::string> stored;
    for (const auto& [key, value] : file[0].items()) stored.push_back(key);
    EXPECT_EQ(stored, keys);

    const auto document = cli::pairDocument(pair);
    std::vector<std::string> shown;
    for (const auto& [key, value] : document.items()) shown.push_back(key);
    EXPECT_EQ(shown, keys);

    // An a{sv} keeps no order.
    std::vector<std::string> sent;
    for (const QString& key : ownerbus::fromPair(pair).keys()) sent.push_back(key.toStdString());
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sent, sorted);
}

// What the owner sends is read strictly: an owner of another version whose
// pair lacks a field, or holds it with another type, is no pair.
TEST(PairFields, TheBusReaderRefusesAPairWithAFieldMissingOrMistyped)
{
    const QVariantMap full = ownerbus::fromPair(everyFieldSet());
    for (const std::string& key : pairKeys()) {
        SCOPED_TRACE(key);
        QVariantMap missing = full;
        missing.remove(QString::fromStdString(key));
        const bool optional = key == "leftPath" || key == "rightPath" || key == "lastSync";
        EXPECT_EQ(ownerbus::toPair(missing).has_value(), optional);
        QVariantMap mistyped = full;
        mistyped.insert(QString::fromStdString(key), QVariant::fromValue(QUrl(QStringLiteral("file:///x"))));
        EXPECT_FALSE(ownerbus::toPair(mistyped));
    }
    QVariantMap unknownMode = full;
    unknownMode.insert(QStringLiteral("mode"), QStringLiteral("both"));
    EXPECT_FALSE(ownerbus::toPair(unknownMode));
}

// The owner's other answers come back whole: each value set, and each
// optional one left out.
TEST(OwnerBus, StatesResultsAndEndingsComeBackWhole)
{
    PairSummary busy;
    busy.status = {PairStatus::Kind::syncing, 42, 2, 7, 1'700'000'000.5};
    busy.plan = PairSummary::PlanCounts{9, 1, 2, 3, 4, RemovalTotals{30, 3'000'000'000}, 5'000'000'000, 6};
    busy.progress = PairSummary::Progress{3, 9};
    busy.error = QStringLiteral("Can't find /media/gone. Is the drive connected?");
    busy.heldBack = 25;
    for (const PairSummary& summary : {busy, PairSummary{}})
        EXPECT_EQ(ownerbus::toSummary(ownerbus::fromSummary(summary)), summary);

    SyncResult recorded;
    recorded.pairId = QUuid::createUuid();
    recorded.trigger = QStringLiteral("Manual");
    std::vector<RunRecord> runs;  // one run with notes, as ChangeField makes it
    ChangeField{}("history", runs);
    recorded.record = runs.front();
    SyncResult failed = recorded;
    failed.record.reset();
    failed.error = QStringLiteral("The folder is gone.");
    failed.heldBack = true;
    for (const SyncResult& result : {recorded, failed}) {
        const auto back = ownerbus::toResult(ownerbus::fromResult(result));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->pairId, result.pairId);
        EXPECT_EQ(back->trigger, result.trigger);
        EXPECT_EQ(back->record, result.record);
        EXPECT_EQ(back->error, result.error);
        EXPECT_EQ(back->heldBack, result.heldBack);
    }

    using Outcome = ownerbus::SyncEnding::Outcome;
    ownerbus::SyncEnding finished = ownerbus::endingOf(Outcome::finished);
    finished.result = failed;
    finished.applied = finished.stopped = true;
    ownerbus::SyncEnding refused = ownerbus::endingOf(Outcome::removesMany);
    refused.removing = RemovalTotals{30, 900};
    refused.largerFolder = 40;
    for (const ownerbus::SyncEnding& ending : {finished, refused, ownerbus::endingOf(Outcome::busy)}) {
        const auto back = ownerbus::toEnding(ownerbus::fromEnding(ending));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->outcome, ending.outcome);
        EXPECT_EQ(back->result.has_value(), ending.result.has_value());
        EXPECT_EQ(back->applied, ending.applied);
        EXPECT_EQ(back->stopped, ending.stopped);
        EXPECT_EQ(back->removing, ending.removing);
        EXPECT_EQ(back->largerFolder, ending.largerFolder);
    }
    // A finished run without its result is no answer.
    EXPECT_FALSE(ownerbus::toEnding(ownerbus::fromEnding(ownerbus::endingOf(Outcome::finished))));
}
