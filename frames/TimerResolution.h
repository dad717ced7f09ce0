#pragma once

namespace kadrix {

// Timers and waits exact to a millisecond for as long as one is held, where
// the system rounds them up to a coarser tick of its own unless a program
// asks (Windows: 15.6 ms), and keeps them so while the window is hidden,
// where the system would coarsen them again (Windows 11). Elsewhere it does
// nothing.
class TimerResolution {
public:
    TimerResolution();
    ~TimerResolution();

    TimerResolution(const TimerResolution&) = delete;
    TimerResolution& operator=(const TimerResolution&) = delete;

private:
    bool raised_ = false;
};

} // namespace kadrix
