#include "FrameSchedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace kadrix;

namespace {

constexpr Nanoseconds kMs = 1'000'000;

// A refresh rate as a fraction, so that the expected refreshes are worked out
// exactly: 59.94 Hz is 60000/1001.
struct Rate {
    std::int64_t num;
    std::int64_t den;
    const char* name;
};

constexpr Rate k50{50, 1, "50Hz"};
constexpr Rate k5994{60000, 1001, "59_94Hz"};
constexpr Rate k60{60, 1, "60Hz"};
constexpr Rate k75{75, 1, "75Hz"};
constexpr Rate k144{144, 1, "144Hz"};

// What a line did: the time it was drawn and the refresh it went up on.
struct Drawn {
    Nanoseconds at;
    FrameSchedule::Line line;
    // Complete so late that the next line waits a refresh more.
    bool late = false;
    // The refresh its picture goes up on where the window system takes it
    // ahead, each for its refresh.
    std::uint64_t taken = 0;
};

// A display and its window system's refresh clock, driving a schedule as the
// window does: it waits for the refresh the schedule asks to be told of, or
// its deadline, whichever comes first. The refresh clock may stop for a
// while, and the program may be told of each refresh late.
class Display {
public:
    explicit Display(Rate rate) : rate_(rate) {}

    Nanoseconds TimeOf(std::uint64_t msc) const
    {
        // Rounded to the nanosecond, as a clock's times are.
        return Nanoseconds(msc) * 1'000'000'000 * rate_.den / rate_.num;
    }
    double Period() const { return 1e9 * double(rate_.den) / double(rate_.num); }
    // The first refresh after time.
    std::uint64_t After(Nanoseconds time) const
    {
        std::uint64_t msc = std::uint64_t(time / Period());
        while (TimeOf(msc) <= time)
            ++msc;
        return msc;
    }

    // Runs the schedule until time until; returns every line drawn. A
    // refresh asked for that has come already is told of at once: the
    // window system then tells of its latest refresh.
    std::vector<Drawn> Run(FrameSchedule& schedule, Nanoseconds until)
    {
        std::vector<Drawn> drawn;
        int stuck = 0;
        for (Nanoseconds before = -1;;) {
            stuck = now_ == before ? stuck + 1 : 0;
            before = now_;
            if (stuck > 1000) {
                ADD_FAILURE() << "the schedule asks to be woken again and again at " << now_;
                return drawn;
            }
            const FrameSchedule::Wait wait = schedule.Next();
            Ask(wait);
            std::optional<std::uint64_t> refresh;
            Nanoseconds told = INT64_MAX;
            Nanoseconds timeTold = 0;
            if (wait.refresh) {
                refresh = *wait.refresh;
                if (Stopped(TimeOf(*refresh)) || Stopped(now_))
                    refresh = std::max(*refresh, After(stopTo_ - 1));
                // Where the question reaches the display late, the display
                // answers it then.
                const Nanoseconds arrival = askedAt_ + questionDelay_;
                const std::uint64_t counted = After(arrival + ComesEarly()) - 1;
                if (TimeOf(*refresh) <= now_) {
                    refresh = After(now_) - 1;
                    told = std::max(now_, Said(*refresh));
                    timeTold = stampedWhenAsked_ ? told : Said(*refresh);
                } else if (halfEarly_ && *refresh <= counted) {
                    refresh = counted;
                    told = std::max(now_, arrival);
                    timeTold = arrival;
                } else {
                    told = Said(*refresh) + latency_;
                    timeTold = Said(*refresh);
                }
            }
            const Nanoseconds deadline = wait.deadline ? std::max(*wait.deadline, now_) : INT64_MAX;
            Nanoseconds next = std::min(told, deadline);
            if (next > until) {
                now_ = until;
                return drawn;
            }
            bool refreshFirst = told <= deadline;
            if (next >= busyFrom_ && next < busyTo_) {
                // Whatever came meanwhile is handled when the thread is free,
                // the clock's latest refresh first.
                next = busyTo_;
                if (refresh) {
                    refresh = After(busyTo_) - 1;
                    timeTold = Said(*refresh);
                    refreshFirst = true;
                }
            }
            now_ = next;
            std::optional<FrameSchedule::Line> line;
            if (refreshFirst && oddOneAfter_ && timeTold >= *oddOneAfter_) {
                timeTold += oddBy_;
                now_ += oddBy_;
                oddOneAfter_.reset();
            }
            if (refreshFirst) {
                line = schedule.Refreshed(*refresh, timeTold, now_, askedAt_);
                askedFor_.reset();
            } else
                line = schedule.Woken(now_);
            if (line) {
                drawn.push_back({now_, *line});
                // The window asks for the next refresh before it draws.
                Ask(schedule.Next());
                if (drawing_ > 0) {
                    now_ += drawing_;
                    drawn.back().late = schedule.LateAt(now_);
                    schedule.Finished(now_);
                }
                // A picture taken ahead goes up on its refresh, or on the
                // one after the display's count when it came too late.
                if (line->up)
                    drawn.back().taken = std::max(*line->up, After(now_ + ComesEarly()));
            }
        }
    }

    // Tells of the refreshes once each up to msc: the window has been up
    // for a while before playback starts.
    void Warm(FrameSchedule& schedule, std::uint64_t msc, Nanoseconds late = 0)
    {
        for (std::uint64_t m = msc - 3; m <= msc; ++m)
            schedule.Refreshed(m, Said(m) + late, Said(m) + late);
        now_ = TimeOf(msc) + late;
    }

