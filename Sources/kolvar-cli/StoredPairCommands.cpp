/*
 * Runs the stored-pair commands of kolvar-cli against an AppModel: listing, showing, adding,
 * changing and removing pairs, previewing one and syncing one. Commands that only read open a
 * read-only model through readingModel; those that change or sync go through OwnedStore and refuse
 * when it yields no model. findPair resolves the name or id from the command line for all of them,
 * and refusals go to err and, with --json, also as a refusal object on out. Previews block on a
 * nested QEventLoop until the model reports the plan, so a QCoreApplication is needed.
 */
#include "StoredPairCommands.h"

#include <QEventLoop>
#include <QFile>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>

#include "CliCommands.h"
#include "CliOutput.h"
#include "FolderPath.h"
#include "OwnedStore.h"
#include "PairEdits.h"
#include "PairStore.h"
#include "ProgressBar.h"
#include "StoredPairOutput.h"
#include "Words.h"

namespace kolvar::cli {

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

// Writes a note only when the store set aside an unreadable pairs.json; the recorded problem is
// added when there is one.
void reportSetAside(const AppModel& model, std::ostream& err)
{
    if (const auto& path = model.store().setAsidePath()) {
        err << "kolvar-cli: pairs.json could not be read";
        if (const auto& problem = model.store().problem()) err << " (" << displayPath(*problem) << ")";
        err << "; it was kept as " << displayPath(utf8(*path)) << '\n';
    }
}

}  // namespace

void reportStoreInUse(const OwnedStore& store, std::ostream& err)
{
    // With an owner pid the holder is named ("another process" when its name is empty); without
    // one the folder is said to be held or unwritable, as the two are not told apart here.
    const std::optional<StoreOwner>& owner = store.owner();
    if (owner && owner->pid) {
        const std::string name = owner->name.isEmpty() ? std::string("another process") : utf8(owner->name);
        err << "kolvar-cli: the stored pairs are in use by " << name << " (pid " << *owner->pid
            << "); quit it, then try again\n";
    } else {
        err << "kolvar-cli: cannot take ownership of the stored pairs in " << displayPath(utf8(store.supportDir()))
            << ": another process holds them, or the folder cannot be written\n";
    }
}

bool reportStoreProblem(const AppModel& model, std::ostream& err)
{
    // Returns whether a problem was reported; the caller decides whether the command can still go
    // on.
    if (model.storeProblem().isEmpty()) return false;
    err << "kolvar-cli: " << displayPath(utf8(model.storeProblem())) << '\n';
    return true;
}

// Every line goes to err; with --json, out also gets a refusal whose message is the first line
// less the "kolvar-cli: " prefix, so "kolvar-cli: no stored pair…\n…" gives "no stored pair…". The
// status is always exitCannotStart.
int refuseWithText(const CliOptions& options, const std::string& lines, std::ostream& out, std::ostream& err)
{
    err << lines;
    if (options.json) {
        // The first line, without the program's name, is the reason.
        std::string message = lines.substr(0, lines.find('\n'));
        if (message.starts_with("kolvar-cli: ")) message.erase(0, std::string_view("kolvar-cli: ").size());
        out << refusalJson("cannotStart", message);
    }
    return exitCannotStart;
}

std::optional<SyncPair> findPair(const std::vector<SyncPair>& pairs, const std::string& nameOrId, std::ostream& err)
{
    // An id match wins over names: when the text parses as an id of a stored pair, that pair is
    // returned even if another pair has the text as its name.
    const auto id = idFromText(nameOrId);
    const auto byId = std::find_if(pairs.begin(), pairs.end(), [&](const SyncPair& pair) { return id && pair.id == *id; });
    if (byId != pairs.end()) return *byId;
    // Names are compared exactly; several pairs with the name are refused and listed with their
    // ids and folders so the user can pick by id.
    std::vector<SyncPair> found;
    std::copy_if(pairs.begin(), pairs.end(), std::back_inserter(found),
                 [&](const SyncPair& pair) { return pair.name == QString::fromStdString(nameOrId); });
    if (found.empty()) {
        err << "kolvar-cli: no stored pair is named '" << displayPath(nameOrId)
            << "' or has that id; 'kolvar-cli pairs' lists them\n";
        return std::nullopt;
    }
    if (found.size() > 1) {
        err << "kolvar-cli: "
            << words::format("{n, plural, one {# pair is} other {# pairs are}} named ''{name}''; give one of their "
                             "ids instead:",
                             {{"n", static_cast<long long>(found.size())}, {"name", displayPath(nameOrId)}})
            << '\n';
        for (const SyncPair& pair : found) {
            err << "  " << utf8(idText(pair.id)) << "  " << displayPath(pair.leftPath ? folderpath::toBytes(*pair.leftPath) : "(none)")
                << " \u2192 " << displayPath(pair.rightPath ? folderpath::toBytes(*pair.rightPath) : "(none)") << '\n';
        }
        return std::nullopt;
    }
    // Exactly one pair has the name.
    return found.front();
}

