// The pairs as a list model for views: rows follow the model's list, roles
// follow each pair's settings and runtime state.

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "ModelTestSupport.h"
#include "PairListModel.h"

using namespace kolvar;
using namespace kolvar::test;

namespace {

// Reads one role of a row through the list's own index, as a view would.
QVariant role(const PairListModel& list, int row, PairListModel::Role role) { return list.data(list.index(row), role); }

}  // namespace

class PairListModelTests : public QObject {
    Q_OBJECT

private slots:
    void rowsFollowAddDeleteAndMove()
    {
        SupportFolder support;
        AppModel model(quickOptions(support.path()));
        PairListModel list(model);
        // The tester checks the list's index and signal rules on every change for the rest of the
        // test, and reports a breach as a QtTest failure.
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&list, &QAbstractItemModel::modelReset);

        const QUuid a = model.addPair(QStringLiteral("/x/A"), std::nullopt);
        const QUuid b = model.addPair(QStringLiteral("/x/B"), std::nullopt);
        const QUuid c = model.addPair(QStringLiteral("/x/C"), std::nullopt);
        // Each add inserts a single row at the end, so C, the third pair added, is on row 2.
        QCOMPARE(inserted.count(), 3);
        QCOMPARE(list.rowCount(), 3);
        QCOMPARE(role(list, 2, PairListModel::NameRole).toString(), QStringLiteral("C"));

        model.deletePair(b);
        QCOMPARE(removed.count(), 1);
        // Argument 1 of rowsRemoved is the first removed row; B sat on row 1, between A and C.
        QCOMPARE(removed.front().at(1).toInt(), 1);
        // With B gone, C moves up from row 2 to row 1.
        QCOMPARE(list.rowOf(idText(c)), 1);

        // Moving row 1, which is C, to row 0 gives the order C, A.
        model.movePair(1, 0);
        QCOMPARE(list.rowOf(idText(c)), 0);
        QCOMPARE(list.rowOf(idText(a)), 1);
        QCOMPARE(reset.count(), 0);  // single changes keep the other rows
    }

    void rolesShowSettingsAndRuntime()
    {
        SupportFolder support;
        TempFolder left, right;
        AppModel model(quickOptions(support.path()));
        PairListModel list(model);
        const QUuid id = model.addPair(QString::fromStdString(left.path()), std::nullopt);
        QCOMPARE(role(list, 0, PairListModel::StatusRole).toString(), QStringLiteral("Choose folders"));
        QCOMPARE(role(list, 0, PairListModel::HeldBackRole).toInt(), -1);
        QCOMPARE(role(list, 0, PairListModel::ScheduleLabelRole).toString(), QStringLiteral("Never"));

        left.write("a.txt", "a");
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        // Choosing the right folder starts a comparison at once, so the scanning phase is seen
        // before the event loop has run.
        model.setRightPath(idText(id), QString::fromStdString(right.path()));
        QCOMPARE(role(list, 0, PairListModel::PhaseRole).toString(), QStringLiteral("scanning"));
        QCOMPARE(role(list, 0, PairListModel::StatusRole).toString(), QStringLiteral("Comparing\u2026"));
        // QTRY_COMPARE spins the event loop until the scan ends, which raises dataChanged at least
        // for the start and the end of the scan.
        QTRY_COMPARE(role(list, 0, PairListModel::PhaseRole).toString(), QStringLiteral("idle"));
        QVERIFY(changed.count() >= 2);
        // a.txt exists only on the left, so exactly one change waits.
        QCOMPARE(role(list, 0, PairListModel::ChangeCountRole).toInt(), 1);
        QCOMPARE(role(list, 0, PairListModel::StatusRole).toString(), QStringLiteral("1 change waiting"));
        QCOMPARE(role(list, 0, PairListModel::IdRole).toString(), idText(id));
        QCOMPARE(role(list, 0, PairListModel::ModeRole).toString(), QStringLiteral("mirror"));

        // The checks that follow do not wait, so the run must already be recorded when this call
        // returns.
        model.syncAndWait(id);
        QVERIFY(role(list, 0, PairListModel::LastSyncRole).toDateTime().isValid());
        QCOMPARE(role(list, 0, PairListModel::HistoryCountRole).toInt(), 1);
        QVERIFY(role(list, 0, PairListModel::StatusRole).toString().startsWith(QStringLiteral("Even \u00B7 synced ")));
        // roleNames maps each role to the name views use, and "status" must be among those names.
        QVERIFY(list.roleNames().values().contains("status"));
    }
};

// Runs the suite after XDG_DATA_HOME points at a temporary folder.
KOLVAR_TEST_MAIN(PairListModelTests)
#include "PairListModelTests.moc"
