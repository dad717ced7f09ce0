#pragma once

#include "SteadyClock.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kadrix {

// The times of a display's refreshes as a Wayland compositor tells them that
// has nothing but wl_surface's frame callbacks: each callback comes when the
// compositor has used the picture committed with it for a refresh, and gives
// that moment in whole milliseconds of a clock whose base is the
// compositor's own. A refresh's time is taken as when its callback was
// received, but never later than the compositor's own millisecond allows: on
// a busy machine the callback is read late, and the time stamp holds it back.
// The stamp's clock is read off against the steady clock by the least
// distance between the two seen lately (the callbacks read soonest), which is
// let grow slowly, so that two clocks that drift apart never make a refresh
// look earlier than it was.
class FrameCallbackTimes {
public:
    // The steady time of the refresh a callback with stamp, received at
    // received, tells of: never before it, a millisecond or so after at most.
    Nanoseconds Time(std::uint32_t stamp, Nanoseconds received);

    // The period of the display whose refreshes came at times (in order, one
    // a refresh at most, some refreshes maybe missing), once they measure
    // one: none yet. The shortest steps between them are one refresh each;
    // the others are counted in those, and the period is their whole span
    // over the refreshes it holds.
    static std::optional<Nanoseconds> Period(const std::vector<Nanoseconds>& times);

    // Refreshes the times must hold for Period to measure one: over fewer, the
    // millisecond a stamp is cut to weighs too much.
    static constexpr std::size_t kMeasured = 8;

private:
    // The stamp's milliseconds counted on past their wrap (49.7 days).
    std::int64_t Unwrapped(std::uint32_t stamp);

    std::optional<std::uint32_t> lastStamp_;
    std::int64_t wraps_ = 0;
    // The least distance from a stamp to its receipt, and when it was seen.
    std::optional<Nanoseconds> offset_;
    Nanoseconds offsetAt_ = 0;
};

} // namespace kadrix
