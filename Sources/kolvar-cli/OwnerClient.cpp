#include "OwnerClient.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QStringList>
#include <QVariantMap>
#include <limits>
#include <ostream>
#include <sstream>

#include "FileSystem/Paths.h"
#include "StoredPairCommands.h"

namespace kolvar::cli {

namespace {

const QString serviceName = QStringLiteral("org.kolvar.Kolvar");
const QString objectPath = QStringLiteral("/org/kolvar/Kolvar");
const QString interfaceName = QStringLiteral("org.kolvar.Pairs");

// A sync answers when it has ended, however long that takes.
constexpr int noTimeout = std::numeric_limits<int>::max();

QDBusMessage call(const QString& method, const QVariantList& arguments, int timeout = -1)
{
    QDBusMessage message = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, timeout);
}

QStringList textList(const std::vector<std::string>& items)
{
    QStringList list;
    for (const std::string& item : items) list.append(QString::fromStdString(item));
    return list;
}

QVariantMap editMap(const PairEdit& edit)
{
    QVariantMap map;
    if (edit.name) map.insert(QStringLiteral("name"), QString::fromStdString(*edit.name));
    if (edit.left) map.insert(QStringLiteral("left"), QByteArray::fromStdString(*edit.left));
    if (edit.right) map.insert(QStringLiteral("right"), QByteArray::fromStdString(*edit.right));
    if (edit.mode) map.insert(QStringLiteral("mode"), QString::fromUtf8(toText(*edit.mode).data()));
    if (!edit.addExcludes.empty()) map.insert(QStringLiteral("addExcludes"), textList(edit.addExcludes));
    if (!edit.removeExcludes.empty()) map.insert(QStringLiteral("removeExcludes"), textList(edit.removeExcludes));
    if (edit.useTrash) map.insert(QStringLiteral("useTrash"), *edit.useTrash);
    if (edit.watch) map.insert(QStringLiteral("watch"), *edit.watch);
    if (edit.schedule) map.insert(QStringLiteral("schedule"), static_cast<qlonglong>(*edit.schedule));
    return map;
}

// Asks the owner for a sync and waits for the answer, however long the run
// takes. A stop requested meanwhile is passed on: the owner stops the run,
// which then answers as a sync stopped in this process would.
QDBusMessage syncCall(const QVariantList& arguments, StopRequest& stop)
{
    QDBusMessage message = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Sync"));
    message.setArguments(arguments);
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message, noTimeout);
    QDBusPendingCallWatcher watcher(pending);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    stop.setHandler([] {
        QDBusConnection::sessionBus().asyncCall(
            QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("StopSync")));
    });
    if (!pending.isFinished()) loop.exec();
    stop.setHandler({});
    return pending.reply();
}

// Prints an answer of (status, out, err, …) and gives its status.
int printAnswer(const QDBusMessage& reply, std::ostream& out, std::ostream& err)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 3) {
        err << "kolvar-cli: the running Kolvar did not answer: " << reply.errorMessage().toStdString() << '\n';
        return exitCannotStart;
    }
    const QVariantList answer = reply.arguments();
    out << answer[1].toString().toStdString();
    err << answer[2].toString().toStdString();
    return answer[0].toInt();
}

}  // namespace

std::optional<OwnerClient> OwnerClient::find(const QString& supportDir)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(serviceName)) return std::nullopt;
    const QDBusMessage reply = call(QStringLiteral("SupportFolder"), {});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    if (reply.arguments().front().toString() != supportDir) return std::nullopt;
    return OwnerClient();
}

bool OwnerClient::serves(const CliOptions& options)
{
    return isPairsCommand(options.command) || (options.command == Command::sync && options.pair);
}

int OwnerClient::run(const CliOptions& options, std::ostream& out, std::ostream& err, const AskUser& ask,
                     StopRequest& stop) const
{
    const QString pair = QString::fromStdString(options.pair.value_or(std::string()));
    if (options.command == Command::pairs) return printAnswer(call(QStringLiteral("List"), {options.json}), out, err);
    if (options.command == Command::pairsShow)
        return printAnswer(call(QStringLiteral("Show"), {pair, options.json}), out, err);
    if (options.command == Command::pairsAdd) {
        return printAnswer(call(QStringLiteral("Add"), {QString::fromStdString(options.edit.name.value_or(std::string())),
                                                        editMap(options.edit), options.json}),
                           out, err);
    }
    if (options.command == Command::pairsSet)
        return printAnswer(call(QStringLiteral("Set"), {pair, editMap(options.edit), options.json}), out, err);
    if (options.command == Command::pairsRemove) return printAnswer(call(QStringLiteral("Remove"), {pair}), out, err);

    QDBusMessage reply = syncCall({pair, options.yes, options.json}, stop);
    const bool removesMany = reply.arguments().size() >= 4 && reply.arguments()[3].toBool();
    if (removesMany && ask) {
        // The owner refused for the removals; ask here, where the user is.
        if (!ask(reply.arguments()[1].toString().toStdString() + " Go on? [y/N] ")) {
            err << "kolvar-cli: nothing was changed\n";
            if (options.json)
                out << refusalJson("removalsRefused", reply.arguments()[1].toString().toStdString() + " Nothing was changed.");
            return exitCannotStart;
        }
        reply = syncCall({pair, true, options.json}, stop);
    } else if (removesMany) {
        if (options.json) out << refusalJson("removalsRefused", reply.arguments()[1].toString().toStdString() + " Nothing was changed.");
        err << reply.arguments()[2].toString().toStdString();
        return exitCannotStart;
    }
    // The owner refuses a pair it cannot sync with words only: with --json,
    // they are given as a document too.
    std::ostringstream said;
    const int status = printAnswer(reply, out, said);
    const std::string lines = said.str();
    const bool printed = reply.arguments().size() >= 2 && !reply.arguments()[1].toString().isEmpty();
    if (status == exitCannotStart && !printed) return refuseWithText(options, lines, out, err);
    err << lines;
    return status;
}

}  // namespace kolvar::cli