std::optional<SyncPair> findPair(const AppModel& model, const std::string& nameOrId, std::ostream& err)
{
    return findPair(model.pairs(), nameOrId, err);
}

namespace {

// Compares every pair that has both folders, all at once, and waits.
void compareAll(AppModel& model)
{
    // Counts the previews that started; each previewFinished counts one down and the loop quits at
    // zero, and with none started no loop runs, since nothing could end it.
    int comparing = 0;
    QEventLoop loop;
    QObject::connect(&model, &AppModel::previewFinished, &loop, [&] {
        if (--comparing == 0) loop.quit();
    });
    for (const SyncPair& pair : model.pairs()) {
        if (model.preview(pair.id)) ++comparing;
    }
    if (comparing > 0) loop.exec();
}

// Previews one pair and waits for the plan; none when it could not start.
bool previewAndWait(AppModel& model, const QUuid& id)
{
    QEventLoop loop;
    // Finishes of other pairs' previews are ignored; the connection goes with the loop, its
    // context object.
    QObject::connect(&model, &AppModel::previewFinished, &loop, [&](const QUuid& finished) {
        if (finished == id) loop.quit();
    });
    if (!model.preview(id)) return false;
    loop.exec();
    return true;
}

// The first folder of the pair that cannot be synced, and why.
std::optional<std::string> pairFolderProblem(const SyncPair& pair)
{
    // Left is checked before right; the first problem found is returned.
    for (const auto& path : {pair.leftPath, pair.rightPath}) {
        if (auto problem = folderProblem(folderpath::toBytes(*path))) return problem;
    }
    return std::nullopt;
}

bool refuseWithoutFolders(const SyncPair& pair, std::ostream& err)
{
    if (pair.hasBothFolders()) return false;
    // The words follow which side is set: only the left set gives "no right folder" and "set it
    // with --right"; neither set asks for both.
    const char* missing = pair.leftPath ? "right folder" : pair.rightPath ? "left folder" : "folders";
    err << "kolvar-cli: '" << displayPath(utf8(pair.name)) << "' has no " << missing << " yet; set "
        << (pair.leftPath ? "it with --right" : pair.rightPath ? "it with --left" : "them with --left and --right")
        << " in kolvar-cli pairs set\n";
    return true;
}

}  // namespace

bool refuseUnsyncable(const SyncPair& pair, std::ostream& err)
{
    // Missing folders are reported first; only with both set are the folders themselves checked.
    if (refuseWithoutFolders(pair, err)) return true;
    if (auto problem = pairFolderProblem(pair)) {
        err << "kolvar-cli: " << *problem << "\n";
        return true;
    }
    return false;
}

int listPairs(std::vector<PairListing> listings, const QString& supportDir, const CliOptions& options,
              std::ostream& out, std::ostream& err)
{
    for (PairListing& listing : listings) {
        // The comparison words every folder it cannot open as missing ("Is
        // the drive connected?"); one that is there, but is a file or cannot
        // be read, is said as it is.
        if (listing.state.error && listing.pair.hasBothFolders()) {
            // Only a failed comparison of a pair with both folders is reworded; when the folders
            // show no problem the comparison's error stays.
            if (auto problem = pairFolderProblem(listing.pair)) listing.state.error = QString::fromStdString(*problem);
        }
    }
    if (options.json) {
        out << pairsJson(listings);
    } else if (listings.empty()) {
        err << "kolvar-cli: no pairs are stored in " << displayPath(utf8(supportDir))
            << "; add one with kolvar-cli pairs add NAME LEFT RIGHT\n";
    } else {
        out << pairsText(listings, now());
    }
    return exitDone;
}

