#include "PolledRefreshClock.h"
#include "FrameTimer.h"
#include "SteadyClock.h"
#include "UiTest.h"

#include <QSignalSpy>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <thread>

using kadrix::FrameTimer;
using kadrix::Nanoseconds;
using kadrix::PolledRefreshClock;
using kadrix::RefreshCounter;
using kadrix::SteadyNow;
namespace polled = kadrix::polled;

namespace {

constexpr Nanoseconds kMs = 1'000'000;
constexpr Nanoseconds kPeriod = 10 * kMs;
// The count of the fake display's first refresh.
constexpr std::uint64_t kFirst = 1000;

// What the fake window system is.
enum class Kind {
    Display, // a display at 100 Hz
    Off, // says at once that it counts nothing (Wine's compositor)
    Failing, // its calls fail
    StandingStill, // its count stays 0, its wait returns at once (a stub)
    NoPeriod, // a display, but it tells of no period
    TimesOff, // counts, but every refresh's time is 0
};

// A window system the test speaks for, read from the clock's thread.
class FakeCounter final : public RefreshCounter {
public:
    FakeCounter(Kind kind, std::shared_ptr<std::atomic<int>> reads, Nanoseconds start)
        : kind_(kind), reads_(std::move(reads)), start_(start)
    {
    }

    std::string Unusable() override { return kind_ == Kind::Off ? "desktop composition is off" : ""; }

    polled::Reading Read() override
    {
        ++*reads_;
        polled::Reading reading;
        reading.at = SteadyNow();
        reading.answered = kind_ != Kind::Failing;
        reading.period = kind_ == Kind::NoPeriod ? 0 : kPeriod;
        if (kind_ == Kind::StandingStill) {
            reading.time = reading.at;
        } else {
            reading.refresh = Current(reading.at);
            reading.time = kind_ == Kind::TimesOff ? 0 : TimeOf(reading.refresh);
        }
        return reading;
    }

    bool WaitForPicture() override
    {
        if (kind_ == Kind::Display)
            std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
                std::chrono::nanoseconds(TimeOf(Current(SteadyNow()) + 1) + kMs / 5)));
        return true;
    }

    // The display's latest refresh at time, and a refresh's time.
    std::uint64_t Current(Nanoseconds time) const { return kFirst + std::uint64_t((time - start_) / kPeriod); }
    Nanoseconds TimeOf(std::uint64_t msc) const { return start_ + Nanoseconds(msc - kFirst) * kPeriod; }

private:
    const Kind kind_;
    const std::shared_ptr<std::atomic<int>> reads_;
    const Nanoseconds start_;
};

} // namespace

Q_DECLARE_METATYPE(Kind)

class PolledRefreshClockTest : public QObject {
    Q_OBJECT

private:
    // A clock over a fake window system, and the times it reads it.
    struct Rig {
        Nanoseconds start = SteadyNow();
        std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
        FakeCounter* counter = nullptr;
        std::unique_ptr<PolledRefreshClock> clock;

        explicit Rig(Kind kind)
        {
            auto fake = std::make_unique<FakeCounter>(kind, reads, start);
            counter = fake.get();
            clock = std::make_unique<PolledRefreshClock>(std::move(fake), QStringLiteral("fake"));
        }
        std::uint64_t Current() const { return counter->Current(SteadyNow()); }
    };

    static void VerifyTold(const QSignalSpy& spy, int index, std::uint64_t atLeast, const Rig& rig)
    {
        const auto msc = spy.at(index).at(0).value<quint64>();
        const auto time = spy.at(index).at(1).value<qint64>();
        QVERIFY2(msc >= atLeast, qPrintable(QStringLiteral("refresh %1, not %2 or later").arg(msc).arg(atLeast)));
        QCOMPARE(time, rig.counter->TimeOf(msc));
    }

private slots:
    // Asked for a refresh a few ahead, it tells of it when it comes, with
    // the window system's time of it, once.
    void tellsOfTheRefreshAskedFor()
    {
        Rig rig(Kind::Display);
        QSignalSpy spy(rig.clock.get(), &PolledRefreshClock::refreshed);
        const std::uint64_t target = rig.Current() + 5;
        rig.clock->NotifyAt(target);
        QTRY_COMPARE(spy.count(), 1);
        VerifyTold(spy, 0, target, rig);
        QVERIFY(SteadyNow() >= rig.counter->TimeOf(target));
        QCOMPARE(rig.clock->NotFollowedBecause(), QString());
        QCOMPARE(rig.clock->Name(), QStringLiteral("fake"));
        QTest::qWait(100);
        QCOMPARE(spy.count(), 1);
    }

    void tellsOfTheNextRefreshForZero()
    {
        Rig rig(Kind::Display);
        QSignalSpy spy(rig.clock.get(), &PolledRefreshClock::refreshed);
        const std::uint64_t current = rig.Current();
        rig.clock->NotifyAt(0);
        QTRY_COMPARE(spy.count(), 1);
        VerifyTold(spy, 0, current + 1, rig);
    }

