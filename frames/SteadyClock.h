#pragma once

#include <chrono>
#include <cstdint>

namespace kadrix {

// Nanoseconds of the steady clock.
using Nanoseconds = std::int64_t;

// The steady clock now: the one time of the schedule, the refresh clocks, the
// wake-ups and the frame log, so that their times compare.
inline Nanoseconds SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace kadrix
