#include "FrameCallbackTimes.h"

#include "FrameSchedule.h"

#include <algorithm>
#include <cmath>

namespace kadrix {
namespace {

constexpr Nanoseconds kMs = 1'000'000;

// How fast the least distance between the two clocks may grow: two clocks of
// two computers' crystals part by a few hundredths of a millisecond a
// second at most.
constexpr double kDrift = 2e-4;

} // namespace

std::int64_t FrameCallbackTimes::Unwrapped(std::uint32_t stamp)
{
    constexpr std::int64_t kWrap = std::int64_t(1) << 32;
    if (lastStamp_ && stamp < *lastStamp_ && *lastStamp_ - stamp > kWrap / 2)
        ++wraps_;
    lastStamp_ = stamp;
    return wraps_ * kWrap + stamp;
}

Nanoseconds FrameCallbackTimes::Time(std::uint32_t stamp, Nanoseconds received)
{
    const Nanoseconds stamped = Unwrapped(stamp) * kMs;
    const Nanoseconds distance = received - stamped;
    if (offset_) {
        // Grown by the drift since it was seen: an old least distance of two
        // clocks that part would put the refreshes ever earlier.
        const Nanoseconds grown =
            *offset_ + std::llround(kDrift * double(std::max<Nanoseconds>(0, received - offsetAt_)));
        offset_ = std::min(grown, distance);
    } else {
        offset_ = distance;
    }
    offsetAt_ = received;
    // The refresh came within the stamp's millisecond: its receipt may be
    // later than that by the time the callback took to be read, never earlier.
    return std::min(received, stamped + *offset_ + kMs);
}

std::optional<Nanoseconds> FrameCallbackTimes::Period(const std::vector<Nanoseconds>& times)
{
    if (times.size() < kMeasured)
        return std::nullopt;
    std::vector<Nanoseconds> steps;
    for (std::size_t i = 1; i < times.size(); ++i)
        steps.push_back(times[i] - times[i - 1]);
    std::vector<Nanoseconds> sorted = steps;
    std::sort(sorted.begin(), sorted.end());
    // A quarter of the steps up: steps of one refresh each, whichever others
    // skipped a refresh or two, and past the few a late callback shortened.
    const Nanoseconds one = sorted[sorted.size() / 4];
    if (one < FrameSchedule::kFastestRefresh || one > FrameSchedule::kSlowestRefresh)
        return std::nullopt;
    std::int64_t refreshes = 0;
    for (const Nanoseconds step : steps)
        refreshes += std::max<std::int64_t>(1, std::llround(double(step) / double(one)));
    const Nanoseconds period = (times.back() - times.front()) / refreshes;
    if (period < FrameSchedule::kFastestRefresh || period > FrameSchedule::kSlowestRefresh)
        return std::nullopt;
    return period;
}

} // namespace kadrix
