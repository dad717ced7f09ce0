/*
 * Checks the rules for following a window system's refresh counter, with made-up readings and
 * times in place of a display and a thread. Two tables drive the larger part: one hands Judge a
 * series of readings and expects a verdict with its reason, the other hands Plan one reading, a
 * target and the present time and expects the next step. Both count from refresh 100 at kT0, so
 * expected times can be written as periods and milliseconds after it. The single tests at the end
 * cover waits that return too soon, tick conversion and the offset between two clocks.
 */
#include "PolledClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

using namespace kadrix;
using namespace kadrix::polled;

namespace {

constexpr Nanoseconds kMs = 1'000'000;
constexpr Nanoseconds k60Hz = 16'666'667;
constexpr Nanoseconds k144Hz = 6'944'444;
// The time of refresh 100 of the readings below.
constexpr Nanoseconds kT0 = 1'000'000 * kMs;

// A display's answer about refresh msc, read a millisecond after it.
Reading Refresh(std::uint64_t msc, Nanoseconds period = k60Hz)
{
    const Nanoseconds time = kT0 + Nanoseconds(msc - 100) * period;
    // The order is answered, refresh, time, period, time of reading. The last three are all
    // nanoseconds, so swapping two of them would still compile.
    return {true, msc, time, period, time + kMs};
}

// An answer read at time at.
Reading ReadAt(Reading reading, Nanoseconds at)
{
    reading.at = at;
    return reading;
}

struct JudgeCase {
    const char* name;
    std::vector<Reading> readings;
    // Expected once the whole series has been given, not after each reading.
    Verdict verdict;
    // A part of the reason given.
    std::string why;
};

std::vector<JudgeCase> JudgeCases()
{
    Reading failing;
    failing.answered = false;
    Reading noTime = Refresh(101);
    noTime.time = 0;
    Reading otherClock = Refresh(101);
    // Only the time of reading moves, back by an hour. Count and refresh times still step by one
    // period, so nothing but the distance between the refresh's time and the time of reading can
    // give this case away.
    otherClock.at -= 3600'000 * kMs;
    // How long a count stands still decides between slow and stub: the same count read 16.7 ms
    // later leaves the verdict open, while 50 ms later, three periods at 60 Hz, it is a stub.
    return {
        {"OneReadingIsNotEnough", {Refresh(100)}, Verdict::Undecided, ""},
        {"ADisplayAt60Hz", {Refresh(100), Refresh(101)}, Verdict::Display, ""},
        {"ADisplayAt144HzReadSeveralRefreshesApart",
         {Refresh(100, k144Hz), Refresh(101, k144Hz), Refresh(105, k144Hz)},
         Verdict::Display,
         ""},
        {"ACounterStillForARefreshMayBeSlow",
         {Refresh(100), ReadAt(Refresh(100), kT0 + k60Hz + kMs)},
         Verdict::Undecided,
         ""},
        // Wine's: the time moves with the clock, the count stays 0.
        {"ACounterStillForThreeRefreshes",
         {ReadAt({true, 0, kT0, k60Hz, kT0}, kT0),
          ReadAt({true, 0, kT0 + 3 * k60Hz, k60Hz, kT0}, kT0 + 3 * k60Hz)},
         Verdict::Stub,
         "stands still"},
        {"CallsThatFail", {Refresh(100), failing}, Verdict::Stub, "calls fail"},
        {"NoPeriod", {Refresh(100, 0)}, Verdict::Stub, "0.0 ms, which no display has"},
        {"APeriodTooShort", {Refresh(100, 1 * kMs)}, Verdict::Stub, "no display has"},
        {"APeriodTooLong", {Refresh(100, 100 * kMs)}, Verdict::Stub, "100.0 ms"},
        {"ACounterGoingBack", {Refresh(101), Refresh(100)}, Verdict::Stub, "goes back"},
        {"TimesThatStandStill", {Refresh(100), noTime}, Verdict::Stub, "do not follow"},
        {"TimesTwoPeriodsApartForOneRefresh",
         {Refresh(100), {true, 101, kT0 + 2 * k60Hz, k60Hz, kT0 + 2 * k60Hz + kMs}},
         Verdict::Stub,
         "do not follow"},
        {"TimesOfAnotherClock", {Refresh(100), otherClock}, Verdict::Stub, "not of the steady clock"},
    };
}

// A failure names the case, not its bytes.
void PrintTo(const JudgeCase& c, std::ostream* os)
{
    *os << c.name;
}

class JudgeReadings : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(JudgeReadings, TellsADisplayFromAStub)
{
    const JudgeCase& c = GetParam();
    const Judgement judgement = Judge(c.readings);
    EXPECT_EQ(judgement.verdict, c.verdict) << judgement.why;
    // An empty reason needs a comparison of its own, since find("") succeeds in any string and
    // would let an unexpected reason pass.
    if (c.why.empty()) {
        EXPECT_EQ(judgement.why, "");
    } else {
        EXPECT_NE(judgement.why.find(c.why), std::string::npos) << judgement.why;
    }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(PolledClock, JudgeReadings, ::testing::ValuesIn(JudgeCases()),
                         [](const ::testing::TestParamInfo<JudgeCase>& info) { return std::string(info.param.name); });

struct PlanCase {
    const char* name;
    // May lie before 100, for a refresh already gone by when the reading was made.
    std::uint64_t target;
    // After refresh 100's time.
    Nanoseconds now;
    // Whether the window system's wait for a picture can be relied on to block. If not, Plan has
    // to sleep past the refresh instead.
    bool pictureWaits;
    Step::Kind kind;
    // After refresh 100's time, for a sleep.
    Nanoseconds until;
};

std::vector<PlanCase> PlanCases()
{
    // The overdue cases show the sleep growing with the delay. At 2 ms late it is a quarter of a
    // period, about 4.2 ms; at four periods late 100 ms; at 2 s late 500 ms, a quarter of the
    // delay; at 60 s a quarter would be 15 s, but it is held to 1 s.
    return {
        {"TellsTheRefreshAskedFor", 100, kMs, true, Step::Tell, 0},
        {"TellsALaterOneForOneGoneBy", 97, kMs, true, Step::Tell, 0},
        {"SleepsTillJustAfterTheRefreshBefore", 110, kMs, true, Step::Sleep, 9 * k60Hz + kMs},
        {"WaitsOnTheWindowSystemForTheNext", 101, kMs, true, Step::WaitForPicture, 0},
        {"SleepsPastTheNextWhereItsWaitDoesNotWait", 101, kMs, false, Step::Sleep, k60Hz + kMs},
        {"SleepsWhenLessThanHalfARefreshIsLeft", 101, k60Hz * 6 / 10, true, Step::Sleep, k60Hz + kMs},
        {"LooksAgainSoonForARefreshCountedLate", 101, k60Hz + 2 * kMs, true, Step::Sleep,
         k60Hz + 2 * kMs + k60Hz / 4},
        {"LooksOnlyNowAndThenForOneLongOverdue", 101, 5 * k60Hz, true, Step::Sleep, 5 * k60Hz + 100 * kMs},
        {"LooksSeldomerTheLongerItIsOverdue", 101, k60Hz + 2000 * kMs, true, Step::Sleep, k60Hz + 2500 * kMs},
        {"LooksOnceASecondAtTheLeast", 101, k60Hz + 60'000 * kMs, true, Step::Sleep, k60Hz + 61'000 * kMs},
    };
}

// Must stay in the same namespace as PlanCase, where GoogleTest finds it by the argument's type.
void PrintTo(const PlanCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlanWaits : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanWaits, SleepsTillShortlyBeforeTheRefreshAskedFor)
{
    const PlanCase& c = GetParam();
    const Step step = Plan(Refresh(100), c.target, kT0 + c.now, c.pictureWaits);
    EXPECT_EQ(step.kind, c.kind);
    // The other steps carry no time to check; their 0 in the table only fills the field.
    if (c.kind == Step::Sleep) {
        EXPECT_EQ(step.until - kT0, c.until);
    }
}

INSTANTIATE_TEST_SUITE_P(PolledClock, PlanWaits, ::testing::ValuesIn(PlanCases()),
                         [](const ::testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

// Whenever the thread is to read again without a wait of the window
// system's, it sleeps first: it never spins, whatever the window system says.
TEST(PolledClock, NeverReadsAgainWithoutAWait)
{
    for (const bool pictureWaits : {true, false})
        for (const Nanoseconds period : {k144Hz, k60Hz, 2 * kMs})
            for (Nanoseconds now = kT0 - 2 * period; now < kT0 + 12 * period; now += kMs / 10) {
                // The target is one past the refresh read, so telling is wrong at each of these
                // times, from two periods before the reading's refresh to twelve after it.
                const Step step = Plan(Refresh(100, period), 101, now, pictureWaits);
                ASSERT_NE(step.kind, Step::Tell);
                if (step.kind == Step::Sleep) {
                    // Half a millisecond is a quarter of the shortest period tried, 2 ms, and so
                    // the shortest sleep for a refresh that is just late.
                    ASSERT_GE(step.until - now, kMs / 2) << "at " << now - kT0 << " ns, period " << period;
                } else {
                    ASSERT_TRUE(pictureWaits);
                }
            }
}

TEST(PolledClock, AWaitThatBroughtNoRefreshAtOnceIsAStub)
{
    // It takes both signs together: a wait of only 0.1 ms and the same refresh before and after.
    // The next two lines change one sign each.
    EXPECT_TRUE(WaitReturnedAtOnce(kMs / 10, Refresh(100), Refresh(100)));
    EXPECT_FALSE(WaitReturnedAtOnce(kMs / 10, Refresh(100), Refresh(101))) << "the refresh had come";
    EXPECT_FALSE(WaitReturnedAtOnce(10 * kMs, Refresh(100), Refresh(100))) << "it waited";
}

TEST(PolledClock, TicksInNanosecondsForYearsOfUptime)
{
    // At 10 MHz a tick is 100 ns, so the result is exact.
    EXPECT_EQ(TicksToNanoseconds(12'345'678'901, 10'000'000), 1'234'567'890'100);
    // An odd frequency, a year up: ticks × 10⁹ alone would overflow.
    constexpr std::int64_t kFrequency = 3'579'545;
    constexpr std::int64_t kYear = 365LL * 86'400;
    // The one tick beyond the full year is 279.36 ns, cut to 279, so a lost remainder would show.
    EXPECT_EQ(TicksToNanoseconds(kFrequency * kYear + 1, kFrequency), kYear * 1'000'000'000 + 279);
}

// The other clock is 42 µs behind the steady clock; the try whose readings
// of the steady clock are closest, and around the other's evenly, gives it.
TEST(PolledClock, MeasuresTheOffsetOfAnotherClockOnTheClosestTry)
{
    Nanoseconds now = kT0;
    // Per try: before the other's reading, after it, before the next try.
    const std::vector<Nanoseconds> gaps = {1'000, 9'000, 50, 300, 100, 50, 10, 10, 50, 0, 1'000, 50, 600, 200, 50};
    std::size_t call = 0;
    // Time moves only when a clock is read, by the next gap in the list; the list starts over if
    // more tries are made than it holds.
    auto advance = [&] { now += gaps[call++ % gaps.size()]; };
    // Returns the time before advancing, so each gap falls after its reading.
    auto steady = [&] {
        const Nanoseconds read = now;
        advance();
        return read;
    };
    auto other = [&] {
        const Nanoseconds read = now - 42'000;
        advance();
        return read;
    };
    // The third try, with gaps of 10 and 10, has the other clock read exactly midway and gives
    // 42,000. The first, with 1,000 and 9,000, would give 46,000 from its midpoint.
    EXPECT_EQ(MeasureOffset(steady, other), 42'000);
}

} // namespace
