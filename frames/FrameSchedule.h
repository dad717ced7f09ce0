#pragma once

#include "SteadyClock.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace kadrix {

// When each line of playback goes up on a display that shows a new picture
// only at its refreshes: a line drawn and replaced between two refreshes never
// reaches the eye, and a line drawn just before a refresh may miss it.
//
// Line k of a run is due at start + k × pace. It goes up for the first refresh
// at or after that time, and never on the same refresh as the line before, so
// every line stands for at least one whole refresh, and at a pace of one
// refresh or more the average pace is the one set. A line is drawn as soon as
// the refresh before its own has come, so that its picture is complete when
// its refresh comes; where the window system takes pictures ahead, each for
// its refresh, the lines are drawn that many refreshes earlier (SetLead), so
// that a wake-up late by less than those refreshes moves no line.
//
// The refreshes are numbered and timed by the window system's refresh clock
// (Refreshed). Where there is none, or while its refreshes stop coming (a
// minimised window, a blanked screen), the lines follow the time grid alone,
// woken by a timer (Woken); the refreshes take over again once they come at a
// display's pace, without a burst of lines.
//
// A run starts a new grid at Start (a resume or a pace change). Lines that
// fall behind their grid by more than a pace (a busy machine) do not come in
// a burst: the grid moves on, as a resume would move it.
class FrameSchedule {
public:
    // A display refreshes at least this often; a clock that ticks slower is
    // a fallback of the window system (a hidden window's, say), not a display.
    static constexpr Nanoseconds kSlowestRefresh = 50'000'000;
    // Nor faster than this: a clock that answers at once has no display behind it.
    static constexpr Nanoseconds kFastestRefresh = 2'000'000;

    // The line to draw now.
    struct Line {
        // The refresh it is scheduled for, none when the time grid leads.
        std::optional<std::uint64_t> refresh;
        // The refresh it goes up on: later than its own when it missed it.
        std::optional<std::uint64_t> up;
        bool missed = false;
    };

    // What to wait for next: the refresh to be told of (none when the clock
    // has nothing to say), and the time to be woken at whatever happens.
    struct Wait {
        std::optional<std::uint64_t> refresh;
        std::optional<Nanoseconds> deadline;
    };

    // The window system has a refresh clock for the window, from now: it is
    // measured before any line needs it, and the first lines wait a little
    // for it rather than follow the timer alone.
    void ExpectClock(Nanoseconds now);
    void Start(Nanoseconds now, std::uint32_t paceMs);
    void Stop();
    bool Running() const { return pace_ > 0; }
    // Refreshes before its own that a line is drawn: 1 where its picture goes
    // up on the refresh after it is drawn, 2 where the window system takes
    // it ahead for its refresh. A picture taken ahead must reach the window
    // system before it counts that refresh as come, which an X server
    // without a display does half a period early: the lateness of such a
    // line is judged by that moment.
    //
    // A busy window system takes the picture up to some milliseconds late
    // whatever the display's pace, so a picture taken ahead is also drawn
    // at least ahead before its refresh, in as many refreshes as that takes
    // once their period is measured: at 144 Hz more than two.
    void SetLead(std::uint64_t refreshes, Nanoseconds ahead = 0);
    std::uint64_t Lead() const { return lead_; }

    // Refresh msc came at time (its time as the clock says, else when it was
    // told); now is when it is told; asked, when it was asked for, where it
    // answers a question. Any refresh may be told, asked for or not.
    std::optional<Line> Refreshed(std::uint64_t msc, Nanoseconds time, Nanoseconds now,
                                  std::optional<Nanoseconds> asked = std::nullopt);
    // The deadline of Next() has come.
    std::optional<Line> Woken(Nanoseconds now);
    // The line just drawn was complete at now: if that is later than the
    // schedule took it to be, the line goes up later, and the next one with
    // it, and Next() changes: tells whether so.
    bool Finished(Nanoseconds now);
    // Whether a line complete at now is later than the schedule took it to
    // be, so that Finished holds the next line back a refresh: a busy
    // machine's doing, not the pace's.
    bool LateAt(Nanoseconds now) const;
    Wait Next() const;

    // Whether the refreshes lead, and their period as measured (0 unknown).
    bool FollowsRefreshes() const { return live_; }
    Nanoseconds Period() const { return static_cast<Nanoseconds>(period_); }

private:
    struct Refresh {
        std::uint64_t msc;
        Nanoseconds time;
    };

    // The next line's place on the refresh grid, in refreshes.
    double NextDue() const;
    std::uint64_t Target() const;
    Nanoseconds TimeOf(double msc) const;
    double MscAt(Nanoseconds time) const;
    std::uint64_t CurrentRefresh(Nanoseconds now) const;
    bool AnsweredAtOnce(Nanoseconds time, std::optional<Nanoseconds> asked) const;
    bool EarlierThanADisplay(std::uint64_t msc, Nanoseconds time) const;
    // The refresh lead_ before target: the one after which its line is drawn.
    std::uint64_t LeadIn(std::uint64_t target) const { return target > lead_ ? target - lead_ : 0; }
    void Measure(const Refresh& refresh, bool timed);
    // The refresh last told was answered at once, and its time has not come
    // yet by the line the refreshes lie on.
    bool Ahead(Nanoseconds now) const;
    // When the refresh last told comes, by what the clock said and the line.
    Nanoseconds LastComes() const;
    void Fit();
    void FitLead();
    void TakeUp(const Refresh& before, const Refresh& refresh);
    void FollowRefreshes();
    Line Drawn(std::uint64_t target, std::uint64_t earliest);
    Line DrawnByTimer(Nanoseconds now);
    Nanoseconds Grace() const;
    Nanoseconds TimerDeadline() const;

    // The grid: start, pace and lines drawn since the start.
    Nanoseconds start_ = 0;
    Nanoseconds pace_ = 0;
    std::uint64_t drawn_ = 0;
    std::uint64_t lead_ = 1;
    std::uint64_t leastLead_ = 1;
    Nanoseconds leadTime_ = 0;
    // Where on the refreshes the last line was due, while they lead: placed
    // on them once, then moved on by the pace in refreshes line by line, so
    // that the period, as it is measured better, moves the lines to come,
    // never the grid behind them.
    mutable std::optional<double> lastDue_;
    // Whether the last line, due all but on a refresh, went on the one
    // after it; none when it was not due near one.
    std::optional<bool> dueNear_;
    // The refresh the last line went up on, or will.
    std::optional<std::uint64_t> lastLine_;
    // When the last line was drawn by the timer.
    std::optional<Nanoseconds> lastTimerLine_;

    // The clock: the refresh last told, the refreshes measured, and the
    // line they lie on: a reference refresh and the period.
    std::optional<Refresh> last_;
    // Whether last_'s time is the refresh's own (AnsweredAtOnce).
    bool lastTimed_ = false;
    std::optional<Nanoseconds> clockSince_;
    std::uint64_t told_ = 0;
    std::vector<Refresh> refreshes_;
    std::optional<Refresh> reference_;
    double period_ = 0;
    int strays_ = 0;
    // Refreshes told in a row earlier than the line known well.
    int earlyInARow_ = 0;
    // The refreshes measured span long enough for the period to be known.
    bool settled_ = false;
    bool live_ = false;
};

} // namespace kadrix
