/*
 * Hands the pairs commands and `sync --pair` to a Kolvar that is already running and owns the same
 * support folder, over the session bus. find() settles whether such an owner is there; run() and
 * sync() then read the owner's list afresh and act on it through the proxy. Answers that cannot be
 * read, and D-Bus errors, end the command with exitCannotStart after a line on `err`. A sync
 * blocks in a local event loop until the owner answers, and it passes a stop request on. The
 * owner's refusal for many removals is confirmed here, and the sync is then asked for again.
 */
#include "OwnerClient.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <algorithm>
#include <limits>
#include <ostream>
#include <sstream>

#include "CliOutput.h"
#include "FileSystem/Paths.h"
#include "OwnerBus.h"
#include "OwnerPairsProxy.h"
#include "StoredPairCommands.h"

namespace kolvar::cli {

namespace {

using ownerbus::StoreAnswer;
using ownerbus::SyncEnding;

// A sync answers when it has ended, however long that takes.
constexpr int noTimeout = std::numeric_limits<int>::max();

// Says why the owner gave no answer this side can use.
int noAnswer(const QString& why, std::ostream& err)
{
    // Returns exitCannotStart, so callers can end a command with `return noAnswer(...)`.
    err << "kolvar-cli: the running Kolvar did not answer: " << why.toStdString() << '\n';
    return exitCannotStart;
}

// The value of a finished reply, or none after saying why there is none.
template <typename T>
std::optional<T> valueOf(QDBusPendingReply<T> reply, std::ostream& err)
{
    // Blocks until the reply is in; for a reply that is already finished it returns at once.
    reply.waitForFinished();
    if (reply.isError()) {
        noAnswer(reply.error().message(), err);
        return std::nullopt;
    }
    return reply.value();
}

// The plan facts a refusal of many removals carries, as the checks of
// this side read them from a plan.
SyncPlan removalsOf(const SyncEnding& ending)
{
    SyncPlan plan;
    plan.removing = ending.removing;
    // Only these two fields are filled: a plan carrying just what confirmRemovals is handed to
    // read.
    plan.leftTotals.items = static_cast<std::size_t>(ending.largerFolder);
    return plan;
}

}  // namespace

OwnerClient::OwnerClient(std::shared_ptr<OwnerPairsProxy> proxy, QString supportDir)
    : proxy_(std::move(proxy)), supportDir_(std::move(supportDir))
{
}

std::optional<OwnerClient> OwnerClient::find(const QString& supportDir)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // No owner when there is no session bus or no one holds the service name.
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(ownerbus::serviceName)) return std::nullopt;
    ownerbus::registerTypes();
    auto proxy = std::make_shared<OwnerPairsProxy>(ownerbus::serviceName, ownerbus::objectPath, bus);
    QDBusPendingReply<QString> folder = proxy->SupportFolder();
    folder.waitForFinished();
    // An owner that fails to answer, or that serves another support folder (an exact string
    // comparison), counts as none.
    if (folder.isError() || folder.value() != supportDir) return std::nullopt;
    return OwnerClient(std::move(proxy), supportDir);
}

bool OwnerClient::serves(const CliOptions& options)
{
    return isPairsCommand(options.command) || (options.command == Command::sync && options.pair);
}

int OwnerClient::run(const CliOptions& options, std::ostream& out, std::ostream& err, const AskUser& ask,
                     StopRequest& stop) const
{
    if (options.command == Command::sync) return sync(options, out, err, ask, stop);
    // Every command other than sync starts from the owner's current list, and one entry that
    // cannot be read fails the whole command.
    const auto answer = valueOf(proxy_->List(), err);
    if (!answer) return exitCannotStart;
    std::vector<PairListing> listings;
    std::vector<SyncPair> pairs;
    for (const QVariantMap& entry : *answer) {
        auto listing = ownerbus::toListing(entry);
        if (!listing) return noAnswer(QStringLiteral("a pair it listed cannot be read"), err);
        // The pair is copied before the listing is moved below, so both vectors hold it.
        pairs.push_back(listing->pair);
        listings.push_back(std::move(*listing));
    }
    if (options.command == Command::pairs) return listPairs(std::move(listings), supportDir_, options, out, err);
    if (options.command == Command::pairsShow) return showPair(pairs, options, out, err);
    if (options.command == Command::pairsRemove) {
        const auto pair = findPair(pairs, *options.pair, err);
        if (!pair) return exitCannotStart;
        const auto removed = valueOf(proxy_->Remove(idText(pair->id)), err);
        if (!removed) return exitCannotStart;
        // False from Remove means the pair went away after the list was read.
        if (*removed) return printRemoved(*pair, out);
        // Gone meanwhile: said as a pair that was never there.
        findPair(std::vector<SyncPair>{}, *options.pair, err);
        return exitCannotStart;
    }

    const std::optional<SyncPair> edited = editedPair(pairs, options, err);
    if (!edited) return exitCannotStart;
    const QVariantMap pair = ownerbus::fromPair(*edited);
    std::optional<QVariantMap> reply;
    if (options.command == Command::pairsAdd) {
        reply = valueOf(proxy_->Add(pair), err);
    } else {
        // The owner stores the edit only over the pair as listed here.
        const auto listed = std::find_if(pairs.begin(), pairs.end(), [&](const SyncPair& each) { return each.id == edited->id; });
        if (listed == pairs.end()) {
            findPair(std::vector<SyncPair>{}, *options.pair, err);
            return exitCannotStart;
        }
        // Both the pair as listed and the edit are sent, so the owner can answer changedMeanwhile
        // when its copy no longer matches the listed one.
        reply = valueOf(proxy_->Change(ownerbus::fromPair(*listed), pair), err);
    }
    if (!reply) return exitCannotStart;
    const auto stored = ownerbus::toStoreAnswer(*reply);
    if (!stored) return noAnswer(QStringLiteral("the pair it stored cannot be read"), err);
    switch (stored->outcome) {
    case StoreAnswer::Outcome::stored: return printStoredPair(stored->pair, options, out, err);
    case StoreAnswer::Outcome::nameTaken: err << nameTakenText(edited->name); return exitCannotStart;
    case StoreAnswer::Outcome::gone: findPair(std::vector<SyncPair>{}, *options.pair, err); return exitCannotStart;
    case StoreAnswer::Outcome::changedMeanwhile:
        err << "kolvar-cli: '" << displayPath(stored->pair.name.toStdString())
            << "' was changed meanwhile, in the app or by another command; nothing was stored, so try again\n";
        return exitCannotStart;
    }
    // Reached only by a value outside the Outcome enum.
    return exitCannotStart;
}

