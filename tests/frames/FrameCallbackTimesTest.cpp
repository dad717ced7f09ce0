#include "FrameCallbackTimes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace kadrix;

namespace {

constexpr Nanoseconds kMs = 1'000'000;
constexpr Nanoseconds k60Hz = 16'666'667;

// A compositor's clock, base apart from the steady one, read as the stamp
// of a refresh at the steady time.
std::uint32_t Stamp(Nanoseconds steady, Nanoseconds base)
{
    return std::uint32_t(std::uint64_t((steady + base) / kMs));
}

} // namespace

// Refreshes whose callbacks are read late now and then, on a compositor's
// clock of another base: each time told is the refresh's own or up to a
// millisecond or so after, never before it, however late the callback was
// read.
TEST(FrameCallbackTimes, RefreshTimesAreNeverEarlyAndLateByAMillisecondAtMost)
{
    for (const Nanoseconds base : {Nanoseconds(0), Nanoseconds(123'456'789'012), Nanoseconds(-5'000'000'000)}) {
        FrameCallbackTimes times;
        for (int i = 0; i < 600; ++i) {
            const Nanoseconds refresh = 10'000'000'000 + i * k60Hz;
            // Read 0.1 ms after, but every seventh 9 ms late.
            const Nanoseconds received = refresh + (i % 7 == 3 ? 9 * kMs : kMs / 10);
            const Nanoseconds told = times.Time(Stamp(refresh, base), received);
            EXPECT_GE(told, refresh) << "refresh " << i << ", base " << base;
            // Once the soonest read is among those seen; the least distance
            // grows by a few microseconds between them.
            if (i > 7) {
                EXPECT_LE(told, refresh + kMs + kMs / 5) << "refresh " << i << ", base " << base;
            }
        }
    }
}

// The compositor's milliseconds wrap after 49.7 days: the refreshes after
// the wrap are told as those before.
TEST(FrameCallbackTimes, TheStampsWrapWithoutAJump)
{
    FrameCallbackTimes times;
    const Nanoseconds base = (Nanoseconds(1) << 32) * kMs - 20 * k60Hz;
    for (int i = 0; i < 40; ++i) {
        const Nanoseconds refresh = 1'000'000'000 + i * k60Hz;
        const Nanoseconds told = times.Time(Stamp(refresh, base), refresh + kMs / 10);
        EXPECT_GE(told, refresh) << "refresh " << i;
        EXPECT_LE(told, refresh + kMs + kMs / 5) << "refresh " << i;
    }
}

struct PeriodCase {
    const char* name;
    Nanoseconds period;
    // Refreshes from one time to the next, and the lateness of each time.
    std::vector<int> steps;
    std::vector<Nanoseconds> late;
};

class FrameCallbackTimesPeriod : public ::testing::TestWithParam<PeriodCase> {};

// Times to the millisecond, one a refresh at most, some refreshes without
// one: the period comes out within a tenth of a millisecond.
TEST_P(FrameCallbackTimesPeriod, IsMeasuredFromRefreshesSomeMissing)
{
    const PeriodCase& c = GetParam();
    std::vector<Nanoseconds> times;
    Nanoseconds refresh = 5'000'000'000;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        refresh += c.steps[i] * c.period;
        times.push_back(refresh + c.late[i % c.late.size()]);
    }
    const auto period = FrameCallbackTimes::Period(times);
    ASSERT_TRUE(period.has_value());
    EXPECT_NEAR(double(*period), double(c.period), 1e5);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, FrameCallbackTimesPeriod,
    ::testing::Values(PeriodCase{"EveryRefresh60Hz", k60Hz, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, kMs, kMs / 2}},
                      PeriodCase{"SomeMissing60Hz", k60Hz, {1, 2, 1, 1, 3, 1, 1, 1, 2, 1, 1, 1}, {kMs / 3, 0, kMs}},
                      PeriodCase{"EveryRefresh144Hz", 6'944'444, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                                 {0, kMs / 4, kMs / 2}},
                      PeriodCase{"HeadlessSway", 16'250'000, {1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1}, {kMs / 5, kMs}}),
    [](const ::testing::TestParamInfo<PeriodCase>& info) { return info.param.name; });

// Too few refreshes, or times no display keeps, measure nothing.
TEST(FrameCallbackTimes, FewOrImpossibleTimesMeasureNoPeriod)
{
    EXPECT_FALSE(FrameCallbackTimes::Period({0, k60Hz, 2 * k60Hz}).has_value());
    std::vector<Nanoseconds> atOnce;
    for (int i = 0; i < 12; ++i)
        atOnce.push_back(i * kMs / 2);
    EXPECT_FALSE(FrameCallbackTimes::Period(atOnce).has_value());
}