int listPairs(const AppModel& model, const CliOptions& options, std::ostream& out, std::ostream& err)
{
    std::vector<PairListing> listings;
    // Each pair goes with its runtime state, so the listing carries whatever comparison the model
    // has done.
    for (const SyncPair& pair : model.pairs()) listings.push_back(PairListing::of(pair, model.state(pair.id)));
    return listPairs(std::move(listings), model.store().supportDir(), options, out, err);
}

int showPair(const std::vector<SyncPair>& pairs, const CliOptions& options, std::ostream& out, std::ostream& err)
{
    const auto pair = findPair(pairs, *options.pair, err);
    if (!pair) return exitCannotStart;
    out << (options.json ? pairShowJson(*pair) : pairShowText(*pair));
    return exitDone;
}

int showPair(const AppModel& model, const CliOptions& options, std::ostream& out, std::ostream& err)
{
    return showPair(model.pairs(), options, out, err);
}

std::optional<SyncPair> editedPair(const std::vector<SyncPair>& pairs, const CliOptions& options, std::ostream& err)
{
    // pairs add starts from a new pair without folders; pairs set edits a copy of the found one,
    // so a refusal changes nothing stored.
    SyncPair edited;
    if (options.command == Command::pairsAdd) {
        edited = SyncPair::make(std::nullopt, std::nullopt);
    } else {
        const auto found = findPair(pairs, *options.pair, err);
        if (!found) return std::nullopt;
        // Checked after the lookup, so an unknown name is reported before an empty edit.
        if (options.edit.isEmpty()) {
            err << "kolvar-cli: nothing to change; kolvar-cli help pairs set lists what can be\n";
            return std::nullopt;
        }
        edited = *found;
    }
    if (auto problem = applyPairEdit(edited, options.edit)) {
        err << "kolvar-cli: " << displayPath(*problem) << "\n";
        return std::nullopt;
    }
    // The edited pair's own id is excepted, so keeping a pair's current name is no clash.
    if (nameIsTaken(pairs, edited.name, edited.id)) {
        err << nameTakenText(edited.name);
        return std::nullopt;
    }
    return edited;
}

std::string nameTakenText(const QString& name)
{
    return "kolvar-cli: a pair named '" + displayPath(utf8(name)) +
           "' exists already; pick another name, so that commands can tell them apart\n";
}

int printStoredPair(const SyncPair& stored, const CliOptions& options, std::ostream& out, std::ostream& err)
{
    // A folder problem is only a note here: the pair was stored and the status stays exitDone.
    if (stored.hasBothFolders()) {
        if (auto problem = pairFolderProblem(stored))
            err << "kolvar-cli: note: " << *problem << " The pair is stored all the same.\n";
    }
    out << (options.json ? pairShowJson(stored) : pairShowText(stored));
    return exitDone;
}

int printRemoved(const SyncPair& pair, std::ostream& out)
{
    out << "Removed '" << displayPath(utf8(pair.name)) << "'; its folders and files are left as they are\n";
    return exitDone;
}

int editPair(AppModel& model, const CliOptions& options, std::ostream& out, std::ostream& err)
{
    // Add and set fill result; remove returns at once after deleting.
    PairEditResult result;
    switch (options.command) {
    case Command::pairsAdd: result = addPair(model, options.edit); break;
    case Command::pairsSet: {
        const auto found = findPair(model, *options.pair, err);
        if (!found) return exitCannotStart;
        if (options.edit.isEmpty()) {
            err << "kolvar-cli: nothing to change; kolvar-cli help pairs set lists what can be\n";
            return exitCannotStart;
        }
        result = changePair(model, found->id, options.edit);
        break;
    }
    case Command::pairsRemove: {
        const auto found = findPair(model, *options.pair, err);
        if (!found) return exitCannotStart;
        // Only the stored pair is deleted; printRemoved tells that the folders are left as they
        // are.
        model.deletePair(found->id);
        return printRemoved(*found, out);
    }
    // Any other command is refused rather than run.
    default: err << "kolvar-cli: " << commandPath(options.command) << " changes no pair\n"; return exitCannotStart;
    }
    // A refusal from addPair or changePair carries its reason in result.refusal.
    if (!result.stored) {
        err << "kolvar-cli: " << displayPath(result.refusal) << "\n";
        return exitCannotStart;
    }
    return printStoredPair(*result.stored, options, out, err);
}