    Nanoseconds Now() const { return now_; }
    void SetNow(Nanoseconds now) { now_ = now; }
    // No refresh is told of in [from, to).
    void StopRefreshes(Nanoseconds from, Nanoseconds to)
    {
        stopFrom_ = from;
        stopTo_ = to;
    }
    // Every refresh is told of this much after it.
    void SetLatency(Nanoseconds latency) { latency_ = latency; }
    // The time the clock gives each refresh is late by up to jitter, as a
    // window system's that times refreshes with a timer of its own.
    void SetJitter(Nanoseconds jitter) { jitter_ = jitter; }
    Nanoseconds Said(std::uint64_t msc) const
    {
        if (jitter_ == 0)
            return TimeOf(msc);
        return TimeOf(msc) + Nanoseconds(Mix(msc) % std::uint64_t(jitter_));
    }
    // splitmix64: lateness that looks random and is the same each run.
    static std::uint64_t Mix(std::uint64_t n)
    {
        std::uint64_t z = n + 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A refresh asked for when it has come already is told with the time it
    // was asked, not its own, as an X server with no display does.
    void StampWhenAsked() { stampedWhenAsked_ = true; }
    // And such a server counts a refresh as come half a period before its
    // time, when its timer tells of it: asked for in between, it is told at
    // once, with a time up to half a period early.
    void CountHalfAPeriodEarly()
    {
        stampedWhenAsked_ = true;
        halfEarly_ = true;
    }
    // The first refresh told after time after is told by later than the
    // others, just this once.
    void OddOneLate(Nanoseconds after, Nanoseconds by)
    {
        oddOneAfter_ = after;
        oddBy_ = by;
    }
    // Every every-th question reaches the display 4 to 18 ms after it was
    // asked, as a question to a busy X server does.
    void DelayQuestions(int every) { delayEvery_ = every; }
    // Drawing a line takes this long; Drawn::at stays when it began.
    void SetDrawing(Nanoseconds drawing) { drawing_ = drawing; }
    Nanoseconds Drawing() const { return drawing_; }
    // The program does nothing in [from, to).
    void Busy(Nanoseconds from, Nanoseconds to)
    {
        busyFrom_ = from;
        busyTo_ = to;
    }

private:
    bool Stopped(Nanoseconds time) const { return time >= stopFrom_ && time < stopTo_; }
    // One question at a time, as the window asks: the same refresh asked
    // for again is the same question.
    void Ask(const FrameSchedule::Wait& wait)
    {
        if (wait.refresh != askedFor_) {
            askedFor_ = wait.refresh;
            askedAt_ = now_;
            ++questions_;
            questionDelay_ = delayEvery_ && questions_ % delayEvery_ == 0
                                 ? 4 * kMs + Nanoseconds(Mix(questions_) % std::uint64_t(14 * kMs))
                                 : 0;
        }
    }
    Nanoseconds ComesEarly() const { return halfEarly_ ? Nanoseconds(Period() / 2) : 0; }

    Rate rate_;
    Nanoseconds now_ = 0;
    Nanoseconds latency_ = 50'000;
    Nanoseconds jitter_ = 0;
    Nanoseconds drawing_ = 0;
    bool stampedWhenAsked_ = false;
    bool halfEarly_ = false;
    std::optional<std::uint64_t> askedFor_;
    Nanoseconds askedAt_ = 0;
    int delayEvery_ = 0;
    std::uint64_t questions_ = 0;
    Nanoseconds questionDelay_ = 0;
    std::optional<Nanoseconds> oddOneAfter_;
    Nanoseconds oddBy_ = 0;
    Nanoseconds stopFrom_ = INT64_MAX;
    Nanoseconds stopTo_ = INT64_MAX;
    Nanoseconds busyFrom_ = INT64_MAX;
    Nanoseconds busyTo_ = INT64_MAX;
};

// The refreshes lines 1 to count of a run go up on, the run starting at
// time start and the line before it on refresh before: line k goes up for the
// first refresh at or after start + k × pace, and never on the same refresh
// as the line before. Worked out in whole numbers, so exactly.
std::vector<std::uint64_t> Expected(Rate rate, std::uint32_t paceMs, Nanoseconds start, std::uint64_t before,
                                    std::size_t count)
{
    std::vector<std::uint64_t> refreshes;
    std::uint64_t previous = before;
    for (std::int64_t k = 1; refreshes.size() < count; ++k) {
        const std::int64_t scaled = (start + k * paceMs * kMs) * rate.num;
        const std::int64_t per = 1'000'000'000 * rate.den;
        const auto n = std::uint64_t((scaled + per - 1) / per);
        previous = std::max(n, previous + 1);
        refreshes.push_back(previous);
    }
    return refreshes;
}

std::vector<std::uint64_t> UpOn(const std::vector<Drawn>& drawn)
{
    std::vector<std::uint64_t> up;
    for (const Drawn& d : drawn)
        up.push_back(d.line.up.value_or(0));
    return up;
}

struct ScheduleCase {
    std::uint32_t paceMs;
    Rate rate;
};

void PrintTo(const ScheduleCase& c, std::ostream* out)
{
    *out << c.paceMs << " ms at " << c.rate.name;
}

class FrameScheduleOnRefreshes : public ::testing::TestWithParam<ScheduleCase> {};

// A run, then a pause and a resume on a refresh, then a pace change a third
// of a refresh before a line goes up: each starts a new grid, and every line goes
// up where the rule puts it, drawn after the refresh before its own and so in
// time for it.
TEST_P(FrameScheduleOnRefreshes, EveryLineGoesUpOnItsRefresh)
{
    const auto [paceMs, rate] = GetParam();
    Display display(rate);
    FrameSchedule schedule;
    display.Warm(schedule, 600);
    Nanoseconds start = display.Now();
    std::uint64_t before = 600;

    const std::uint32_t paces[] = {paceMs, paceMs, paceMs + 10};
    for (int run = 0; run < 3; ++run) {
        const std::uint32_t pace = paces[run];
        schedule.Start(start, pace);
        const std::size_t lines = std::min<std::size_t>(60, 12'000 / pace + 2);
        const auto expected = Expected(rate, pace, start, before, lines);
        const Nanoseconds third = Nanoseconds(display.Period() / 3);
        const std::vector<Drawn> drawn = display.Run(schedule, display.TimeOf(expected.back()) - third);
        ASSERT_EQ(UpOn(drawn), expected) << "run " << run;
        for (const Drawn& d : drawn) {
            EXPECT_FALSE(d.line.missed);
            EXPECT_EQ(d.line.refresh, d.line.up);
            EXPECT_LT(d.at, display.TimeOf(*d.line.up)) << "drawn in time for its refresh";
            EXPECT_GE(d.at, display.TimeOf(*d.line.up - 1)) << "drawn after the refresh before";
        }
        before = expected.back();
        if (run == 0) {
            schedule.Stop();
            display.SetNow(display.TimeOf(before + 40));
        }
        start = display.Now();
    }
}

class FrameScheduleOverTime : public ::testing::TestWithParam<ScheduleCase> {};

// At a pace of one refresh or more the average pace is the one set: after
// a thousand lines, the lines have taken their pace to within one refresh.
TEST_P(FrameScheduleOverTime, DoesNotDrift)
{
    const auto [paceMs, rate] = GetParam();
    Display display(rate);
    FrameSchedule schedule;
    display.Warm(schedule, 100);
    const Nanoseconds start = display.Now() + 3 * kMs; // between two refreshes
    display.SetNow(start);
    schedule.Start(start, paceMs);
    const std::size_t lines = 1000;
    const std::vector<Drawn> drawn = display.Run(schedule, start + Nanoseconds(lines) * paceMs * kMs);
    ASSERT_GE(drawn.size(), lines);
    const Drawn& last = drawn[lines - 1];
    const Nanoseconds due = start + Nanoseconds(lines) * paceMs * kMs;
    EXPECT_LT(std::abs(display.TimeOf(*last.line.up) - due), Nanoseconds(display.Period()));
}

std::string CaseName(const ::testing::TestParamInfo<ScheduleCase>& info)
{
    return std::to_string(info.param.paceMs) + "ms_at_" + info.param.rate.name;
}

std::vector<ScheduleCase> AllCases(bool oneRefreshOrMore)
{
    std::vector<ScheduleCase> cases;
    for (std::uint32_t pace : {10u, 20u, 40u, 50u, 100u, 1000u})
        for (Rate rate : {k50, k5994, k60, k75, k144})
            if (!oneRefreshOrMore || pace * rate.num >= 1000 * rate.den)
                cases.push_back({pace, rate});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Paces, FrameScheduleOnRefreshes, ::testing::ValuesIn(AllCases(false)), CaseName);
INSTANTIATE_TEST_SUITE_P(Paces, FrameScheduleOverTime, ::testing::ValuesIn(AllCases(true)), CaseName);

// How many refreshes each line stood for, from the refreshes they went up on.
std::vector<std::uint64_t> Stood(const std::vector<std::uint64_t>& up)
{
    std::vector<std::uint64_t> stood;
    for (std::size_t i = 1; i < up.size(); ++i)
        stood.push_back(up[i] - up[i - 1]);
    return stood;
}

TEST(FrameSchedule, PaceBelowOneRefreshShowsOneLinePerRefresh)
{
    Display display(k60);
    FrameSchedule schedule;
    display.Warm(schedule, 10);
    schedule.Start(display.Now(), 10);
    const std::vector<Drawn> drawn = display.Run(schedule, display.Now() + 1000 * kMs);
    EXPECT_GE(drawn.size(), 59u);
    for (std::uint64_t stood : Stood(UpOn(drawn)))
        ASSERT_EQ(stood, 1u);
}

TEST(FrameSchedule, PaceOfWholeRefreshesGivesEveryLineTheSameTime)
{
    Display display(k60);
    FrameSchedule schedule;
    display.Warm(schedule, 10);
    const Nanoseconds start = display.Now() + 5 * kMs;
    display.SetNow(start);
    schedule.Start(start, 50);
    for (std::uint64_t stood : Stood(UpOn(display.Run(schedule, start + 5000 * kMs))))
        ASSERT_EQ(stood, 3u);
}

// Before any refresh has been told of, the first lines follow the time grid;
// the refreshes take over as soon as two in a row have come.
TEST(FrameSchedule, ColdStartFollowsTheRefreshesOnceTheyCome)
{
    Display display(k60);
    FrameSchedule schedule;
    const Nanoseconds start = display.TimeOf(30) + 2 * kMs;
    display.SetNow(start);
    schedule.Start(start, 10);
    const std::vector<Drawn> drawn = display.Run(schedule, start + 500 * kMs);
    ASSERT_GE(drawn.size(), 28u);
    EXPECT_FALSE(drawn.front().line.up) << "the first line came on the timer";
    EXPECT_TRUE(schedule.FollowsRefreshes());
    EXPECT_NEAR(double(schedule.Period()), display.Period(), 1000);
    // The lines after stand one refresh each, the first of them not on the
    // refresh of the line the timer drew.
    std::optional<Nanoseconds> timerLine;
    for (const Drawn& d : drawn) {
        if (!d.line.up) {
            timerLine = d.at;
            continue;
        }
        if (timerLine) {
            EXPECT_GT(*d.line.up, display.After(*timerLine));
            timerLine.reset();
        }
    }
    for (std::uint64_t stood : Stood(UpOn({drawn.begin() + 3, drawn.end()})))
        ASSERT_EQ(stood, 1u);
}

// A clock that is there but has not been measured yet: the first line
// waits for it, a refresh or two, rather than go up by the timer with the
// next one on the same refresh.
TEST(FrameSchedule, FirstLinesWaitForAClockNotMeasuredYet)
{
    for (const std::uint32_t pace : {10u, 20u}) {
        Display display(k60);
        FrameSchedule schedule;
        const Nanoseconds start = display.TimeOf(30) + 2 * kMs;
        display.SetNow(start);
        schedule.ExpectClock(start);
        schedule.Start(start, pace);
        const std::vector<Drawn> drawn = display.Run(schedule, start + 500 * kMs);
        ASSERT_GE(drawn.size(), 20u);
        EXPECT_LT(drawn.front().at, start + 60 * kMs) << pace << " ms";
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_TRUE(drawn[i].line.up.has_value()) << pace << " ms, line " << i << " came on the timer";
            if (i > 0) {
                EXPECT_GT(*drawn[i].line.up, *drawn[i - 1].line.up) << pace << " ms, line " << i;
            }
        }
    }
}

// A clock is measured while nothing plays, once: a few refreshes asked for
// one after the other, then nothing more.
TEST(FrameSchedule, ClockIsMeasuredOnceBeforePlaying)
{
    Display display(k60);
    FrameSchedule schedule;
    display.SetNow(display.TimeOf(10) + kMs);
    schedule.ExpectClock(display.Now());
    int asked = 0;
    while (const auto refresh = schedule.Next().refresh) {
        ASSERT_LT(++asked, 100) << "asks on and on";
        const std::uint64_t msc = std::max(*refresh, display.After(display.Now()));
        display.SetNow(display.TimeOf(msc));
        EXPECT_FALSE(schedule.Refreshed(msc, display.TimeOf(msc), display.Now()));
    }
    EXPECT_LE(asked, 10);
    EXPECT_TRUE(schedule.FollowsRefreshes());
    EXPECT_NEAR(double(schedule.Period()), display.Period(), 1000);
    EXPECT_FALSE(schedule.Next().deadline);
}

// Refreshes stop (the window minimised, the screen blanked): after a short
// wait the time grid takes over, so playback goes on at its pace; when they
// come again they lead again, without a burst of lines.
TEST(FrameSchedule, GoesOnWhenRefreshesStopAndTakesThemBackWithoutABurst)
{
    Display display(k60);
    FrameSchedule schedule;
    display.Warm(schedule, 10);
    const Nanoseconds start = display.Now();
    const Nanoseconds stop = start + 1000 * kMs;
    const Nanoseconds back = start + 3000 * kMs;
    display.StopRefreshes(stop, back);
    schedule.Start(start, 40);
    const std::vector<Drawn> drawn = display.Run(schedule, start + 5000 * kMs);

    EXPECT_NEAR(double(drawn.size()), 5000.0 / 40, 2) << "the pace held throughout";
    std::uint64_t previousUp = 0;
    int byTimer = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        // A line the timer drew is up from the first refresh after it.
        const std::uint64_t up = drawn[i].line.up ? *drawn[i].line.up : display.After(drawn[i].at);
        EXPECT_GT(up, previousUp) << "line " << i << " shares a refresh with the line before";
        previousUp = up;
        if (!drawn[i].line.up) {
            ++byTimer;
            EXPECT_GE(drawn[i].at, stop);
            EXPECT_LT(drawn[i].at, back + 100 * kMs);
        }
        // No burst: never more lines in a fifth of a second than the pace gives.
        std::size_t within = 0;
        for (std::size_t j = i; j < drawn.size() && drawn[j].at < drawn[i].at + 200 * kMs; ++j)
            ++within;
        EXPECT_LE(within, 200u / 40 + 1) << "a burst from line " << i;
    }
    EXPECT_GE(byTimer, 45) << "the timer drew the lines while refreshes were gone";
    EXPECT_TRUE(schedule.FollowsRefreshes()) << "the refreshes lead again";
    EXPECT_TRUE(drawn.back().line.up);
}

// At a pace below one refresh, the first line after the refreshes come back
// does not go up on the refresh of the last line the timer drew.
TEST(FrameSchedule, RefreshesComingBackLeaveTheTimersLastLineItsRefresh)
{
    for (const Nanoseconds back : {1700 * kMs, 1703 * kMs, 1709 * kMs, 1712 * kMs, 1715 * kMs}) {
        Display display(k60);
        FrameSchedule schedule;
        display.Warm(schedule, 10);
        const Nanoseconds start = display.Now();
        display.StopRefreshes(start + 1000 * kMs, start + back);
        // Told of a little late, so that the timer may draw a line after the
        // first refresh back has come.
        display.SetLatency(6 * kMs);
        schedule.Start(start, 10);
        const std::vector<Drawn> drawn = display.Run(schedule, start + 2500 * kMs);
        // From the last line the timer drew on; those before it went by
        // unseen.
        std::size_t i = drawn.size();
        while (i > 0 && drawn[i - 1].line.up)
            --i;
        ASSERT_GT(i, 0u);
        ASSERT_LT(i, drawn.size());
        // The timer's line may be given a second refresh where it was
        // drawn too near the end of one to be sure of it.
        const std::uint64_t timerLine = display.After(drawn[i - 1].at);
        EXPECT_GT(*drawn[i].line.up, timerLine) << "back after " << back / kMs << " ms";
        EXPECT_LE(*drawn[i].line.up, timerLine + 2) << "back after " << back / kMs << " ms";
        for (++i; i < drawn.size(); ++i)
            EXPECT_EQ(*drawn[i].line.up, *drawn[i - 1].line.up + 1) << "back after " << back / kMs << " ms";
    }
}

// Without a refresh clock, lines missed while the program was busy come as
// one, as the timer's ticks do.
TEST(FrameSchedule, WithoutAClockABusySpellCostsLinesNotABurst)
{
    FrameSchedule schedule;
    schedule.Start(0, 40);
    std::vector<Nanoseconds> drawnAt;
    Nanoseconds now = 0;
    while (now < 1000 * kMs) {
        now = std::max(*schedule.Next().deadline, now);
        if (now > 200 * kMs && now < 500 * kMs)
            now = 500 * kMs; // busy
        if (schedule.Woken(now))
            drawnAt.push_back(now);
    }
    const std::vector<Nanoseconds> expected{40 * kMs,  80 * kMs,  120 * kMs, 160 * kMs, 200 * kMs,
                                            500 * kMs, 540 * kMs, 580 * kMs, 620 * kMs, 660 * kMs,
                                            700 * kMs, 740 * kMs, 780 * kMs, 820 * kMs, 860 * kMs,
                                            900 * kMs, 940 * kMs, 980 * kMs, 1020 * kMs};
    EXPECT_EQ(drawnAt, expected);
}

// A clock that answers at once with one refresh after the other (a window
// system that only pretends to have one) never leads: the time grid does.
TEST(FrameSchedule, ClockWithoutADisplayBehindItNeverLeads)
{
    FrameSchedule schedule;
    schedule.Start(0, 40);
    std::vector<Nanoseconds> drawnAt;
    Nanoseconds now = 0;
    std::uint64_t msc = 1;
    while (now < 2000 * kMs) {
        const FrameSchedule::Wait wait = schedule.Next();
        ASSERT_TRUE(wait.deadline);
        // Each refresh asked for is told 0.1 ms later, until the deadline.
        while (wait.refresh && now + 100'000 < *wait.deadline) {
            now += 100'000;
            ASSERT_FALSE(schedule.Refreshed(msc++, now, now));
        }
        now = *wait.deadline;
        if (schedule.Woken(now))
            drawnAt.push_back(now);
    }
    EXPECT_FALSE(schedule.FollowsRefreshes());
    ASSERT_EQ(drawnAt.size(), 50u);
    for (std::size_t i = 0; i < drawnAt.size(); ++i)
        EXPECT_EQ(drawnAt[i], Nanoseconds(i + 1) * 40 * kMs);
}

// A window off every screen may be told of a refresh only once a second:
// such a clock is no display's, and the time grid leads.
TEST(FrameSchedule, SlowClockOfAHiddenWindowDoesNotLead)
{
    FrameSchedule schedule;
    schedule.Start(0, 100);
    std::vector<Nanoseconds> drawnAt;
    Nanoseconds now = 0;
    std::uint64_t msc = 1;
    Nanoseconds nextRefresh = 1500 * kMs;
    while (now < 5000 * kMs) {
        const FrameSchedule::Wait wait = schedule.Next();
        if (wait.refresh && nextRefresh <= *wait.deadline) {
            now = nextRefresh;
            if (schedule.Refreshed(msc++, now, now))
                drawnAt.push_back(now);
            nextRefresh += 1000 * kMs;
        } else {
            now = *wait.deadline;
            if (schedule.Woken(now))
                drawnAt.push_back(now);
        }
    }
    EXPECT_FALSE(schedule.FollowsRefreshes());
    ASSERT_EQ(drawnAt.size(), 50u);
    for (std::size_t i = 0; i < drawnAt.size(); ++i)
        EXPECT_EQ(drawnAt[i], Nanoseconds(i + 1) * 100 * kMs);
}

// A busy machine tells of the refreshes late: lines that miss their refresh
// say so, no two lines share a refresh, and the lines fall behind the grid
// rather than catching up in a burst.
TEST(FrameSchedule, LateRefreshesMissWithoutABurst)
{
    for (const Nanoseconds latency : {25 * kMs, 45 * kMs}) {
        SCOPED_TRACE(std::to_string(latency / kMs) + " ms late");
        Display display(k60);
        FrameSchedule schedule;
        display.Warm(schedule, 10);
        schedule.Start(display.Now(), 20);
        display.Run(schedule, display.Now() + 200 * kMs);
        display.SetLatency(latency);
        const Nanoseconds from = display.Now();
        const std::vector<Drawn> drawn = display.Run(schedule, from + 1000 * kMs);
        ASSERT_FALSE(drawn.empty());
        int missed = 0;
        std::uint64_t previousUp = 0;
        for (const Drawn& d : drawn) {
            missed += d.line.missed ? 1 : 0;
            const std::uint64_t up = d.line.up ? *d.line.up : display.After(d.at);
            EXPECT_GT(up, previousUp) << "two lines on one refresh";
            previousUp = up;
        }
        EXPECT_GT(missed, 0);
        EXPECT_LE(drawn.size(), 1000u / 20 + 1) << "no more lines than the pace gives";
    }
}

// The program was busy for half a second: the line due then comes late, and
// the lines after it keep their pace from there instead of catching up one
// per refresh.
TEST(FrameSchedule, AfterABusySpellTheGridMovesOnWithoutABurst)
{
    Display display(k60);
    FrameSchedule schedule;
    display.Warm(schedule, 10);
    const Nanoseconds start = display.Now();
    display.Busy(start + 300 * kMs, start + 800 * kMs);
    schedule.Start(start, 50);
    const std::vector<Drawn> drawn = display.Run(schedule, start + 2000 * kMs);
    std::vector<Drawn> after;
    for (const Drawn& d : drawn)
        if (d.at >= start + 800 * kMs)
            after.push_back(d);
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after.front().at, start + 800 * kMs);
    EXPECT_TRUE(after.front().line.missed) << "the line due while busy missed its refresh";
    // 50 ms at 60 Hz: three refreshes a line.
    for (std::uint64_t stood : Stood(UpOn(after)))
        EXPECT_EQ(stood, 3u);
    EXPECT_NEAR(double(after.size()), 1200.0 / 50, 1);
}

