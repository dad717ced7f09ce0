#include "FrameSchedule.h"

#include <algorithm>
#include <cmath>

namespace kadrix {
namespace {

// A line due this little after a refresh still goes up on it: the grid and
// the measured period are doubles, and a pace of a whole number of refreshes
// must not come out a refresh long every so often.
constexpr double kTolerance = 1e-4;

// How far, in refreshes, a refresh may be told off the line of those told
// before and still be one of them: window systems that time refreshes with
// timers of their own tell of them milliseconds late, never earlier (what
// is answered at once is not measured: AnsweredAtOnce). Earlier ones show
// the line to be crooked and straighten it. Further off than a
// tenth of the refreshes since the last one, it is another clock: a screen
// of another rate differs by a sixth at least (120 and 144 Hz).
constexpr double kEarly = 0.3;
// A refresh told this soon after it was asked for was answered at once
// (AnsweredAtOnce): an X server answers in a fraction of a millisecond.
constexpr Nanoseconds kAtOnce = 2'000'000;
constexpr double kLate = 2.5;
constexpr double kOtherRate = 0.1;

// Refreshes apart that two refreshes may be for their distance to be taken as
// the period when a clock is taken up: farther apart, the window may have
// been off every screen in between, where the window system counts at
// another pace.
constexpr std::uint64_t kNearRefreshes = 2;

// The refreshes measured at most: a few seconds' worth at the paces that ask
// for every refresh.
constexpr std::size_t kMostRefreshes = 128;
// Fewer measured than this, and the line they lie on may still be crooked.
constexpr std::size_t kYoung = 8;

// The span of refreshes over which the period is measured well enough to
// place lines by it alone: a millisecond of lateness in a refresh's time is a
// thousandth of it.
constexpr Nanoseconds kSettled = 1'000'000'000;

// How far, in refreshes, lines placed by a period roughly known may have
// strayed from the time grid before they are put back on it.
constexpr double kStrayed = 0.25;

// How long the first lines wait for a clock that is there but has not told
// of two refreshes yet: two of the slowest display's.
constexpr Nanoseconds kWaitForClock = 2 * FrameSchedule::kSlowestRefresh;

// A line due this near a refresh (in refreshes) is due all but on it: the
// measured period may put it on either side.
constexpr double kNearDue = 0.05;

// The part of a refresh before its end in which a line drawn is taken to
// go up on the refresh after: drawing takes time, and the times a clock
// gives may come late.
constexpr double kLastQuarter = 0.25;
// A picture handed to the window system for its refresh must reach it
// before it counts the refresh as come: an X server without a display counts
// it half a period before its time (AnsweredAtOnce).
constexpr double kLastHalf = 0.5;

// A refresh told this much earlier (in refreshes) than the line the
// refreshes lie on, once that line is known well, is no display's, if the
// refreshes told before and after it are not: real refreshes are told late,
// never early. It is an answer given at once, up to half a period early,
// whenever its question went out.
constexpr double kEarlierThanADisplay = 0.02;

std::uint64_t Ceil(double msc)
{
    return msc <= 0 ? 0 : static_cast<std::uint64_t>(std::ceil(msc));
}

std::uint64_t Floor(double msc)
{
    return msc <= 0 ? 0 : static_cast<std::uint64_t>(std::floor(msc));
}

} // namespace

void FrameSchedule::ExpectClock(Nanoseconds now)
{
    if (!clockSince_)
        clockSince_ = now;
}

void FrameSchedule::Start(Nanoseconds now, std::uint32_t paceMs)
{
    pace_ = Nanoseconds(paceMs) * 1'000'000;
    start_ = now;
    lastDue_.reset();
    dueNear_.reset();
    drawn_ = 0;
}

void FrameSchedule::Stop()
{
    pace_ = 0;
}

double FrameSchedule::MscAt(Nanoseconds time) const
{
    return double(reference_->msc) + double(time - reference_->time) / period_;
}

Nanoseconds FrameSchedule::TimeOf(double msc) const
{
    return reference_->time + static_cast<Nanoseconds>(std::llround((msc - double(reference_->msc)) * period_));
}

double FrameSchedule::NextDue() const
{
    if (!lastDue_)
        lastDue_ = MscAt(start_ + Nanoseconds(drawn_) * pace_);
    return *lastDue_ + double(pace_) / period_;
}

std::uint64_t FrameSchedule::Target() const
{
    const double due = NextDue();
    std::uint64_t target = Ceil(due - kTolerance);
    // A line due all but on a refresh goes on the same side of it as the
    // line before, if that one was due all but on one too: the period is
    // measured, and a pace of a whole number of refreshes would otherwise
    // give lines a refresh short and a refresh long by turns.
    const double nearest = std::round(due);
    if (std::abs(due - nearest) < kNearDue && dueNear_)
        target = Ceil(nearest) + (*dueNear_ ? 1 : 0);
    if (lastLine_)
        target = std::max(target, *lastLine_ + 1);
    return target;
}

std::uint64_t FrameSchedule::CurrentRefresh(Nanoseconds now) const
{
    // Taken to have come a quarter of a refresh early, or half for a picture
    // taken ahead (kLastHalf): a line drawn then may miss it, and a line
    // counted on a refresh it misses would go up together with the next one,
    // which would never be seen.
    return std::max(last_->msc, Floor(MscAt(now) + (lead_ > 1 ? kLastHalf : kLastQuarter)));
}

Nanoseconds FrameSchedule::Grace() const
{
    return live_ ? static_cast<Nanoseconds>(2 * period_) + 4'000'000 : kSlowestRefresh;
}

void FrameSchedule::Fit()
{
    // The refreshes' times are late by anything from nothing upwards, never
    // early: the line they lie on runs below all of them, along an edge of
    // their lower hull, the one over the middle of their span (the least sum
    // of distances above a line below every point, each point weighing as
    // much of the span as it stands for: a clock is asked for every refresh
    // when it is taken up, later only for a few).
    const Refresh& first = refreshes_.front();
    auto x = [&](const Refresh& r) { return double(r.msc - first.msc); };
    auto y = [&](const Refresh& r) { return double(r.time - first.time); };
    std::vector<std::size_t> hull;
    for (std::size_t i = 0; i < refreshes_.size(); ++i) {
        while (hull.size() >= 2) {
            const Refresh& a = refreshes_[hull[hull.size() - 2]];
            const Refresh& b = refreshes_[hull.back()];
            const Refresh& c = refreshes_[i];
            if ((x(b) - x(a)) * (y(c) - y(a)) - (y(b) - y(a)) * (x(c) - x(a)) > 0)
                break;
            hull.pop_back();
        }
        hull.push_back(i);
    }
    const double middle = x(refreshes_.back()) / 2;
    std::size_t edge = 0;
    while (edge + 2 < hull.size() && x(refreshes_[hull[edge + 1]]) < middle)
        ++edge;
    const Refresh& a = refreshes_[hull[edge]];
    const Refresh& b = refreshes_[hull[edge + 1]];
    period_ = (y(b) - y(a)) / (x(b) - x(a));
    reference_ = a;
    FitLead();
}

void FrameSchedule::SetLead(std::uint64_t refreshes, Nanoseconds ahead)
{
    leastLead_ = std::max<std::uint64_t>(refreshes, 1);
    leadTime_ = std::max<Nanoseconds>(ahead, 0);
    lead_ = leastLead_;
    FitLead();
}

void FrameSchedule::FitLead()
{
    if (leadTime_ <= 0 || period_ < double(kFastestRefresh) || period_ > double(kSlowestRefresh)) {
        lead_ = leastLead_;
        return;
    }
    const double refreshes = double(leadTime_) / period_;
    const auto wanted = std::max(leastLead_, std::uint64_t(std::ceil(refreshes)));
    // Where the time is about a whole number of refreshes, the measured
    // period swings across it: the lead stays until it is clearly one side.
    if (wanted != lead_ && std::fabs(refreshes - std::round(refreshes)) > 0.05)
        lead_ = wanted;
}

void FrameSchedule::TakeUp(const Refresh& before, const Refresh& refresh)
{
    refreshes_.assign({before, refresh});
    settled_ = false;
    Fit();
    lastDue_.reset();
    live_ = true;
    strays_ = 0;
}

// An X server with no display behind it (Xvfb, the servers of remote
// desktops) counts a refresh as come half a period before its timer tells of
// it, and in between answers a question for it at once, with the time of the
// answer: up to half a period earlier than the time its timer gives. Such a
// time, on the edge of the lower hull, would bend the line the refreshes lie
// on for as long as it is measured, and a line drawn on it would go up a
// refresh early, over the one before. An answer timed within moments of the
// question is taken for one given at once; one timed before the question is
// a refresh's own time, as a display's clock gives it. Nothing but how soon
// it came tells: judged by the line, an answer would be judged by what it
// might have straightened.
bool FrameSchedule::AnsweredAtOnce(Nanoseconds time, std::optional<Nanoseconds> asked) const
{
    return asked && time >= *asked && time - *asked < kAtOnce;
}

// Judged by the line, but only once it is known well: before, an early
// refresh may be one that straightens a line still crooked. More than half
// a period early, it is no answer given at once but another clock (a screen
// of another rate), which the strays tell.
bool FrameSchedule::EarlierThanADisplay(std::uint64_t msc, Nanoseconds time) const
{
    if (!settled_ || !reference_)
        return false;
    const double early = double(msc) - MscAt(time);
    return early > kEarlierThanADisplay && early <= kLastHalf;
}

Nanoseconds FrameSchedule::LastComes() const
{
    // Once the line is known well, no refresh comes before it says: an
    // answer given at once too little early to be told from a display's
    // own time is drawn on no sooner than one told as such.
    if (settled_ && reference_)
        return std::max(last_->time, TimeOf(double(last_->msc)));
    return last_->time;
}

bool FrameSchedule::Ahead(Nanoseconds now) const
{
    if (!last_)
        return false;
    if (settled_ && reference_ && TimeOf(double(last_->msc)) > now)
        return true;
    return !lastTimed_ && last_->time > now;
}

void FrameSchedule::Measure(const Refresh& refresh, bool timed)
{
    const std::optional<Refresh> prior = last_;
    const bool priorTimed = lastTimed_;
    last_ = refresh;
    lastTimed_ = timed;
    if (!prior)
        return;
    if (!timed) {
        // Answered at once: the refresh comes when the line says, not before,
        // and within half a period, whatever a line still crooked says.
        if (reference_)
            last_->time = std::clamp(TimeOf(double(refresh.msc)), refresh.time,
                                     refresh.time + static_cast<Nanoseconds>(period_ / 2));
        return;
    }
    const std::uint64_t apart = refresh.msc - prior->msc;
    const double between = double(refresh.time - prior->time) / double(apart);
    const bool displayPace =
        priorTimed && between >= double(kFastestRefresh) && between <= double(kSlowestRefresh);
    const bool canTakeUp = displayPace && apart <= kNearRefreshes;
    if (!reference_) {
        if (canTakeUp)
            TakeUp(*prior, refresh);
        return;
    }
    // A clock taken up from two refreshes may have been taken up crooked:
    // until it has measured a few, any refresh at a display's pace counts.
    const bool young = refreshes_.size() < kYoung;
    const double stray = double(refresh.msc) - MscAt(refresh.time);
    const double otherRate = kOtherRate * double(apart);
    if ((stray <= std::max(kEarly, otherRate) && stray >= -std::max(kLate, otherRate)) || (young && displayPace)) {
        refreshes_.push_back(refresh);
        if (refreshes_.size() > kMostRefreshes)
            refreshes_.erase(refreshes_.begin());
        Fit();
        // Lines placed on a line of a few refreshes, which may be crooked,
        // are placed afresh on a better one. Until the refreshes measured
        // span a while, the period is only roughly known, and the lines
        // placed by it line after line carry its fault on: once it is known
        // well, they are put back on the time grid, once, and only if they
        // have strayed from it.
        if (young)
            lastDue_.reset();
        if (!settled_ && refreshes_.back().time - refreshes_.front().time >= kSettled) {
            settled_ = true;
            if (lastDue_ && Running() && std::abs(*lastDue_ - MscAt(start_ + Nanoseconds(drawn_) * pace_)) > kStrayed)
                lastDue_.reset();
        }
        live_ = period_ >= double(kFastestRefresh) && period_ <= double(kSlowestRefresh);
        strays_ = 0;
        return;
    }
    // One refresh off the line may be a late one; two in a row are a clock
    // that has changed: another screen, or a window the display does not
    // show, whose refreshes the window system counts at a pace of its own.
    if (++strays_ < 2)
        return;
    if (canTakeUp)
        TakeUp(*prior, refresh);
    else
        live_ = false;
}

std::optional<FrameSchedule::Line> FrameSchedule::Refreshed(std::uint64_t msc, Nanoseconds time, Nanoseconds now,
                                                            std::optional<Nanoseconds> asked)
{
    if (last_ && msc <= last_->msc) {
        if (msc == last_->msc)
            return std::nullopt; // told twice
        // Counting again from lower down: a clock of another kind or screen.
        last_.reset();
        reference_.reset();
        refreshes_.clear();
        period_ = 0;
        lead_ = leastLead_;
        lastDue_.reset();
        lastLine_.reset();
        live_ = false;
    }
    const bool wasLive = live_;
    ++told_;
    // One refresh early against a line known well is an answer given at
    // once; one after the other, they are a line gone crooked, which they
    // straighten.
    const bool early = EarlierThanADisplay(msc, time);
    earlyInARow_ = early ? earlyInARow_ + 1 : 0;
    Measure({msc, time}, !AnsweredAtOnce(time, asked) && earlyInARow_ != 1);
    if (!live_)
        return std::nullopt; // the timer leads
    if (!wasLive)
        FollowRefreshes();
    if (!Running() || Ahead(now))
        return std::nullopt; // Next() waits for its time
    const std::uint64_t target = Target();
    const std::uint64_t current = CurrentRefresh(now);
    if (current + lead_ < target)
        return std::nullopt;
    return Drawn(target, current + 1);
}

std::optional<FrameSchedule::Line> FrameSchedule::Woken(Nanoseconds now)
{
    if (!Running())
        return std::nullopt;
    if (live_) {
        const std::uint64_t target = Target();
        if (last_->msc + lead_ >= target && !Ahead(now))
            return Drawn(target, CurrentRefresh(now) + 1);
        if (now < TimeOf(double(LeadIn(target))) + Grace())
            return std::nullopt;
        // The refresh before this line's did not come: the refreshes have
        // stopped, and the time grid leads until they come again.
        live_ = false;
        Line line = DrawnByTimer(now);
        // This line is late already: the grid goes on from it.
        start_ = now - Nanoseconds(drawn_) * pace_;
        lastDue_.reset();
        line.refresh = target;
        line.missed = true;
        return line;
    }
    if (now < TimerDeadline())
        return std::nullopt;
    return DrawnByTimer(now);
}

Nanoseconds FrameSchedule::TimerDeadline() const
{
    const Nanoseconds due = start_ + Nanoseconds(drawn_ + 1) * pace_;
    if (reference_ || !clockSince_)
        return due;
    return std::max(due, *clockSince_ + kWaitForClock);
}

bool FrameSchedule::LateAt(Nanoseconds now) const
{
    return !lastTimerLine_ && live_ && lastLine_ && CurrentRefresh(now) + 1 > *lastLine_;
}

bool FrameSchedule::Finished(Nanoseconds now)
{
    if (lastTimerLine_) {
        lastTimerLine_ = now;
        return false;
    }
    if (!LateAt(now))
        return false;
    lastLine_ = CurrentRefresh(now) + 1;
    return true;
}

FrameSchedule::Wait FrameSchedule::Next() const
{
    Wait wait;
    if (!Running()) {
        // Measured while nothing plays, once, so that the first line finds
        // it ready; a clock that does not tell of a display's refreshes is
        // given up.
        if (clockSince_ && refreshes_.size() < kYoung && told_ < 2 * kYoung && (live_ || told_ < 3))
            wait.refresh = last_ ? last_->msc + 1 : 0;
        return wait;
    }
    if (live_) {
        const std::uint64_t target = Target();
        if (last_->msc + lead_ >= target) {
            wait.deadline = LastComes(); // the refresh before has come: at once
        } else {
            wait.refresh = LeadIn(target);
            wait.deadline = TimeOf(double(LeadIn(target))) + Grace();
            // A clock just taken up is measured at every refresh until the
            // line its refreshes lie on is straight, so that the first lines
            // are placed as well as the later ones.
            if (refreshes_.size() < kYoung)
                wait.refresh = std::min(*wait.refresh, last_->msc + 1);
        }
        return wait;
    }
    // Without the refreshes leading, the next refresh is asked for all the
    // same: it tells whether they have come back.
    wait.refresh = last_ ? last_->msc + 1 : 0;
    wait.deadline = TimerDeadline();
    return wait;
}

void FrameSchedule::FollowRefreshes()
{
    lastDue_.reset();
    // The line the timer drew last stands from the first refresh after it.
    if (lastTimerLine_) {
        const std::uint64_t after = Floor(MscAt(*lastTimerLine_) + kLastQuarter) + 1;
        lastLine_ = lastLine_ ? std::max(*lastLine_, after) : after;
        lastTimerLine_.reset();
    }
}

FrameSchedule::Line FrameSchedule::Drawn(std::uint64_t target, std::uint64_t earliest)
{
    const double due = NextDue();
    const double nearest = std::round(due);
    if (std::abs(due - nearest) < kNearDue)
        dueNear_ = double(target) > nearest;
    else
        dueNear_.reset();
    const std::uint64_t up = std::max(target, earliest);
    ++drawn_;
    lastDue_ = due;
    lastLine_ = up;
    // So far behind that the next line would be due before this one goes
    // up: the grid moves on, rather than lines following in a burst.
    if (NextDue() < double(up)) {
        lastDue_ = double(up);
        start_ = TimeOf(double(up)) - Nanoseconds(drawn_) * pace_;
    }
    return {target, up, earliest > target};
}

FrameSchedule::Line FrameSchedule::DrawnByTimer(Nanoseconds now)
{
    ++drawn_;
    lastTimerLine_ = now;
    if (start_ + Nanoseconds(drawn_ + 1) * pace_ <= now) {
        start_ = now - Nanoseconds(drawn_) * pace_;
        lastDue_.reset();
    }
    return {};
}

} // namespace kadrix