namespace {

// Opens the stored pairs for a command that only reads them.
std::unique_ptr<AppModel> readingModel(AppModel::Options modelOptions, std::ostream& err, int& status)
{
    // Read-only is forced whatever the caller passed.
    modelOptions.readOnly = true;
    auto model = std::make_unique<AppModel>(modelOptions);
    // A read-only store loads nothing from a damaged file and sets nothing
    // aside; an empty list is then no list of pairs.
    if (model->pairs().empty()) {
        if (const auto& problem = model->store().problem()) {
            err << "kolvar-cli: " << displayPath(utf8(model->store().filePath())) << " cannot be read as a list of pairs: "
                << displayPath(*problem) << "\n"
                << "kolvar-cli: mend it, or let the next change of the pairs keep it aside and start afresh\n";
            status = exitCannotStart;
            return nullptr;
        }
    }
    return model;
}

}  // namespace

int runPairs(const CliOptions& options, AppModel::Options modelOptions, std::ostream& out, std::ostream& err)
{
    int status = exitDone;
    auto model = readingModel(modelOptions, err, status);
    if (!model) return status;
    // Every pair is compared first, so the listing can show each one's state.
    compareAll(*model);
    return listPairs(*model, options, out, err);
}

int runPairShow(const CliOptions& options, AppModel::Options modelOptions, std::ostream& out, std::ostream& err)
{
    int status = exitDone;
    auto model = readingModel(modelOptions, err, status);
    if (!model) return status;
    return showPair(*model, options, out, err);
}

int runPairEdit(CliOptions options, AppModel::Options modelOptions, std::ostream& out, std::ostream& err)
{
    // Relative --left and --right are made absolute against the working folder before the store is
    // opened.
    const std::string workingFolder = std::filesystem::current_path().string();
    if (options.edit.left) options.edit.left = storedFolder(*options.edit.left, workingFolder);
    if (options.edit.right) options.edit.right = storedFolder(*options.edit.right, workingFolder);
    // Editing needs ownership of the store; when it cannot be had, reportStoreInUse explains and
    // nothing changes.
    OwnedStore store(std::move(modelOptions));
    if (!store.model()) {
        reportStoreInUse(store, err);
        return exitCannotStart;
    }
    // A pairs.json set aside while loading is reported, and the edit goes on.
    reportSetAside(*store.model(), err);
    return editPair(*store.model(), options, out, err);
}

int runPairPreview(const CliOptions& options, AppModel::Options modelOptions, std::ostream& out, std::ostream& err)
{
    int status = exitDone;
    auto model = readingModel(modelOptions, err, status);
    if (!model) return status;
    // Refusal text is gathered in `why` so that refuseWithText can write it to err and, with
    // --json, reuse its first line.
    std::ostringstream why;
    const auto pair = findPair(*model, *options.pair, why);
    // A missing pair, or one that cannot sync, ends here before any comparison.
    if (!pair || refuseUnsyncable(*pair, why)) return refuseWithText(options, why.str(), out, err);
    previewAndWait(*model, pair->id);
    const PairRuntime state = model->state(pair->id);
    // No plan after waiting means the comparison failed or did not start; its error, or a general
    // one, is reported.
    if (!state.plan) {
        err << "kolvar-cli: " << displayPath(utf8(state.error.value_or(QStringLiteral("the comparison failed")))) << "\n";
        return exitCannotStart;
    }
    out << (options.json ? planJson(*state.plan) : planText(*state.plan));
    return exitDone;
}

