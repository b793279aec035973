// One owner of a support folder at a time, within a process and across
// processes.

#include <QProcess>
#include <QStandardPaths>
#include <unistd.h>

#include "ModelTestSupport.h"
#include "SupportFolderLock.h"

using namespace kolvar;
using namespace kolvar::test;

class SupportFolderLockTests : public QObject {
    Q_OBJECT

private slots:
    void oneOwnerAtATime()
    {
        SupportFolder support;
        SupportFolderLock first(support.path());
        SupportFolderLock second(support.path());
        QVERIFY(first.tryLock());
        QVERIFY(first.tryLock());  // holding it already
        QVERIFY(!second.tryLock());
        // The refused lock still reports who holds the folder: this very process, since both
        // objects live in it.
        QCOMPARE(second.ownerProcessId(), std::optional<qint64>(::getpid()));
        first.unlock();
        // Once the first lock is released, the second gets the folder at once, within the same
        // process.
        QVERIFY(second.tryLock());
    }

    void anotherProcessSeesTheOwner()
    {
        const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
        if (flock.isEmpty()) QSKIP("util-linux flock is not installed");
        SupportFolder support;
        SupportFolderLock lock(support.path());
        QVERIFY(lock.tryLock());
        const QStringList arguments{QStringLiteral("-n"), lock.lockFilePath(), QStringLiteral("true")};
        // With -n, flock exits 1 when the file is already locked, which shows the lock is visible
        // to another process; after unlock it gets the lock, runs true and exits 0.
        QCOMPARE(QProcess::execute(flock, arguments), 1);
        lock.unlock();
        QCOMPARE(QProcess::execute(flock, arguments), 0);
    }

    void destructionReleases()
    {
        SupportFolder support;
        {
            SupportFolderLock lock(support.path());
            QVERIFY(lock.tryLock());
        }
        SupportFolderLock again(support.path());
        // Leaving the scope destroys the first lock without unlock(), so this succeeds only if
        // destruction releases it.
        QVERIFY(again.tryLock());
    }
};

KOLVAR_TEST_MAIN(SupportFolderLockTests)
#include "SupportFolderLockTests.moc"
