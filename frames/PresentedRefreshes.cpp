#include "PresentedRefreshes.h"

#include <algorithm>
#include <cmath>

namespace kadrix {
namespace {

// Refreshes the pictures must span to measure the period: over fewer, a
// millisecond that one picture strays weighs too much.
constexpr std::uint64_t kMeasureSpan = 8;

// Steps between pictures the period is measured over at most.
constexpr std::size_t kMeasured = 32;

// How far, in refreshes, a picture may be off the refreshes foretold and
// still measure the period.
constexpr double kOff = 0.25;

// The part of the way to a picture off the refreshes foretold that they
// move, and the most they move, in refreshes.
constexpr double kFollow = 0.25;
constexpr double kMostMove = 0.1;

// A period given that differs from the last by this much is another mode.
constexpr double kNewPeriod = 0.01;

} // namespace

double PresentedRefreshes::MscAt(Nanoseconds time) const
{
    return double(anchorMsc_) + double(time - anchorTime_) / period_;
}

Nanoseconds PresentedRefreshes::TimeOf(std::uint64_t msc) const
{
    return anchorTime_ + std::llround((double(msc) - double(anchorMsc_)) * period_);
}

std::uint64_t PresentedRefreshes::Latest(Nanoseconds now) const
{
    if (!Foretells() || now <= last_->time)
        return lastMsc_;
    // Whole refreshes as TimeOf has them, whatever the rounding of MscAt.
    std::uint64_t msc = std::max<std::uint64_t>(lastMsc_, std::uint64_t(std::max(0.0, std::floor(MscAt(now)))));
    while (TimeOf(msc + 1) <= now)
        ++msc;
    while (msc > lastMsc_ && TimeOf(msc) > now)
        --msc;
    return msc;
}

std::uint64_t PresentedRefreshes::Presented(const Picture& picture)
{
    if (last_ && picture.time <= last_->time)
        return lastMsc_; // the same picture, asked about twice
    std::uint64_t msc = 0;
    if (!last_) {
        msc = picture.count != 0 ? picture.count : 1;
    } else if (picture.count != 0 && last_->count != 0 && picture.display == last_->display &&
               picture.count > last_->count) {
        msc = lastMsc_ + (picture.count - last_->count);
    } else if (Foretells()) {
        // Another display's count says nothing of this one's; two pictures
        // are never on one refresh.
        msc = std::max(lastMsc_ + 1, std::uint64_t(std::llround(std::max(0.0, MscAt(picture.time)))));
    } else {
        msc = lastMsc_ + 1;
    }

    const bool newPeriod = picture.period > 0 && given_ > 0 &&
                           std::abs(double(picture.period - given_)) > kNewPeriod * double(given_);
    if (picture.period > 0)
        given_ = picture.period;
    if (newPeriod) {
        measured_ = 0;
        steps_.clear();
    }
    // A picture off the refreshes foretold (late) measures nothing.
    const bool follows = measured_ > 0 && !newPeriod && last_;
    const double off = follows ? double(picture.time - TimeOf(msc)) : 0;
    const bool on = std::abs(off) <= kOff * period_;
    if (last_ && !newPeriod && on && lastOn_) {
        steps_.push_back({msc - lastMsc_, picture.time - last_->time});
        if (steps_.size() > kMeasured)
            steps_.pop_front();
        Measure();
    }
    lastOn_ = on;
    period_ = measured_ > 0 ? measured_ : given_ > 0 ? double(given_) : period_;
    if (follows) {
        const double most = kMostMove * period_;
        anchorTime_ = TimeOf(msc) + std::llround(std::clamp(kFollow * off, -most, most));
    } else {
        anchorTime_ = picture.time;
    }
    anchorMsc_ = msc;
    last_ = picture;
    lastMsc_ = msc;
    return msc;
}

void PresentedRefreshes::Measure()
{
    // Over the span of the steps: the longer, the less the time of one
    // picture weighs. Where no period is given (a display of variable
    // rate), any span measures one.
    std::uint64_t span = 0;
    Nanoseconds time = 0;
    for (const Step& step : steps_) {
        span += step.refreshes;
        time += step.time;
    }
    if (span == 0 || (span < kMeasureSpan && given_ != 0))
        return;
    const double period = double(time) / double(span);
    if (period >= double(FrameSchedule::kFastestRefresh) && period <= double(FrameSchedule::kSlowestRefresh))
        measured_ = period;
}

} // namespace kadrix