// A refresh told so late that the next one has come already: the line
// drawn then goes up a refresh later than the one told of suggests, the
// schedule knows it, and the line after it does not go up together with it,
// where it would never be seen.
TEST(FrameSchedule, RefreshToldAfterTheNextOneCameCountsThatOne)
{
    for (const Rate rate : {k60, k144})
    for (const Nanoseconds jitter : {Nanoseconds(0), 3 * kMs})
    for (const std::uint32_t pace : {10u, 20u, 40u}) {
        SCOPED_TRACE(std::string(rate.name) + ", told up to " + std::to_string(jitter / kMs) + " ms late");
        Display display(rate);
        FrameSchedule schedule;
        display.SetJitter(jitter);
        display.Warm(schedule, 10);
        // Sure to be told late, after refreshes told right on time.
        display.Run(schedule, display.Now() + 300 * kMs);
        schedule.Start(display.Now(), pace);
        display.SetLatency(Nanoseconds(display.Period()) + 2 * kMs - jitter / 2);
        const std::vector<Drawn> drawn = display.Run(schedule, display.Now() + 1000 * kMs);
        ASSERT_GT(drawn.size(), 10u);
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            const std::uint64_t really = display.After(drawn[i].at);
            EXPECT_EQ(drawn[i].line.up.value_or(really), really) << pace << " ms, line " << i;
            if (i > 0) {
                EXPECT_GT(really, display.After(drawn[i - 1].at)) << pace << " ms, line " << i << " never seen";
            }
        }
    }
}

