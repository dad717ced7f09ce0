#pragma once

#include "FrameSchedule.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace kadrix {

// A refresh clock that is read rather than heard from: the window system
// answers, whenever it is asked, the number and time of its latest refresh
// and its refresh period (the Windows desktop compositor does). A thread
// waits for the refresh it needs between readings; these rules say whether
// a display stands behind the answers at all, and how to wait without
// waking at every refresh.
namespace polled {

// What the window system answered, and when it was asked. Times are
// nanoseconds of the steady clock.
struct Reading {
    // The call succeeded.
    bool answered = true;
    std::uint64_t refresh = 0;
    Nanoseconds time = 0;
    Nanoseconds period = 0;
    Nanoseconds at = 0;
};

enum class Verdict {
    Undecided, // read again after a wait
    Display,
    Stub,
};

struct Judgement {
    Verdict verdict = Verdict::Undecided;
    // Why it is a stub, for the frame log.
    std::string why;
};

// Judges readings taken one after another, a wait apart: a display counts its
// refreshes at a display's pace, and their times follow the count. Decides at
// the latest once the readings span three of the periods they tell.
Judgement Judge(std::span<const Reading> readings);

// What the waiting thread does next for refresh target, the latest reading
// in hand.
struct Step {
    enum Kind {
        Tell, // the reading's refresh is the one asked for, or later
        WaitForPicture, // the window system's own wait for its next picture
        Sleep, // read again at until
    };
    Kind kind = Sleep;
    Nanoseconds until = 0;
};

// pictureWaits: whether the window system's wait for its next picture
// really waits (a stub returns at once). Sleeps till just after the refresh
// before target, then waits on the window system, or sleeps again till just
// after target where its wait does not wait. A refresh that stays away long
// after its time (the display is off) is looked for only now and then, the
// more seldom the longer it stays away.
Step Plan(const Reading& latest, std::uint64_t target, Nanoseconds now, bool pictureWaits);

// A wait for the next picture that came back this soon with no new refresh
// did not wait: the window system's wait is a stub.
bool WaitReturnedAtOnce(Nanoseconds waited, const Reading& before, const Reading& after);

// A counter of ticks at frequency ticks a second, in nanoseconds, without
// overflowing for any time a machine stays up.
Nanoseconds TicksToNanoseconds(std::int64_t ticks, std::int64_t frequency);

// What to add to the times of another clock that runs at the steady clock's
// rate to have the steady clock's: read between two readings of the steady
// clock, the closest pair of a few tries.
Nanoseconds MeasureOffset(const std::function<Nanoseconds()>& steadyNow,
                          const std::function<Nanoseconds()>& otherNow);

} // namespace polled
} // namespace kadrix