int runPairSync(const CliOptions& options, AppModel::Options modelOptions, std::ostream& out, std::ostream& err,
                StopRequest& stop, bool showProgress, const AskUser& ask)
{
    OwnedStore store(std::move(modelOptions));
    if (!store.model()) {
        reportStoreInUse(store, err);
        return exitCannotStart;
    }
    AppModel& model = *store.model();
    // Without readable stored pairs, no name can be looked up.
    if (reportStoreProblem(model, err) && model.pairs().empty()) return exitCannotStart;

    std::ostringstream why;
    const auto pair = findPair(model, *options.pair, why);
    if (!pair || refuseUnsyncable(*pair, why)) return refuseWithText(options, why.str(), out, err);
    // A stop during the comparison ends the command before anything changed.
    bool stopped = false;
    // From here a stop cancels the pair's run in the model and `stopped` remembers it for the
    // ending; the handler captures locals by reference, so every return below clears it first.
    stop.setHandler([&] {
        stopped = true;
        model.cancel(pair->id);
    });
    // A sync by hand of a folder that lost most of its files (a drive that
    // did not mount) asks first, as the automatic runs hold back.
    if (!options.yes) {
        // The plan from this preview decides whether many removals must be confirmed; --yes skips
        // the step.
        previewAndWait(model, pair->id);
        const PairRuntime state = model.state(pair->id);
        // A stop during the preview ends with a plain "stopped", nothing having been applied.
        if (stopped) {
            stop.setHandler({});
            return reportStopped(false, err);
        }
        // With no plan, as after a failed comparison, nothing is asked and the sync is still
        // tried.
        if (state.plan && !confirmRemovals(*state.plan, options, ask, err, &out)) {
            stop.setHandler({});
            return exitCannotStart;
        }
    }

    ProgressBar bar(err, showProgress && !options.json);
    bool applying = false;
    // `applying` turns true once the model reports the syncing phase, so the ending can say
    // changes may already be made.
    QObject::connect(&model, &AppModel::runtimeChanged, &model, [&](const QUuid& id) {
        const PairRuntime state = model.state(id);
        if (state.phase == PairRuntime::Phase::syncing) applying = true;
        // Every runtime change that carries progress goes to the bar, which throttles the drawing
        // itself.
        if (state.progress) bar.show(*state.progress);
    });
    // The removals were confirmed above (or with --yes).
    const std::optional<SyncResult> result =
        model.syncAndWait(pair->id, AppModel::manualTrigger, AppModel::ManyRemovals::allow);
    stop.setHandler({});
    // The bar's line is cleared before any ending text is written.
    bar.finish();

    // A sync that never started is refused as cannotStart, also in JSON.
    if (!result)
        return refuseWithText(options, "kolvar-cli: the sync of '" + displayPath(utf8(pair->name)) + "' could not start\n",
                              out, err);
    return printPairSyncEnding(*result, pair->name, options, applying, stopped, out, err);
}

int reportStopped(bool applied, std::ostream& err)
{
    // The wording follows `applied`: once the syncing phase began, the changes made are said to
    // stay.
    err << (applied ? "kolvar-cli: stopped; the changes made so far stay in place\n" : "kolvar-cli: stopped\n");
    return exitCancelled;
}

int printPairSyncEnding(const SyncResult& result, const QString& name, const CliOptions& options, bool applied,
                        bool stopped, std::ostream& out, std::ostream& err)
{
    // A stopped sync that still has a record is reported like a finished one; only a stop without
    // a record says "stopped" and returns exitCancelled, after the JSON result when asked.
    if (!stopped || result.record) return printSyncResult(result, name, options, applied, out, err);
    if (options.json) out << resultJson(result, name);
    return reportStopped(applied, err);
}

int printSyncResult(const SyncResult& result, const QString& name, const CliOptions& options, bool applied,
                    std::ostream& out, std::ostream& err)
{
    if (options.json) out << resultJson(result, name);
    if (result.record) {
        if (!options.json) out << recordText(*result.record) << '\n';
        // Any item failure in the record gives exitItemFailures; none gives exitDone.
        return result.record->failures > 0 ? exitItemFailures : exitDone;
    }
    err << "kolvar-cli: " << displayPath(utf8(result.error.value_or(QStringLiteral("the sync failed")))) << '\n';
    // A failure without a record counts as item failures once changes were being applied, and as
    // cannot start before that.
    return applied ? exitItemFailures : exitCannotStart;
}

}  // namespace kolvar::cli
