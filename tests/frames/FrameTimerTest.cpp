#include "FrameTimer.h"
#include "RefreshClock.h"
#include "UiTest.h"

#include <QWidget>

#include <vector>

using kadrix::FrameTimer;
using kadrix::Nanoseconds;
using kadrix::RefreshClock;
using kadrix::SteadyNow;

namespace {

constexpr Nanoseconds kMs = 1'000'000;
constexpr Nanoseconds kPeriod = 16'666'667;

// A window system's clock that the test speaks for.
class FakeClock : public RefreshClock {
public:
    std::vector<std::uint64_t> asked;
    // Told by the window system but not yet handed on.
    std::vector<std::pair<std::uint64_t, Nanoseconds>> waiting;

    void NotifyAt(std::uint64_t msc) override { asked.push_back(msc); }
    void Drain() override
    {
        const auto told = std::exchange(waiting, {});
        for (const auto& [msc, time] : told)
            emit refreshed(msc, time);
    }
    QString Name() const override { return QStringLiteral("fake"); }

    void Tell(std::uint64_t msc, Nanoseconds time) { emit refreshed(msc, time); }
};

} // namespace

class FrameTimerTest : public QObject {
    Q_OBJECT

private:
    // A timer on a fake clock that has been measured: it told of eight
    // refreshes, the latest one, number 101, just now.
    struct Rig {
        QWidget window;
        FrameTimer* timer = new FrameTimer(&window);
        FakeClock* clock = nullptr;
        int ticks = 0;
        Nanoseconds tickedAt = 0;
        // The refresh last asked for when the tick came.
        std::uint64_t askedAtTick = 0;
        Nanoseconds at101 = 0;

        Rig()
        {
            auto fake = std::make_unique<FakeClock>();
            clock = fake.get();
            timer->SetClock(std::move(fake));
            QObject::connect(timer, &FrameTimer::timeout, timer, [this] {
                ++ticks;
                tickedAt = SteadyNow();
                askedAtTick = clock->asked.empty() ? 0 : clock->asked.back();
            });
            at101 = SteadyNow();
            for (std::uint64_t msc = 94; msc <= 101; ++msc)
                clock->Tell(msc, TimeOf(msc));
        }
        Nanoseconds TimeOf(std::uint64_t msc) const { return at101 + Nanoseconds(msc - 101) * kPeriod; }
    };

private slots:
    void startsStopsAndTellsItsState()
    {
        QWidget window;
        FrameTimer timer(&window);
        QVERIFY(!timer.isActive());
        QCOMPARE(timer.remainingTime(), -1);
        timer.start(5000);
        QVERIFY(timer.isActive());
        QCOMPARE(timer.interval(), 5000u);
        QVERIFY(timer.remainingTime() > 4900 && timer.remainingTime() <= 5000);
        timer.stop();
        QVERIFY(!timer.isActive());
        QCOMPARE(timer.remainingTime(), -1);
        timer.start(0);
        QVERIFY2(!timer.isActive(), "an interval of 0 never ticks");
    }

