#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace kolvar::app {

// Keeps Kolvar to one process per user. The first process listens on a
// local socket; a later launch connects, asks it to come forward and
// should then exit. Main thread only.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `socketPath` defaults to "kolvar.sock" in the user's runtime folder.
    explicit SingleInstance(QString socketPath = {}, QObject* parent = nullptr);

    // True when this process is the first: it now listens and will emit
    // activationRequested for each later launch. False when another process
    // answered; that process has been asked to come forward.
    bool claim();

    static QString defaultSocketPath();

signals:
    void activationRequested();

private:
    bool askRunningInstance();
    void listen();

    QString socketPath_;
    QLocalServer server_;
};

}  // namespace kolvar::app
