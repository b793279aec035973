#pragma once

#include <iosfwd>
#include <optional>
#include <vector>

#include "AppModel.h"
#include "CliCommands.h"
#include "CliOptions.h"
#include "StopRequest.h"
#include "StoredPairOutput.h"

namespace kolvar {
class OwnedStore;
}

namespace kolvar::cli {

// The commands over the pairs that Kolvar stores. Each makes its own model
// with `modelOptions` (an empty supportDir: the user's support folder), so
// each needs a QCoreApplication and runs on its thread. They return the exit
// statuses of CliCommands.h.
//
// The store has one writer at a time: `pairs add|set|remove`, `sync --pair`
// and `daemon` open it as an OwnedStore, which takes the support folder's
// lock first, and refuse to start while another process (the app, another
// kolvar-cli) holds it. `pairs` only reads, so it lists the pairs whoever
// owns them. The daemon is in Daemon.h.

// --- On pairs that are already read ---------------------------------------
// These serve both this process's own model and the answers of the process
// that owns the store (OwnerClient), which sends the pairs as data.

// Prints the pairs with their state as `listings` has it; `supportDir` is
// named when there are none.
int listPairs(std::vector<PairListing> listings, const QString& supportDir, const CliOptions& options,
              std::ostream& out, std::ostream& err);
int listPairs(const AppModel& model, const CliOptions& options, std::ostream& out, std::ostream& err);
// Prints the settings and history of the pair options.pair names.
int showPair(const std::vector<SyncPair>& pairs, const CliOptions& options, std::ostream& out, std::ostream& err);
int showPair(const AppModel& model, const CliOptions& options, std::ostream& out, std::ostream& err);
// `pairs add` and `pairs set`: the pair as it is to be stored, with folders
// already absolute; none when it cannot be, said on `err` (no such pair,
// nothing to change, a bad edit, a name another pair has).
std::optional<SyncPair> editedPair(const std::vector<SyncPair>& pairs, const CliOptions& options, std::ostream& err);
// Why a pair cannot take `name`: another has it.
std::string nameTakenText(const QString& name);
// Prints a pair as `pairs add` or `pairs set` stored it, with a note when a
// folder of it cannot be synced now.
int printStoredPair(const SyncPair& stored, const CliOptions& options, std::ostream& out, std::ostream& err);
// Says that `pairs remove` removed the pair.
int printRemoved(const SyncPair& pair, std::ostream& out);
// `pairs add`, `pairs set` and `pairs remove`, through the pair edits of
// the model (PairEdits.h), with folders already absolute. Prints the stored
// pair.
int editPair(AppModel& model, const CliOptions& options, std::ostream& out, std::ostream& err);

// The one pair `nameOrId` names (its id in any case, else its exact name);
// otherwise says on `err` why there is none.
std::optional<SyncPair> findPair(const std::vector<SyncPair>& pairs, const std::string& nameOrId, std::ostream& err);
std::optional<SyncPair> findPair(const AppModel& model, const std::string& nameOrId, std::ostream& err);
// Says on `err` why the pair cannot be synced now (a folder not chosen,
// missing, not a folder or not readable), if it cannot.
bool refuseUnsyncable(const SyncPair& pair, std::ostream& err);
// Prints how a sync of the pair named `name` ended and gives the exit
// status; `applied` tells a failure during the apply from one before it.
int printSyncResult(const SyncResult& result, const QString& name, const CliOptions& options, bool applied,
                    std::ostream& out, std::ostream& err);
// Forwards `lines`, the refusal a check wrote, to `err`; with --json, also
// prints its first line as a refusalJson() document on `out`. Gives
// exitCannotStart.
int refuseWithText(const CliOptions& options, const std::string& lines, std::ostream& out, std::ostream& err);
// Says that a sync by hand was stopped, and whether what it changed stays
// (`applied`: it was stopped while applying); gives exitCancelled.
int reportStopped(bool applied, std::ostream& err);
// How a sync by hand ended when `stopped` tells whether a stop was asked
// for: a stopped run that recorded nothing ends as reportStopped(); any
// other as printSyncResult(). The same for a run in this process and one
// in the owner of the pairs.
int printPairSyncEnding(const SyncResult& result, const QString& name, const CliOptions& options, bool applied,
                        bool stopped, std::ostream& out, std::ostream& err);

// --- In this process -------------------------------------------------------

// Says on `err` who holds the stored pairs that `store` could not take.
void reportStoreInUse(const OwnedStore& store, std::ostream& err);
// Says what went wrong with "pairs.json", if anything; true when something
// did.
bool reportStoreProblem(const AppModel& model, std::ostream& err);

// Lists the stored pairs with their mode, folders and status. The status is
// told from a fresh comparison of each pair's folders, as the app's first
// previews do. A "pairs.json" that cannot be read is reported with the
// place and the key at fault.
int runPairs(const CliOptions& options, AppModel::Options modelOptions, std::ostream& out, std::ostream& err);
int runPairShow(const CliOptions& options, AppModel::Options modelOptions, std::ostream& out, std::ostream& err);
// Makes the folders absolute, takes the store, then editPair().
int runPairEdit(CliOptions options, AppModel::Options modelOptions, std::ostream& out, std::ostream& err);
// `sync --pair NAME -n`: prints what a sync of the stored pair would change.
int runPairPreview(const CliOptions& options, AppModel::Options modelOptions, std::ostream& out, std::ostream& err);

// Syncs the stored pair that options.pair names (its id, else its exact
// name) with the trigger "Manual", and records the run in its history as
// the app does. A plan that removes many items goes through
// confirmRemovals() first. A request on `stop` cancels the run between two
// changes. Progress goes to `err` when `showProgress` is set.
int runPairSync(const CliOptions& options, AppModel::Options modelOptions, std::ostream& out, std::ostream& err,
                StopRequest& stop, bool showProgress, const AskUser& ask = {});

}  // namespace kolvar::cli
