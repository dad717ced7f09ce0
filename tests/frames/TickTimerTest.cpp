/*
 * Runs a TickTimer against the real clock and checks its state, its repeated ticks, and what
 * becomes of an expiry that falls while the event loop is not running. The ticking cases count
 * timeout in a local variable, and the count can change only while the test lets the event loop
 * run.
 */
#include "TickTimer.h"
#include "UiTest.h"

#include <QElapsedTimer>

using kadrix::TickTimer;

class TickTimerTest : public QObject {
    Q_OBJECT

private slots:
    void startsStopsAndTellsItsState()
    {
        TickTimer timer;
        QVERIFY(!timer.isActive());
        QCOMPARE(timer.remainingTime(), -1);
        timer.start(5000);
        QVERIFY(timer.isActive());
        QCOMPARE(timer.interval(), 5000u);
        QVERIFY(timer.remainingTime() > 4900 && timer.remainingTime() <= 5000);
        timer.stop();
        QVERIFY(!timer.isActive());
        timer.start(0);
        QVERIFY2(!timer.isActive(), "an interval of 0 never ticks");
    }

    void ticksAtEveryInterval()
    {
        TickTimer timer;
        int ticks = 0;
        connect(&timer, &TickTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start(10);
        QTRY_VERIFY(ticks >= 5);
        timer.stop();
        // Taken after the stop; the 50 ms wait has room for about five more periods of 10 ms, and
        // none may be counted.
        const int stoppedAt = ticks;
        QTest::qWait(50);
        QCOMPARE(ticks, stoppedAt);
    }

    void restartBeginsANewPeriod()
    {
        TickTimer timer;
        timer.start(2000);
        QTest::qWait(300);
        // About 1700 ms are left of 2000 here, so more than 1900 after the second start can only
        // come from a new period.
        QVERIFY(timer.remainingTime() < 1800);
        timer.start(2000);
        QVERIFY(timer.remainingTime() > 1900);
    }

    void expiryPendingAtAStopDoesNotTick()
    {
        TickTimer timer;
        int ticks = 0;
        connect(&timer, &TickTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start(1);
        // Let the kernel expire it without giving the event loop a turn.
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < 20) {
        }
        timer.stop();
        // An expiry still queued at the stop would be delivered during this wait.
        QTest::qWait(30);
        QCOMPARE(ticks, 0);
    }

    void ticksMissedWhileBusyComeAsOne()
    {
        TickTimer timer;
        int ticks = 0;
        connect(&timer, &TickTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start(5);
        QElapsedTimer busy;
        busy.start();
        // Sixty milliseconds span about twelve periods of 5 ms.
        while (busy.elapsed() < 60) {
        }
        QCoreApplication::processEvents();
        timer.stop();
        QCOMPARE(ticks, 1);
    }
};

KADRIX_UI_TEST_MAIN(TickTimerTest)
#include "TickTimerTest.moc"
