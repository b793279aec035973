#pragma once

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <optional>

#include "Models/RemovalTotals.h"
#include "PairSummary.h"
#include "SyncPair.h"
#include "SyncResult.h"

namespace kolvar::ownerbus {

// Where the owner of the stored pairs is found on the session bus; the
// interface itself, "org.kolvar.Pairs", is org.kolvar.Pairs.xml, from
// which both sides' classes are generated.
inline const QString serviceName = QStringLiteral("org.kolvar.Kolvar");
inline const QString objectPath = QStringLiteral("/org/kolvar/Kolvar");

// Makes the types of the interface known to QtDBus. Both sides call it
// before the first call; any thread, any number of times.
void registerTypes();

// --- The values the interface carries, each an a{sv} ----------------------
// A reader gives none when a key is missing or holds another type: an owner
// of another version answers something this side cannot read.

// Every field of the pair (PairFields.h) under its key: ids and texts as
// s, folders as ay (their bytes), the mode as s, the exclusions as as,
// switches as b, the schedule as x (seconds), the last sync as d (Unix
// seconds), the history as av of a{sv} runs; an absent value is left out.
QVariantMap fromPair(const SyncPair& pair);
std::optional<SyncPair> toPair(const QVariantMap& map);

// "kind" (s, as kolvar-cli's JSON names the state), "percent",
// "conflictsKept", "changesWaiting" (x) and "lastSync" (d); with a plan,
// its counts (x): "changes", "add", "update", "remove", "conflict",
// "removingItems", "removingBytes", "bytes", "unlisted"; while a run goes,
// "completed" and "total" (x); "error" (s) and "heldBack" (x) when set.
QVariantMap fromSummary(const PairSummary& summary);
std::optional<PairSummary> toSummary(const QVariantMap& map);

// "pairId", "trigger" (s), "heldBack" (b), "record" (a{sv}, the run as
// the store keeps it) and "error" (s) when there is one.
QVariantMap fromResult(const SyncResult& result);
std::optional<SyncResult> toResult(const QVariantMap& map);

// A pair of the List answer with its state: {"pair": a{sv}, "state": a{sv}}.
QVariantMap fromListing(const PairListing& listing);
std::optional<PairListing> toListing(const QVariantMap& map);

// The answer to Add and Change: {"outcome": s, "pair": a{sv}}.
struct StoreAnswer {
    enum class Outcome { stored, nameTaken, gone, changedMeanwhile };
    Outcome outcome = Outcome::stored;
    // The pair as stored, for `stored`.
    SyncPair pair;
};
QVariantMap fromStoreAnswer(const StoreAnswer& answer);
std::optional<StoreAnswer> toStoreAnswer(const QVariantMap& map);

// How a Sync call ended: {"outcome": s, "applied", "stopped" (b),
// "removingItems", "removingBytes", "largerFolder" (x), "result" (a{sv})}.
struct SyncEnding {
    enum class Outcome {
        finished,          // the run ended: `result`, `applied`, `stopped`
        removesMany,       // refused without `yes`: `removing`, `largerFolder`
        busy,              // the pair is being compared or synced already
        gone,              // no pair has the id
        stoppedBeforeRun,  // StopSync() came while the plan was being made
    };
    Outcome outcome = Outcome::finished;
    std::optional<SyncResult> result;
    // The run reached the apply step.
    bool applied = false;
    // StopSync() was called for it.
    bool stopped = false;
    // What the refused plan would remove, and the items of its larger side.
    RemovalTotals removing;
    std::int64_t largerFolder = 0;
};
// An ending that says only how the run came out.
inline SyncEnding endingOf(SyncEnding::Outcome outcome)
{
    SyncEnding ending;
    ending.outcome = outcome;
    return ending;
}
QVariantMap fromEnding(const SyncEnding& ending);
std::optional<SyncEnding> toEnding(const QVariantMap& map);

}  // namespace kolvar::ownerbus