namespace {

// Asks the owner for a sync and waits for the answer, however long the run
// takes. A stop requested meanwhile is passed on: the owner stops the run,
// which then answers as a sync stopped in this process would.
std::optional<SyncEnding> syncCall(OwnerPairsProxy& proxy, const QUuid& id, bool yes, StopRequest& stop,
                                   std::ostream& err)
{
    // Without this, the D-Bus call timeout would cut off a sync that runs long.
    proxy.setTimeout(noTimeout);
    QDBusPendingReply<QVariantMap> pending = proxy.Sync(idText(id), yes);
    QDBusPendingCallWatcher watcher(pending);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    // While the loop waits, a stop request turns into StopSync on the owner; the handler is
    // cleared after the loop, so a later stop is no longer sent.
    stop.setHandler([&proxy] { proxy.StopSync(); });
    // The loop runs only while the reply is still pending.
    if (!pending.isFinished()) loop.exec();
    stop.setHandler({});
    const auto answer = valueOf(pending, err);
    if (!answer) return std::nullopt;
    auto ending = ownerbus::toEnding(*answer);
    // On a reply that cannot be read the reason is printed, and the empty ending makes the caller
    // return exitCannotStart.
    if (!ending) noAnswer(QStringLiteral("how the sync ended cannot be read"), err);
    return ending;
}

}  // namespace

int OwnerClient::sync(const CliOptions& options, std::ostream& out, std::ostream& err, const AskUser& ask,
                      StopRequest& stop) const
{
    // Reads the list afresh, as run() does, to find the pair by the name or id the user gave.
    const auto answer = valueOf(proxy_->List(), err);
    if (!answer) return exitCannotStart;
    std::vector<SyncPair> pairs;
    for (const QVariantMap& entry : *answer) {
        auto listing = ownerbus::toListing(entry);
        if (!listing) return noAnswer(QStringLiteral("a pair it listed cannot be read"), err);
        pairs.push_back(std::move(listing->pair));
    }
    std::ostringstream why;
    // Refusals are gathered in `why`, not written to err, and are handed with the options to
    // refuseWithText.
    const auto pair = findPair(pairs, *options.pair, why);
    if (!pair || refuseUnsyncable(*pair, why)) return refuseWithText(options, why.str(), out, err);

    // The first call carries the user's --yes; only when the owner answers removesMany is the user
    // asked here, and the second call then always carries yes.
    auto ending = syncCall(*proxy_, pair->id, options.yes, stop, err);
    if (ending && ending->outcome == SyncEnding::Outcome::removesMany) {
        // The owner refused for the removals; ask here, where the user is.
        if (!confirmRemovals(removalsOf(*ending), options, ask, err, &out)) return exitCannotStart;
        ending = syncCall(*proxy_, pair->id, true, stop, err);
    }
    if (!ending) return exitCannotStart;
    switch (ending->outcome) {
    case SyncEnding::Outcome::finished:
        return printPairSyncEnding(*ending->result, pair->name, options, ending->applied, ending->stopped, out, err);
    case SyncEnding::Outcome::stoppedBeforeRun: return reportStopped(false, err);
    // The pair went away before the owner ran it; the not-found text goes to `why`.
    case SyncEnding::Outcome::gone: findPair(std::vector<SyncPair>{}, *options.pair, why); break;
    case SyncEnding::Outcome::busy:
    case SyncEnding::Outcome::removesMany:  // never the answer to a call with yes
        why << "kolvar-cli: '" << displayPath(pair->name.toStdString())
            << "' is being compared or synced; try again when it is done\n";
        break;
    }
    // Every outcome that breaks out of the switch is refused with the text gathered in `why`.
    return refuseWithText(options, why.str(), out, err);
}

}  // namespace kolvar::cli