// A window system that times refreshes with timers of its own gives their
// times late by milliseconds, never early: the schedule takes the earliest
// as the truth, so the lines keep their refreshes and the period is right.
TEST(FrameSchedule, RefreshTimesToldLateKeepTheLinesOnTheirRefreshes)
{
    // Started between two refreshes, and right on one, where every line is
    // due right on one: measured anew with each refresh, their times would
    // put it now on one side, now on the other.
    for (const Nanoseconds offset : {5 * kMs, Nanoseconds(0)})
    for (const Nanoseconds jitter : {2 * kMs, 5 * kMs}) {
        Display display(k60);
        display.SetJitter(jitter);
        FrameSchedule schedule;
        for (std::uint64_t m = 7; m <= 10; ++m)
            schedule.Refreshed(m, display.Said(m), display.Said(m));
        display.SetNow(display.Said(10));
        const Nanoseconds start = display.TimeOf(11) + offset;
        display.SetNow(start);
        schedule.Start(start, 50);
        const std::vector<Drawn> drawn = display.Run(schedule, start + 4000 * kMs);
        ASSERT_GT(drawn.size(), 70u);
        // Every line stands its three refreshes, but the first, which the
        // timer led while the clock was measured.
        const std::vector<Drawn> settled(drawn.begin() + 1, drawn.end());
        for (std::uint64_t stood : Stood(UpOn(settled)))
            EXPECT_EQ(stood, 3u) << jitter / kMs << " ms late at most, started " << offset / kMs << " ms after a refresh";
        // Within the jitter over the span measured.
        EXPECT_NEAR(double(schedule.Period()), display.Period(), display.Period() * double(jitter) / 4e9 * 2);
    }
}

