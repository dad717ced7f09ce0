#include "RefreshClock.h"

namespace kadrix {

// A window system that tells of no refreshes: the timer alone ticks.
std::unique_ptr<RefreshClock> MakeRefreshClock(QWidget*)
{
    return nullptr;
}

} // namespace kadrix
