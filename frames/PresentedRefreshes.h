#pragma once

#include "FrameSchedule.h"

#include <cstdint>
#include <deque>
#include <optional>

namespace kadrix {

// A display's refreshes as a compositor lets a window know them that tells
// it nothing but when each of its pictures went up (Wayland's presentation
// feedback): the picture's time, the display's period, and the display's own
// count of its refreshes where it keeps one (none, 0, where it does not, as a
// headless compositor). The refreshes are numbered by that count while it
// comes from one display, else by their times.
//
// Between pictures the refreshes are foretold on the period from the last
// picture. The period is the one the compositor gives until pictures over
// enough refreshes measure it (a compositor with no display behind it gives
// one it does not keep); from then on, a picture off the refreshes foretold
// moves them only part of the way, a tenth of a refresh at most: timestamps
// taken in software stray by a millisecond or two, a busy compositor is late
// with a picture now and then, and whoever follows the refreshes takes a
// jump in them for another period.
class PresentedRefreshes {
public:
    struct Picture {
        // When it went up, in nanoseconds of the steady clock.
        Nanoseconds time = 0;
        // The display's period as the compositor gives it; 0 unknown (a
        // display of variable rate).
        Nanoseconds period = 0;
        // The display's count of its refreshes, 0 where it keeps none.
        std::uint64_t count = 0;
        // Which display counted, 0 unknown.
        std::uintptr_t display = 0;
    };

    // The number of the refresh the picture went up on. Pictures are told
    // in the order they went up; one told twice (two questions about one
    // picture) keeps its number, and a later one is on a later refresh.
    std::uint64_t Presented(const Picture& picture);

    // Whether refreshes can be foretold: a picture went up, and the period
    // is known.
    bool Foretells() const { return last_ && period_ > 0; }
    // The latest refresh at or before now.
    std::uint64_t Latest(Nanoseconds now) const;
    // When refresh msc comes, or came.
    Nanoseconds TimeOf(std::uint64_t msc) const;
    Nanoseconds Period() const { return static_cast<Nanoseconds>(period_); }

private:
    // From one picture to the next.
    struct Step {
        std::uint64_t refreshes;
        Nanoseconds time;
    };

    double MscAt(Nanoseconds time) const;
    void Measure();

    std::optional<Picture> last_;
    std::uint64_t lastMsc_ = 0;
    // The period the compositor gave last, 0 none.
    Nanoseconds given_ = 0;
    // The latest steps, to measure the period by, and the period measured
    // (0 not yet).
    std::deque<Step> steps_;
    double measured_ = 0;
    // Whether the last picture was on the refreshes foretold.
    bool lastOn_ = true;
    // The refreshes foretold: the period, and a refresh and its time.
    double period_ = 0;
    std::uint64_t anchorMsc_ = 0;
    Nanoseconds anchorTime_ = 0;
};

} // namespace kadrix