// The first refreshes the schedule was told of came late, the later ones
// on time: what it foretells of the refreshes to come holds all the same,
// or it would take a refresh that has come for one still to come, and a
// line would go up on another refresh than it says.
TEST(FrameSchedule, RefreshesToldLateAtFirstSpoilNothingAfter)
{
    // At 40 ms a line's refreshes are told of one in six, as the schedule
    // asks: a refresh near the one before would tell of the lateness anyway.
    Display display(k144);
    FrameSchedule schedule;
    display.Warm(schedule, 10, 3 * kMs);
    schedule.Start(display.Now(), 40);
    display.Run(schedule, display.Now() + 5000 * kMs);
    display.SetLatency(Nanoseconds(display.Period()) + 300'000);
    const std::vector<Drawn> drawn = display.Run(schedule, display.Now() + 1000 * kMs);
    ASSERT_GT(drawn.size(), 10u);
    for (std::size_t i = 0; i < drawn.size(); ++i)
        EXPECT_EQ(drawn[i].line.up.value_or(0), display.After(drawn[i].at)) << "line " << i;
}

// A refresh asked for after it came, told with the time it was asked (as
// Xvfb does), misleads nothing: the period measured and the lines'
// refreshes stay right. Xvfb counts a refresh as come half a period before
// its timer tells of it, and the time of an answer given at once then is
// early: measured, it would bend the line the refreshes lie on, and a line
// would be put a refresh off now and then.
TEST(FrameSchedule, RefreshesToldWithTheTimeTheyWereAskedMislead)
{
    for (const bool halfEarly : {false, true})
    for (const std::uint32_t pace : {20u, 50u}) {
        SCOPED_TRACE(halfEarly ? "counted half a period early" : "counted on time");
        Display display(k60);
        if (halfEarly)
            display.CountHalfAPeriodEarly();
        else
            display.StampWhenAsked();
        display.SetJitter(2 * kMs);
        FrameSchedule schedule;
        display.Warm(schedule, 10);
        // Told so late that the refresh asked for next has often come.
        display.SetLatency(Nanoseconds(display.Period()) * 3 / 4);
        schedule.Start(display.Now(), pace);
        const std::vector<Drawn> drawn = display.Run(schedule, display.Now() + 5000 * kMs);
        EXPECT_NEAR(double(schedule.Period()), display.Period(), display.Period() * 2e-3) << pace << " ms";
        std::vector<std::uint64_t> up;
        for (const Drawn& d : drawn)
            up.push_back(display.After(d.at));
        for (std::size_t i = 1; i < up.size(); ++i)
            EXPECT_GT(up[i], up[i - 1]) << pace << " ms, line " << i;
        // 50 ms at 60 Hz: three refreshes a line, once the first few, placed
        // while the clock was measured, are up.
        if (pace == 50) {
            const std::vector<std::uint64_t> stood = Stood({up.begin() + 3, up.end()});
            EXPECT_EQ(std::count(stood.begin(), stood.end(), 3u), std::ptrdiff_t(stood.size()));
        }
    }
}

// Under load a question may reach the X server late, after it counts the
// refresh asked for as come: it answers at once, with the time the question
// reached it, however long ago the question went out, and that time is up to
// half a period earlier than the refresh's own. Measured, it would bend the
// line the refreshes lie on early, and lines drawn by it would go up a
// refresh early, over the line before.
TEST(FrameSchedule, AnswerAtOnceToALateQuestionMovesNoLine)
{
    for (const Rate rate : {k60, k144})
    for (const std::uint32_t pace : {10u, 20u, 50u}) {
        SCOPED_TRACE(std::to_string(pace) + " ms at " + rate.name);
        Display display(rate);
        display.CountHalfAPeriodEarly();
        display.SetJitter(kMs / 2);
        FrameSchedule schedule;
        display.Warm(schedule, 10);
        schedule.Start(display.Now(), pace);
        display.Run(schedule, display.Now() + 1500 * kMs);
        display.DelayQuestions(3);
        const std::vector<Drawn> drawn = display.Run(schedule, display.Now() + 5000 * kMs);
        ASSERT_GE(drawn.size(), 5000u / 50);
        EXPECT_NEAR(double(schedule.Period()), display.Period(), display.Period() * 1e-3);
        // An answer too little early to be told from a display's own time
        // may move the line that little: a tenth of a refresh, which leaves
        // a picture drawn then for the refresh after, as the server counts.
        int early = 0;
        for (const Drawn& d : drawn)
            early += d.line.up && d.at < display.TimeOf(*d.line.up - 1) - Nanoseconds(display.Period() / 10);
        EXPECT_EQ(early, 0) << "lines drawn before the refresh before their own had come";
    }
}

// Where the window system takes each picture ahead for its refresh, lines
// are drawn two refreshes before their own: a wake-up late by most of a
// refresh (a busy machine) still hands the picture over in time, and every
// line goes up where the rule puts it.
TEST(FrameSchedule, LinesTakenAheadKeepTheirRefreshesThroughLateWakeUps)
{
    for (const Rate rate : {k60, k144})
    for (const std::uint32_t pace : {10u, 20u, 50u}) {
        SCOPED_TRACE(std::to_string(pace) + " ms at " + rate.name);
        Display display(rate);
        display.CountHalfAPeriodEarly();
        FrameSchedule schedule;
        schedule.SetLead(2);
        display.Warm(schedule, 600);
        const Nanoseconds start = display.Now();
        display.SetLatency(Nanoseconds(display.Period() * 0.9));
        schedule.Start(start, pace);
        const std::size_t lines = std::min<std::size_t>(60, 12'000 / pace + 2);
        const auto expected = Expected(rate, pace, start, 600, lines);
        const std::vector<Drawn> drawn = display.Run(schedule, display.TimeOf(expected.back() - 1));
        ASSERT_GE(drawn.size(), lines);
        std::vector<std::uint64_t> taken;
        for (const Drawn& d : std::vector<Drawn>(drawn.begin(), drawn.begin() + std::ptrdiff_t(lines))) {
            taken.push_back(d.taken);
            EXPECT_FALSE(d.line.missed);
            EXPECT_FALSE(d.late);
        }
        EXPECT_EQ(taken, expected);
    }
}

// A busy X server takes a picture handed over ahead some milliseconds late
// whatever the display's pace: lines taken ahead are drawn at least that
// time before their refresh, in as many refreshes as the measured period
// needs (four at 144 Hz, still two at 60 Hz), so that a wake-up 17 ms late
// moves no line at either rate.
TEST(FrameSchedule, LinesTakenAheadAreDrawnAtLeastATimeAhead)
{
    struct Case {
        Rate rate;
        std::uint64_t lead;
    } cases[] = {{k60, 2}, {k144, 4}};
    for (const Case& c : cases)
    for (const std::uint32_t pace : {10u, 20u}) {
        SCOPED_TRACE(std::to_string(pace) + " ms at " + c.rate.name);
        Display display(c.rate);
        display.CountHalfAPeriodEarly();
        FrameSchedule schedule;
        schedule.SetLead(2, 23 * kMs);
        display.Warm(schedule, 600);
        EXPECT_EQ(schedule.Lead(), c.lead);
        const Nanoseconds start = display.Now();
        display.SetLatency(17 * kMs);
        schedule.Start(start, pace);
        const std::size_t lines = 60;
        const auto expected = Expected(c.rate, pace, start, 600, lines);
        const std::vector<Drawn> drawn = display.Run(schedule, display.TimeOf(expected.back()));
        ASSERT_GE(drawn.size(), lines);
        std::vector<std::uint64_t> taken;
        for (const Drawn& d : std::vector<Drawn>(drawn.begin(), drawn.begin() + std::ptrdiff_t(lines))) {
            taken.push_back(d.taken);
            EXPECT_FALSE(d.line.missed);
        }
        EXPECT_EQ(taken, expected);
    }
}

// A picture taken ahead that reaches an X server without a display after it
// counted the picture's refresh as come, half a period early, goes up on the
// refresh after: the schedule judges its lateness by that moment, so that
// the line is marked late and the next one waits for it rather than replace
// it on the same refresh, unseen.
TEST(FrameSchedule, LinesTakenAheadAreLateByTheServersCount)
{
    for (const Rate rate : {k60, k144})
    for (const std::uint32_t pace : {10u, 20u}) {
        SCOPED_TRACE(std::to_string(pace) + " ms at " + rate.name);
        Display display(rate);
        display.CountHalfAPeriodEarly();
        FrameSchedule schedule;
        schedule.SetLead(2);
        display.Warm(schedule, 10);
        // Woken a refresh late, and drawing takes a little over half of one:
        // each line is complete between the server's count of its refresh
        // and the refresh itself.
        display.SetLatency(Nanoseconds(display.Period()));
        display.SetDrawing(Nanoseconds(display.Period() * 0.55));
        schedule.Start(display.Now(), pace);
        const std::vector<Drawn> drawn = display.Run(schedule, display.Now() + 1000 * kMs);
        ASSERT_GT(drawn.size(), 20u);
        int late = 0;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            late += drawn[i].late;
            EXPECT_EQ(drawn[i].late, drawn[i].taken > *drawn[i].line.up) << "line " << i;
            if (i > 0) {
                EXPECT_GT(drawn[i].taken, drawn[i - 1].taken) << "line " << i - 1 << " never seen";
            }
        }
        EXPECT_GT(late, 0);
    }
}

// At a slow pace the clock is asked for a refresh a second: one told three
// refreshes late, or every one told up to one late (as a busy window system
// may), is no sign of another clock: the refreshes keep leading, and what
// was measured of them stays.
TEST(FrameSchedule, RefreshesToldLateNowAndThenKeepLeading)
{
    struct Case {
        const char* name;
        Nanoseconds jitter;
        Nanoseconds odd;
    } cases[] = {
        {"one three refreshes late", 2 * kMs, 50 * kMs},
        {"each up to one late", 16 * kMs, 0},
    };
    for (const Case& c : cases) {
        Display display(k60);
        FrameSchedule schedule;
        display.Warm(schedule, 10);
        display.SetJitter(c.jitter);
        if (c.odd)
            display.OddOneLate(display.Now() + 2500 * kMs, c.odd);
        schedule.Start(display.Now(), 1000);
        const std::vector<Drawn> drawn = display.Run(schedule, display.Now() + 8500 * kMs);
        ASSERT_EQ(drawn.size(), 8u) << c.name;
        for (const Drawn& d : drawn)
            EXPECT_TRUE(d.line.up.has_value()) << c.name << ": the timer took over";
        EXPECT_TRUE(schedule.FollowsRefreshes()) << c.name;
        EXPECT_NEAR(double(schedule.Period()), display.Period(), display.Period() * 3e-3) << c.name;
    }
}

// A busy machine takes long to draw a line: one drawn so late that a
// refresh came before it was complete goes up on the refresh after, and the
// next line waits for that one. The schedule says which lines it held back
// so (LateAt), for the frame log: at 10 ms every line after the first
// stands one refresh but those.
TEST(FrameSchedule, LineThatTookLongToDrawGoesUpLater)
{
    for (const Nanoseconds drawing : {10 * kMs, 2 * kMs})
    for (const std::uint32_t pace : {10u, 20u}) {
        Display display(k60);
        FrameSchedule schedule;
        display.Warm(schedule, 10);
        display.SetLatency(8 * kMs);
        display.SetDrawing(drawing);
        schedule.Start(display.Now(), pace);
        const std::vector<Drawn> drawn = display.Run(schedule, display.Now() + 1000 * kMs);
        ASSERT_GT(drawn.size(), 20u);
        std::size_t late = 0;
        for (std::size_t i = 1; i < drawn.size(); ++i) {
            const std::uint64_t before = display.After(drawn[i - 1].at + drawing);
            const std::uint64_t up = display.After(drawn[i].at + drawing);
            EXPECT_GT(up, before) << pace << " ms: line " << i - 1 << " never seen";
            if (pace == 10 && i > 1) {
                EXPECT_EQ(up - before > 1, drawn[i - 1].late) << "line " << i - 1 << " stood " << up - before;
            }
            late += drawn[i - 1].late;
        }
        EXPECT_EQ(late > 0, drawing == 10 * kMs) << pace << " ms, drawn in " << drawing / kMs << " ms";
    }
}

// A clock taken up from two refreshes of which one was told late measures
// a period a third too long: it asks for the refreshes one after the other
// until the line they lie on is straight, and the first lines go where they
// belong.
TEST(FrameSchedule, ClockTakenUpCrookedStraightensItself)
{
    for (const std::uint32_t pace : {50u, 1000u}) {
        Display display(k60);
        FrameSchedule schedule;
        schedule.Refreshed(9, display.TimeOf(9), display.TimeOf(9));
        schedule.Refreshed(10, display.TimeOf(10) + 6 * kMs, display.TimeOf(10) + 6 * kMs);
        display.SetNow(display.TimeOf(10) + 6 * kMs);
        const Nanoseconds start = display.Now();
        schedule.Start(start, pace);
        const std::vector<Drawn> drawn = display.Run(schedule, start + 4 * pace * kMs + 1);
        ASSERT_EQ(drawn.size(), 4u) << pace << " ms";
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            const auto expected = Expected(k60, pace, start, 10, i + 1).back();
            EXPECT_EQ(drawn[i].line.up.value_or(0), expected) << pace << " ms, line " << i;
        }
        EXPECT_NEAR(double(schedule.Period()), display.Period(), display.Period() * 1e-3) << pace << " ms";
    }
}

