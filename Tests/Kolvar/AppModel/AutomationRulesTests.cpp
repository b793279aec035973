// When a pair runs by itself, decided with made-up times: the delayed sync
// after changes, the quiet window after a run, the check's sync and the
// schedules.

#include <QtTest>
#include <chrono>

#include "AutomationRules.h"

using namespace kolvar;
using namespace std::chrono_literals;

namespace {

// A fixed start, so that every expectation is independent of the real clock.
constexpr Timestamp start = 1'700'000'000.0;

// Rules with the application's own intervals, whose clock reads `time`.
AutomationRules rulesAt(const Timestamp& time) { return AutomationRules({2'000ms, 4'000ms}, [&time] { return time; }); }

}  // namespace

class AutomationRulesTests : public QObject {
    Q_OBJECT

private slots:
    // Each row gives what a change leads to (a sync or a check, and after how many milliseconds)
    // and when a check may run, for a pair that is or isn't running, given how far away the quiet
    // window's end is.
    void changesAndChecksWaitForTheQuietWindow_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<double>("quietLeft");  // seconds from now to the window's end
        QTest::addColumn<bool>("changeSyncs");  // else the change leads to a check
        QTest::addColumn<int>("changeAfter");   // ms
        QTest::addColumn<int>("checkAfter");    // ms; 0: at once

        // A window that ended at distantPast, expressed as an offset from start, stands for a pair
        // that never ran.
        const double never = distantPast - start;
        QTest::newRow("never ran") << false << never << true << 2000 << 0;
        QTest::newRow("window long over") << false << -60.0 << true << 2000 << 0;
        QTest::newRow("window just over") << false << -0.001 << true << 2000 << 0;
        QTest::newRow("the window's last moment is the run's") << false << 0.0 << false << 1 << 1;
        // 1.5 s left gives 1'501 ms: the remaining time plus one millisecond, so that the step
        // falls just after the window. A window ending exactly now still gives 1 ms.
        QTest::newRow("inside the window: until just after it") << false << 1.5 << false << 1501 << 1501;
        // 0.0004 s is first rounded up to a whole millisecond, then one more is added, giving 2
        // ms.
        QTest::newRow("a part of a millisecond left is waited out") << false << 0.0004 << false << 2 << 2;
        // While running, both answers are the 2'000 ms change delay and the window is ignored.
        QTest::newRow("running: look again after the change delay") << true << never << false << 2000 << 2000;
        QTest::newRow("running, inside an earlier window") << true << 3.0 << false << 2000 << 2000;
    }

    void changesAndChecksWaitForTheQuietWindow()
    {
        QFETCH(bool, busy);
        QFETCH(double, quietLeft);
        QFETCH(bool, changeSyncs);
        QFETCH(int, changeAfter);
        QFETCH(int, checkAfter);
        const Timestamp time = start;
        const AutomationRules rules = rulesAt(time);
        // The activity pairs the busy flag with the quiet window's end as an absolute time.
        const AutomationRules::Activity activity{busy, start + quietLeft};

        const AutomationRules::Step step = rules.afterChange(activity);
        QCOMPARE(step.kind == AutomationRules::Step::Kind::sync, changeSyncs);
        QCOMPARE(step.after, std::chrono::milliseconds(changeAfter));
        QCOMPARE(rules.checkAfter(activity), std::chrono::milliseconds(checkAfter));
    }

    // The window a run's end opens, as the model records it, takes the
    // changes of its whole length for the run's own, and no later ones.
    void theWindowOpenedAtARunsEndLastsTheQuietWindow()
    {
        // rulesAt's clock reads time by reference, so reassigning time below moves the rules'
        // clock without rebuilding them.
        Timestamp time = start;
        const AutomationRules rules = rulesAt(time);
        // The window end is taken at start; with the 4'000 ms interval it falls at start + 4.0.
        const AutomationRules::Activity ended{false, rules.quietWindowEnd()};

        time = start + 3.999;
        QCOMPARE(rules.afterChange(ended).kind, AutomationRules::Step::Kind::check);
        time = start + 4.0;
        // At exactly start + 4.0 the window still holds, so its end is inclusive; one millisecond
        // later the change syncs after the 2'000 ms delay.
        QCOMPARE(rules.afterChange(ended).kind, AutomationRules::Step::Kind::check);
        time = start + 4.001;
        QCOMPARE(rules.afterChange(ended), (AutomationRules::Step{AutomationRules::Step::Kind::sync, 2'000ms}));
        QCOMPARE(rules.checkAfter(ended), 0ms);
    }

    // A check syncs only when its preview produced a plan and that plan has changes or the
    // baseline is still owed; a failed preview never syncs.
    void aCheckSyncsWhenItFoundWorkOrOwesTheBaseline_data()
    {
        QTest::addColumn<bool>("planned");
        QTest::addColumn<bool>("foundChanges");
        QTest::addColumn<bool>("owesBaseline");
        QTest::addColumn<bool>("syncs");
        QTest::newRow("even") << true << false << false << false;
        QTest::newRow("changes") << true << true << false << true;
        QTest::newRow("even, without a baseline") << true << false << true << true;
        QTest::newRow("the preview failed") << false << false << false << false;
        QTest::newRow("the preview failed, without a baseline") << false << false << true << false;
    }

    void aCheckSyncsWhenItFoundWorkOrOwesTheBaseline()
    {
        QFETCH(bool, planned);
        QFETCH(bool, foundChanges);
        QFETCH(bool, owesBaseline);
        QFETCH(bool, syncs);
        QCOMPARE(AutomationRules::checkSyncs(planned, foundChanges, owesBaseline), syncs);
    }

    // Schedule 0 is off and never due. Otherwise a schedule is due once the time since the last
    // sync reaches the interval, or at once when the pair has never synced.
    void schedulesAreDueAnIntervalAfterTheLastSync_data()
    {
        QTest::addColumn<int>("schedule");     // seconds
        QTest::addColumn<double>("lastSyncAgo");  // seconds; negative: never synced
        QTest::addColumn<bool>("due");
        QTest::newRow("off, never synced") << 0 << -1.0 << false;
        QTest::newRow("off, synced long ago") << 0 << 1e9 << false;
        // Exactly 900 s after the last sync counts as due, so the comparison includes the interval
        // itself.
        QTest::newRow("every 15 minutes, exactly 15 minutes ago") << 900 << 900.0 << true;
        QTest::newRow("every 15 minutes, a moment short of it") << 900 << 899.9 << false;
        QTest::newRow("hourly, 2 h ago") << 3600 << 7200.0 << true;
        QTest::newRow("hourly, 10 min ago") << 3600 << 600.0 << false;
        QTest::newRow("hourly, just synced") << 3600 << 0.0 << false;
        QTest::newRow("daily, never synced") << 86400 << -1.0 << true;
        QTest::newRow("daily, synced a day less a second ago") << 86400 << 86399.0 << false;
    }

    void schedulesAreDueAnIntervalAfterTheLastSync()
    {
        QFETCH(int, schedule);
        QFETCH(double, lastSyncAgo);
        QFETCH(bool, due);
        const Timestamp time = start;
        // A negative age in the table stands for a pair that has never synced.
        const std::optional<Timestamp> lastSync = lastSyncAgo < 0 ? std::nullopt : std::optional(start - lastSyncAgo);
        // Every schedule in the table is a valid one, so the optional from scheduleFromSeconds is
        // always set.
        QCOMPARE(rulesAt(time).scheduleDue(*scheduleFromSeconds(schedule), lastSync), due);
    }
};

QTEST_GUILESS_MAIN(AutomationRulesTests)
#include "AutomationRulesTests.moc"