    // With no refresh clock (Qt's offscreen platform has none) the timer
    // ticks at the pace alone.
    void withoutAClockTicksAtThePace()
    {
        QWidget window;
        FrameTimer timer(&window);
        int ticks = 0;
        connect(&timer, &FrameTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start(10);
        QTRY_VERIFY(ticks >= 5);
        QVERIFY(!timer.Line().refresh);
        timer.stop();
        const int stoppedAt = ticks;
        QTest::qWait(50);
        QCOMPARE(ticks, stoppedAt);
    }

    // The clock is asked for the refresh before the line's own, and its
    // answer draws the line at once, for the refresh after.
    void drawsWhenTheRefreshBeforeComes()
    {
        Rig rig;
        rig.timer->start(50);
        QVERIFY(!rig.clock->asked.empty());
        const std::uint64_t before = rig.clock->asked.back();
        QVERIFY2(before >= 103 && before <= 105, qPrintable(QString::number(before)));
        rig.clock->Tell(before - 1, rig.TimeOf(before - 1));
        QCOMPARE(rig.ticks, 0);
        rig.clock->Tell(before, rig.TimeOf(before));
        QCOMPARE(rig.ticks, 1);
        QCOMPARE(rig.timer->Line().refresh, std::optional<std::uint64_t>(before + 1));
        QVERIFY(!rig.timer->Line().missed);
        QVERIFY2(rig.clock->asked.back() >= before + 3, "then the refresh before the next line's");
        QVERIFY2(rig.askedAtTick == rig.clock->asked.back(), "asked for before the line was drawn");
    }

    // An X server with no display behind it answers at once, with the time
    // of the answer, for a refresh it counts as come half a period before
    // its time: the line waits for that time, or it would go up a refresh
    // early, over the line before.
    void waitsForARefreshAnsweredBeforeItsTime()
    {
        Rig rig;
        // Started 5 ms before refresh 102: the first line, due 10 ms on,
        // goes up on 103, and 102 is asked for.
        while (SteadyNow() < rig.TimeOf(102) - 5 * kMs)
            QTest::qWait(1);
        rig.timer->start(10);
        QCOMPARE(rig.clock->asked.back(), 102u);
        rig.clock->Tell(102, SteadyNow());
        QCOMPARE(rig.ticks, 0);
        QTRY_COMPARE(rig.ticks, 1);
        QVERIFY2(rig.tickedAt >= rig.TimeOf(102), qPrintable(QString::number((rig.TimeOf(102) - rig.tickedAt) / 1e6)));
        QCOMPARE(rig.timer->Line().refresh, std::optional<std::uint64_t>(103));
    }

    // The clock falls silent (the window was minimised): the lines go on.
    void goesOnWhenTheClockFallsSilent()
    {
        Rig rig;
        rig.timer->start(20);
        QTRY_VERIFY(rig.ticks >= 5);
        QVERIFY(!rig.timer->Schedule().FollowsRefreshes());
    }

    // A refresh told while the thread was busy is handed on before the
    // timer's wake is taken for silence.
    void aRefreshWaitingCountsBeforeTheWake()
    {
        Rig rig;
        rig.timer->start(50);
        const std::uint64_t before = rig.clock->asked.back();
        rig.clock->waiting.push_back({before, rig.TimeOf(before)});
        QTRY_COMPARE(rig.ticks, 1);
        QVERIFY2(rig.timer->Line().up.has_value(), "drawn for a refresh, not by the timer alone");
        QVERIFY(rig.timer->Schedule().FollowsRefreshes());
    }

    // A clock is measured as soon as it is there, before anything plays:
    // each refresh told asks for the next, until it is measured.
    void measuresTheClockBeforeAnythingPlays()
    {
        QWidget window;
        FrameTimer timer(&window);
        auto fake = std::make_unique<FakeClock>();
        FakeClock* clock = fake.get();
        timer.SetClock(std::move(fake));
        QCOMPARE(clock->asked, (std::vector<std::uint64_t>{0}));
        const Nanoseconds at = SteadyNow();
        for (std::uint64_t msc = 50; msc < 70; ++msc)
            clock->Tell(msc, at + Nanoseconds(msc - 50) * kPeriod);
        QVERIFY2(clock->asked.size() >= 8 && clock->asked.size() <= 10,
                 qPrintable(QString::number(clock->asked.size())));
        QVERIFY(timer.Schedule().FollowsRefreshes());
        QVERIFY(!timer.isActive());
    }

    void stopAsksTheClockForNothingMore()
    {
        Rig rig;
        rig.timer->start(50);
        rig.timer->stop();
        const auto asked = rig.clock->asked.size();
        rig.clock->Tell(200, rig.TimeOf(200));
        QTest::qWait(120);
        QCOMPARE(rig.ticks, 0);
        QCOMPARE(rig.clock->asked.size(), asked);
    }
};

KADRIX_UI_TEST_MAIN(FrameTimerTest)
#include "FrameTimerTest.moc"