// The same on an X server that answers at once for a refresh it counts as
// come half a period early, and a machine slow to draw, so that many
// answers come so: waiting for each such refresh's time on a line still
// crooked never holds the lines up for longer than the half period.
TEST(FrameSchedule, ClockTakenUpCrookedThatAnswersAtOnceKeepsThePace)
{
    for (const Rate rate : {k60, k144}) {
        Display display(rate);
        display.CountHalfAPeriodEarly();
        display.SetDrawing(Nanoseconds(display.Period() * 0.6));
        FrameSchedule schedule;
        schedule.Refreshed(9, display.TimeOf(9), display.TimeOf(9));
        schedule.Refreshed(10, display.TimeOf(10) + 6 * kMs, display.TimeOf(10) + 6 * kMs);
        display.SetNow(display.TimeOf(10) + 6 * kMs);
        const Nanoseconds start = display.Now();
        schedule.Start(start, 10);
        const std::vector<Drawn> drawn = display.Run(schedule, start + 2000 * kMs);
        // One line a refresh at 60 Hz, one every 10 ms at 144 Hz.
        const double expected = 2000.0 / std::max(10.0, display.Period() / 1e6);
        EXPECT_GT(double(drawn.size()), expected * 0.9) << rate.name;
        EXPECT_NEAR(double(schedule.Period()), display.Period(), display.Period() * 1e-2) << rate.name;
    }
}

