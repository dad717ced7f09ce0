#include "PresentedRefreshes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

using namespace kadrix;

namespace {

constexpr Nanoseconds kMs = 1'000'000;
constexpr Nanoseconds k60Hz = 16'666'667;

// A picture as the compositor tells of it, and the refresh it must be
// numbered.
struct Told {
    Nanoseconds time;
    Nanoseconds period;
    std::uint64_t count;
    std::uintptr_t display;
    std::uint64_t msc;
};

struct NumberingCase {
    const char* name;
    std::vector<Told> pictures;
};

std::string CaseName(const ::testing::TestParamInfo<NumberingCase>& info)
{
    return info.param.name;
}

void PrintTo(const NumberingCase& numbering, std::ostream* out)
{
    *out << numbering.name;
}

// Times of a 60 Hz display's refreshes, from 1 s on.
Nanoseconds At(double refreshes)
{
    return 1'000 * kMs + Nanoseconds(refreshes * double(k60Hz));
}

class PresentedRefreshesNumbering : public ::testing::TestWithParam<NumberingCase> {};

TEST_P(PresentedRefreshesNumbering, NumbersEachPictureByItsRefresh)
{
    PresentedRefreshes refreshes;
    int i = 0;
    for (const Told& told : GetParam().pictures) {
        EXPECT_EQ(refreshes.Presented({told.time, told.period, told.count, told.display}), told.msc)
            << "picture " << i;
        ++i;
    }
}

const NumberingCase kNumberingCases[] = {
    // A headless compositor counts nothing: the times and the period do,
    // through a millisecond of jitter either way.
    {"WithoutACountByTheTimes",
     {{At(0), k60Hz, 0, 0, 1},
      {At(1), k60Hz, 0, 0, 2},
      {At(3) - 2 * kMs, k60Hz, 0, 0, 4},
      {At(6) + 2 * kMs, k60Hz, 0, 0, 7},
      {At(7.45), k60Hz, 0, 0, 8}}},
    // A display's own count wins over times that jitter by most of a period.
    {"ByTheDisplaysCount",
     {{At(0), k60Hz, 5000, 1, 5000},
      {At(1.4), k60Hz, 5001, 1, 5001},
      {At(2.6), k60Hz, 5003, 1, 5003},
      {At(12), k60Hz, 5012, 1, 5012}}},
    // Two questions about one picture: one refresh.
    {"OnePictureToldTwice",
     {{At(0), k60Hz, 0, 0, 1}, {At(2), k60Hz, 0, 0, 3}, {At(2), k60Hz, 0, 0, 3}, {At(3), k60Hz, 0, 0, 4}}},
    // The window moved to another display, whose count is another: the
    // times go on counting, then that display's count.
    {"OnAnotherDisplayByTheTimes",
     {{At(0), k60Hz, 5000, 1, 5000},
      {At(2), k60Hz, 5002, 1, 5002},
      {At(4), k60Hz, 90, 2, 5004},
      {At(5), k60Hz, 91, 2, 5005}}},
    // A display that stops counting (or never did for some pictures).
    {"CountGoneByTheTimes",
     {{At(0), k60Hz, 70, 1, 70}, {At(1), k60Hz, 0, 1, 71}, {At(4), k60Hz, 0, 1, 74}}},
    // A compositor whose pictures come faster than the period it gives (a
    // headless one finishing frames on a timer of its own): a later picture
    // is always a later refresh.
    {"SoonerThanThePeriodTheNextRefresh",
     {{At(0), k60Hz, 0, 0, 1}, {At(0.3), k60Hz, 0, 0, 2}, {At(0.6), k60Hz, 0, 0, 3}}},
    // The period changes with the display's mode: from then on it counts.
    {"NewPeriodCountsFromItsPicture",
     {{At(0), k60Hz, 0, 0, 1},
      {At(1), 6'944'444, 0, 0, 2},
      {At(1) + 3 * 6'944'444, 6'944'444, 0, 0, 5}}},
    // A picture half a refresh or more off the refreshes foretold (a
    // compositor that started its refreshes again): numbered by the nearer,
    // and the refreshes foretold from it on.
    {"OffTheRefreshesCountsOnFromIt",
     {{At(0), k60Hz, 0, 0, 1},
      {At(1), k60Hz, 0, 0, 2},
      {At(5.6), k60Hz, 0, 0, 7},
      {At(6.6), k60Hz, 0, 0, 8},
      {At(8.6) + kMs, k60Hz, 0, 0, 10}}},
    // A display of variable rate gives no period: its count does, and the
    // time with the period measured from the count.
    {"VariableRateByTheCountThenItsMeanPeriod",
     {{At(0), 0, 300, 1, 300},
      {At(4), 0, 304, 1, 304},
      {At(6), 0, 0, 1, 306}}},
};

INSTANTIATE_TEST_SUITE_P(Pictures, PresentedRefreshesNumbering, ::testing::ValuesIn(kNumberingCases), CaseName);

// A compositor with no display behind it, or one that times its pictures in
// software: the pictures come every 17.2 ms, not the 16.67 ms it gives, and
// each strays by up to 2.5 ms. Foretold refreshes must keep to one even
// pace all the same, or whoever follows them takes each jump for a new
// period.
TEST(PresentedRefreshes, StrayingTimesForetellAnEvenPace)
{
    constexpr Nanoseconds kPace = 17'200'000;
    // The same stray sequence every run, up to ±2.5 ms.
    const Nanoseconds strays[] = {2'500'000, -1'000'000, 300'000, -2'500'000, 1'800'000, -600'000, 0, 1'200'000};
    PresentedRefreshes refreshes;
    std::vector<Nanoseconds> foretold;
    for (int i = 0; i < 48; ++i) {
        const Nanoseconds time = 1'000 * kMs + i * kPace + strays[i % 8];
        ASSERT_EQ(refreshes.Presented({time, k60Hz, 0, 0}), std::uint64_t(i + 1)) << "picture " << i;
        foretold.push_back(refreshes.TimeOf(std::uint64_t(i + 2)));
    }
    EXPECT_NEAR(double(refreshes.Period()), double(kPace), 0.1 * double(kMs));
    // Once measured, each picture moves the next refresh foretold by a
    // tenth of a refresh and a little more at most, where the schedule
    // reads a seventh as another period.
    for (std::size_t i = 16; i + 1 < foretold.size(); ++i) {
        const Nanoseconds step = foretold[i + 1] - foretold[i];
        EXPECT_NEAR(double(step), double(kPace), 0.12 * double(kPace)) << "after picture " << i + 1;
    }
    EXPECT_NEAR(double(foretold.back()), double(1'000 * kMs + 48 * kPace), double(kMs));
}

// Measured, the period outlives a move of the refreshes: the compositor's
// pictures come at their own pace, 19.2 ms, not the 16.67 ms it gives, and
// after a pause on refreshes a third of one later than foretold.
TEST(PresentedRefreshes, MovedRefreshesKeepThePeriodMeasured)
{
    constexpr Nanoseconds kPace = 19'200'000;
    PresentedRefreshes refreshes;
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(refreshes.Presented({1'000 * kMs + i * kPace, k60Hz, 0, 0}), std::uint64_t(i + 1));
    // A third of a refresh late, after a pause of 20.
    const Nanoseconds back = 1'000 * kMs + 31 * kPace + kPace / 3;
    ASSERT_EQ(refreshes.Presented({back, k60Hz, 0, 0}), 32u);
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(refreshes.Presented({back + i * kPace, k60Hz, 0, 0}), std::uint64_t(32 + i)) << "picture " << i;
    EXPECT_NEAR(double(refreshes.TimeOf(40)), double(back + 8 * kPace), 0.1 * double(kPace))
        << "the refreshes foretold have followed";
    EXPECT_NEAR(double(refreshes.Period()), double(kPace), 0.01 * double(kPace));
}

// A compositor late with a picture now and then has not moved the
// refreshes: those foretold move a tenth of a refresh at most, and come
// back.
TEST(PresentedRefreshes, LatePicturesBarelyMoveTheRefreshesForetold)
{
    PresentedRefreshes refreshes;
    for (int i = 0; i < 12; ++i)
        refreshes.Presented({At(i), k60Hz, 0, 0});
    const Nanoseconds foretold = refreshes.TimeOf(30);
    EXPECT_EQ(refreshes.Presented({At(12.45), k60Hz, 0, 0}), 13u) << "late, but nearer its own refresh";
    EXPECT_LE(std::abs(refreshes.TimeOf(30) - foretold), k60Hz / 10 + 1);
    EXPECT_EQ(refreshes.Presented({At(14.7), k60Hz, 0, 0}), 16u) << "late by more than half a refresh: the next";
    EXPECT_LE(std::abs(refreshes.TimeOf(30) - foretold), k60Hz / 10 + 1);
    for (int i = 17; i <= 29; ++i)
        EXPECT_EQ(refreshes.Presented({At(i - 1), k60Hz, 0, 0}), std::uint64_t(i));
    EXPECT_NEAR(double(refreshes.TimeOf(30)), double(foretold), 0.1 * double(kMs)) << "and come back";
}

// The display switched to another mode, of 144 Hz: the period given counts
// from then on, not the one measured before.
TEST(PresentedRefreshes, NewModeCountsOnItsPeriod)
{
    constexpr Nanoseconds k144Hz = 6'944'444;
    PresentedRefreshes refreshes;
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(refreshes.Presented({At(i), k60Hz, 0, 0}), std::uint64_t(i + 1));
    const Nanoseconds switched = At(12);
    ASSERT_EQ(refreshes.Presented({switched, k144Hz, 0, 0}), 13u);
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(refreshes.Presented({switched + i * k144Hz, k144Hz, 0, 0}), std::uint64_t(13 + i)) << "picture " << i;
    EXPECT_EQ(refreshes.Period(), k144Hz);
}

TEST(PresentedRefreshes, ForetellsNothingBeforeAPictureWithAPeriod)
{
    PresentedRefreshes refreshes;
    EXPECT_FALSE(refreshes.Foretells());
    refreshes.Presented({At(0), 0, 0, 0});
    EXPECT_FALSE(refreshes.Foretells()) << "no period, no foretelling";
    refreshes.Presented({At(1), k60Hz, 0, 0});
    EXPECT_TRUE(refreshes.Foretells());
}

TEST(PresentedRefreshes, ForetellsFromTheLastPicture)
{
    PresentedRefreshes refreshes;
    refreshes.Presented({At(0), k60Hz, 0, 0});
    const std::uint64_t msc = refreshes.Presented({At(10), k60Hz, 0, 0});
    ASSERT_EQ(msc, 11u);
    EXPECT_EQ(refreshes.TimeOf(11), At(10));
    EXPECT_EQ(refreshes.TimeOf(14), At(10) + 3 * k60Hz);
    EXPECT_EQ(refreshes.Latest(At(10) - kMs), 11u) << "before the last picture: the last picture's refresh";
    EXPECT_EQ(refreshes.Latest(At(10) + 3 * k60Hz - 1), 13u);
    EXPECT_EQ(refreshes.Latest(At(10) + 3 * k60Hz), 14u) << "a refresh has come at its time";
    EXPECT_EQ(refreshes.Latest(refreshes.TimeOf(500)), 500u) << "the latest refresh of a time foretold is its own";
}

} // namespace