    void tellsOfTheLatestForOneGoneBy()
    {
        Rig rig(Kind::Display);
        QSignalSpy spy(rig.clock.get(), &PolledRefreshClock::refreshed);
        const std::uint64_t current = rig.Current();
        rig.clock->NotifyAt(current - 3);
        QTRY_COMPARE(spy.count(), 1);
        VerifyTold(spy, 0, current, rig);
    }

    // A refresh found while the GUI thread was busy is handed on by Drain()
    // at once, and not a second time by the clock's own hand-over.
    void drainHandsOnWhatWasFound()
    {
        Rig rig(Kind::Display);
        QSignalSpy spy(rig.clock.get(), &PolledRefreshClock::refreshed);
        rig.clock->NotifyAt(1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (spy.isEmpty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            rig.clock->Drain();
        }
        QCOMPARE(spy.count(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 1);
    }

    // Nothing asked, the thread sleeps: it never reads the window system
    // just to keep up with its refreshes.
    void readsNothingWhileNothingIsAsked()
    {
        Rig rig(Kind::Display);
        QSignalSpy spy(rig.clock.get(), &PolledRefreshClock::refreshed);
        QTest::qWait(100);
        QCOMPARE(rig.reads->load(), 0);
        rig.clock->NotifyAt(rig.Current() + 2);
        QTRY_COMPARE(spy.count(), 1);
        const int reads = rig.reads->load();
        QTest::qWait(200);
        QCOMPARE(rig.reads->load(), reads);
    }

    void tellsNothingForAStub_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("composition off") << Kind::Off << QStringLiteral("desktop composition is off");
        QTest::newRow("calls failing") << Kind::Failing << QStringLiteral("its calls fail");
        QTest::newRow("counter standing still") << Kind::StandingStill << QStringLiteral("stands still");
        QTest::newRow("no period") << Kind::NoPeriod << QStringLiteral("which no display has");
        QTest::newRow("no times") << Kind::TimesOff << QStringLiteral("do not follow");
    }

    // A window system that only pretends to count tells of nothing, says
    // why, and is not read again and again.
    void tellsNothingForAStub()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, why);
        Rig rig(kind);
        QSignalSpy spy(rig.clock.get(), &PolledRefreshClock::refreshed);
        rig.clock->NotifyAt(0);
        QTRY_VERIFY(!rig.clock->NotFollowedBecause().isEmpty());
        QVERIFY2(rig.clock->NotFollowedBecause().contains(why), qPrintable(rig.clock->NotFollowedBecause()));
        QVERIFY2(rig.clock->Name().startsWith(QStringLiteral("fake, which tells of no refreshes (")) &&
                     rig.clock->Name().endsWith(QStringLiteral("): the timer leads")),
                 qPrintable(rig.clock->Name()));
        const int reads = rig.reads->load();
        QTest::qWait(300);
        rig.clock->Drain();
        QCOMPARE(spy.count(), 0);
        QVERIFY2(rig.reads->load() - reads <= 1, qPrintable(QString::number(rig.reads->load() - reads)));
        if (kind == Kind::Off)
            QCOMPARE(rig.reads->load(), 0);
    }

    // A refresh found as the clock goes is never handed on.
    void aClockGoneHandsOnNothing()
    {
        int told = 0;
        {
            Rig rig(Kind::Display);
            connect(rig.clock.get(), &PolledRefreshClock::refreshed, this, [&told] { ++told; });
            rig.clock->NotifyAt(1);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (rig.reads->load() < 1 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Time for the thread to hand it on, with no event handled.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        QCoreApplication::processEvents();
        QCOMPARE(told, 0);
    }

    // Playback on the clock: the lines follow the display's refreshes.
    void playbackFollowsADisplay()
    {
        QWidget window;
        auto* timer = new FrameTimer(&window);
        Rig rig(Kind::Display);
        timer->SetClock(std::move(rig.clock));
        int ticks = 0;
        int onRefreshes = 0;
        connect(timer, &FrameTimer::timeout, this, [&] {
            ++ticks;
            onRefreshes += timer->Line().up.has_value() ? 1 : 0;
        });
        timer->start(40);
        QTRY_VERIFY(onRefreshes >= 5);
        QVERIFY(timer->Schedule().FollowsRefreshes());
        QCOMPARE(timer->Schedule().Period(), kPeriod);
    }

    // On a stub (Wine's compositor, one that pretends) the timer alone leads,
    // and playback goes on at its pace.
    void playbackGoesOnOverAStub_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("composition off") << Kind::Off;
        QTest::newRow("counter standing still") << Kind::StandingStill;
    }

    void playbackGoesOnOverAStub()
    {
        QFETCH(Kind, kind);
        QWidget window;
        auto* timer = new FrameTimer(&window);
        Rig rig(kind);
        timer->SetClock(std::move(rig.clock));
        int ticks = 0;
        int onRefreshes = 0;
        connect(timer, &FrameTimer::timeout, this, [&] {
            ++ticks;
            onRefreshes += timer->Line().up.has_value() ? 1 : 0;
        });
        timer->start(40);
        QTRY_VERIFY(ticks >= 10);
        QCOMPARE(onRefreshes, 0);
        QVERIFY(!timer->Schedule().FollowsRefreshes());
    }
};

QTEST_MAIN(PolledRefreshClockTest)
#include "PolledRefreshClockTest.moc"
