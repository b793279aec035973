/*
 * Keeps one process per user on a local socket. claim first asks a listener at socketPath_ to
 * raise itself and returns false if one answers. Otherwise it clears any leftover socket file,
 * listens and returns true. On the listening side, each accepted connection is read once:
 * activationRequested is emitted if the read held the raise line, the client is disconnected, and
 * the socket deletes itself after disconnecting.
 */
#include "KolvarApp/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <unistd.h>

namespace kolvar::app {

namespace {
// Caps each of the three blocking waits in askRunningInstance, so an unresponsive listener delays
// a launch by about three seconds at most.
constexpr int timeoutMs = 1000;
const QByteArray raiseRequest = QByteArrayLiteral("raise\n");
}  // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(socketPath.isEmpty() ? defaultSocketPath() : std::move(socketPath))
{
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains(raiseRequest)) emit activationRequested();
                // The server hangs up after the first read, which also ends the asking client's
                // waitForDisconnected.
                socket->disconnectFromServer();
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString SingleInstance::defaultSocketPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Fallback when no runtime folder is known: a folder under the temp path, made per user by the
    // numeric uid.
    if (folder.isEmpty()) folder = QDir::tempPath() + QStringLiteral("/kolvar-") + QString::number(getuid());
    QDir().mkpath(folder);
    return folder + QStringLiteral("/kolvar.sock");
}

bool SingleInstance::claim()
{
    if (askRunningInstance()) return false;
    // A process that cannot listen still runs: better two windows than none.
    listen();
    return true;
}

bool SingleInstance::askRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(raiseRequest);
    socket.waitForBytesWritten(timeoutMs);
    // Waits for the listener to hang up, so the request has been read before this process goes on
    // to exit.
    socket.waitForDisconnected(timeoutMs);
    return true;
}

void SingleInstance::listen()
{
    // Nobody answered, so a socket file left here belongs to a process that
    // ended without cleaning up.
    QLocalServer::removeServer(socketPath_);
    // UserAccessOption limits connecting to the same user.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(socketPath_);
}

}  // namespace kolvar::app
