#include "FrameTimer.h"

#include "PictureQueue.h"
#include "RefreshClock.h"
#include "TickTimer.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace kadrix {
namespace {

// Longer than a hidden window's refreshes take (a second).
constexpr Nanoseconds kUnanswered = 3'000'000'000;

} // namespace

FrameTimer::FrameTimer(QWidget* window) : QObject(window), window_(window), wake_(new TickTimer(this))
{
    connect(wake_, &TickTimer::timeout, this, &FrameTimer::Woken);
}

FrameTimer::~FrameTimer() = default;

void FrameTimer::SetClock(std::unique_ptr<RefreshClock> clock)
{
    clock_ = std::move(clock);
    clockChosen_ = true;
    asked_.reset();
    // A picture taken ahead is handed over a refresh earlier than one drawn
    // would be, so that a late wake-up still finds it in time, and at least
    // 23 ms ahead: beside a busy loop, an X server put one picture in 400
    // handed over two refreshes ahead at 144 Hz (14 ms) up a refresh late,
    // and one in 1000 of those handed over 23 ms ahead. 23 ms is no whole
    // number of refreshes at 60, 75, 90, 100, 120, 144, 165 or 240 Hz.
    constexpr Nanoseconds kPictureLead = 23'000'000;
    if (Pictures())
        schedule_.SetLead(2, kPictureLead);
    else
        schedule_.SetLead(1);
    if (PictureQueue* pictures = Pictures())
        connect(pictures, &PictureQueue::failed, this, [this] { schedule_.SetLead(1); });
    if (clock_) {
        connect(clock_.get(), &RefreshClock::refreshed, this, &FrameTimer::Refreshed);
        schedule_.ExpectClock(SteadyNow());
        Arm();
    }
    emit clockChanged();
}

PictureQueue* FrameTimer::Pictures() const
{
    return clock_ ? clock_->Pictures() : nullptr;
}

void FrameTimer::WindowShown()
{
    // Finding the window system's clock takes round trips to it (a
    // connection of the clock's own, the extensions it asks about) that the
    // window's first picture need not wait for: it is found right after.
    if (clockChosen_ || painted_ || watching_ || !window_)
        return;
    watching_ = true;
    window_->installEventFilter(this);
}

bool FrameTimer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Paint && !painted_) {
        painted_ = true;
        watching_ = false;
        window_->removeEventFilter(this);
        // Once the picture painted now has gone to the window system.
        QMetaObject::invokeMethod(this, &FrameTimer::FindClock, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void FrameTimer::FindClock()
{
    // The window system's clock needs the window to be there: until it is,
    // and has shown its first picture, the timer alone ticks.
    if (clockChosen_ || !painted_ || !window_ || !window_->testAttribute(Qt::WA_WState_Created))
        return;
    SetClock(MakeRefreshClock(window_));
}

void FrameTimer::start(std::uint32_t msec)
{
    if (msec == 0) {
        stop();
        return;
    }
    FindClock();
    interval_ = msec;
    active_ = true;
    ++runs_;
    if (!fine_)
        fine_.emplace();
    schedule_.Start(SteadyNow(), msec);
    Arm();
}

void FrameTimer::stop()
{
    active_ = false;
    ++runs_;
    schedule_.Stop();
    wake_->stop();
    deadline_.reset();
    fine_.reset();
}

qint64 FrameTimer::remainingTime() const
{
    if (!active_ || !deadline_)
        return -1;
    return std::max<qint64>((*deadline_ - SteadyNow()) / 1'000'000, 0);
}

void FrameTimer::Arm()
{
    const FrameSchedule::Wait wait = schedule_.Next();
    // One question to the clock at a time: an answer to an earlier one comes
    // before any later refresh. One left unanswered for long (the window
    // system dropped it with a window it made anew) is asked again.
    const Nanoseconds now = SteadyNow();
    const bool answered = !asked_ || now - askedAt_ > kUnanswered;
    if (wait.refresh && clock_ && (answered || *wait.refresh < *asked_)) {
        asked_ = *wait.refresh;
        askedAt_ = now;
        clock_->NotifyAt(*wait.refresh);
    }
    deadline_ = wait.deadline;
    if (deadline_)
        wake_->startAt(*deadline_);
    else
        wake_->stop();
}

void FrameTimer::Handle(const std::optional<FrameSchedule::Line>& line)
{
    if (!line) {
        Arm();
        return;
    }
    line_ = *line;
    // The next refresh is asked for before the line is drawn, while it is
    // still well ahead: asked for late, an X server with no display answers
    // at once, with a time that says nothing of the refresh.
    Arm();
    const std::uint64_t runs = runs_;
    emit timeout();
    // The line is drawn by now: later than the schedule took it to be, on a
    // busy machine, it goes up later, and the next one waits. The tick may
    // have stopped or restarted the timer; stopped, the clock may still be
    // measured.
    if (schedule_.Finished(SteadyNow()) || runs != runs_)
        Arm();
}

void FrameTimer::Refreshed(quint64 msc, qint64 time)
{
    std::optional<Nanoseconds> asked;
    if (asked_ && (msc >= *asked_ || *asked_ == 0)) {
        asked = askedAt_;
        asked_.reset();
    }
    Handle(schedule_.Refreshed(msc, time, SteadyNow(), asked));
}

void FrameTimer::Woken()
{
    if (!active_)
        return;
    // A refresh told of while the thread was busy counts before the wake.
    if (clock_)
        clock_->Drain();
    if (!active_ || wake_->isActive())
        return; // a refresh drew the line and set the next wake
    Handle(schedule_.Woken(SteadyNow()));
}

} // namespace kadrix
