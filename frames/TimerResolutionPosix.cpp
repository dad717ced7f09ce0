#include "TimerResolution.h"

namespace kadrix {

// The system's timers are exact without asking (a Linux timerfd).
TimerResolution::TimerResolution() = default;

TimerResolution::~TimerResolution() = default;

} // namespace kadrix