// The window moves to a screen of another refresh rate: the schedule
// measures the new period and follows it.
TEST(FrameSchedule, FollowsTheWindowToAScreenOfAnotherRate)
{
    FrameSchedule schedule;
    Display sixty(k60);
    sixty.Warm(schedule, 60);
    schedule.Start(sixty.Now(), 50);
    sixty.Run(schedule, sixty.TimeOf(120));
    ASSERT_NEAR(double(schedule.Period()), sixty.Period(), 1000);

    // On the other screen the clock counts on from the window's last refresh
    // at 144 Hz (the counts and times of a window system's refreshes stay
    // in order as a window moves).
    const std::uint64_t moved = 122;
    const Nanoseconds movedAt = sixty.TimeOf(moved);
    const double fast = 1e9 / 144;
    std::vector<std::uint64_t> up;
    Nanoseconds now = movedAt;
    for (std::uint64_t msc = moved; msc < moved + 144 * 3; ++msc) {
        const Nanoseconds time = movedAt + Nanoseconds(double(msc - moved) * fast);
        const FrameSchedule::Wait wait = schedule.Next();
        if (wait.deadline && *wait.deadline < time && !(wait.refresh && *wait.refresh <= msc)) {
            now = std::max(now, *wait.deadline);
            if (auto line = schedule.Woken(now))
                up.push_back(line->up.value_or(0));
        }
        now = std::max(now, time);
        if (auto line = schedule.Refreshed(msc, time, now))
            up.push_back(*line->up);
    }
    EXPECT_NEAR(double(schedule.Period()), fast, 1000);
    ASSERT_GT(up.size(), 40u);
    // 50 ms at 144 Hz: 7.2 refreshes, so the lines stand 7 or 8.
    const std::vector<std::uint64_t> stood = Stood({up.end() - 30, up.end()});
    for (std::uint64_t s : stood)
        EXPECT_TRUE(s == 7 || s == 8) << s;
}

TEST(FrameSchedule, StoppedAsksForNothing)
{
    Display display(k60);
    FrameSchedule schedule;
    display.Warm(schedule, 10);
    schedule.Start(display.Now(), 40);
    display.Run(schedule, display.Now() + 100 * kMs);
    schedule.Stop();
    EXPECT_FALSE(schedule.Next().refresh);
    EXPECT_FALSE(schedule.Next().deadline);
    EXPECT_FALSE(schedule.Refreshed(display.After(display.Now()) + 1, display.Now() + 40 * kMs,
                                    display.Now() + 40 * kMs));
    EXPECT_FALSE(schedule.Woken(display.Now() + 1000 * kMs));
}

} // namespace
