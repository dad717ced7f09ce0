#include "TimerResolution.h"

#include <windows.h>

#include <timeapi.h>

namespace kadrix {
namespace {

constexpr UINT kMillisecond = 1;

// Windows 11 ignores the timer resolution a process asked for while its
// windows are minimised or covered, unless the process takes that policy
// into its own hands (ControlMask) and turns it off (StateMask 0); handing
// every policy back to the system is ControlMask 0.
void HonourResolutionWhenHidden(bool honour)
{
    PROCESS_POWER_THROTTLING_STATE state{};
    state.Version = PROCESS_POWER_THROTTLING_CURRENT_VERSION;
    state.ControlMask = honour ? PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION : 0;
    state.StateMask = 0;
    // Windows 10 knows no such policy, and Wine has none: nothing to keep.
    SetProcessInformation(GetCurrentProcess(), ProcessPowerThrottling, &state, sizeof state);
}

} // namespace

TimerResolution::TimerResolution()
{
    HonourResolutionWhenHidden(true);
    raised_ = timeBeginPeriod(kMillisecond) == TIMERR_NOERROR;
}

TimerResolution::~TimerResolution()
{
    if (raised_)
        timeEndPeriod(kMillisecond);
    HonourResolutionWhenHidden(false);
}

} // namespace kadrix
