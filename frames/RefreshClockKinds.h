#pragma once

#include "RefreshClock.h"

namespace kadrix {

// The refresh clock of each window system, where this system has it; none
// when the window system does not tell of refreshes.
std::unique_ptr<RefreshClock> MakeX11RefreshClock(QWidget* window);
std::unique_ptr<RefreshClock> MakeWaylandRefreshClock(QWidget* window);

} // namespace kadrix
