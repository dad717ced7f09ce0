#pragma once

#include "FrameSchedule.h"
#include "TimerResolution.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>

class QWidget;

namespace kadrix {

class PictureQueue;
class RefreshClock;
class TickTimer;

// The playback timer: ticks at the pace set, each tick timed for the display
// so that its line reaches the eye (FrameSchedule), by the refresh clock of
// the window's screen where the window system has one, else by a precise
// timer alone. Like the timer it stands for, it starts a new period at each
// start, and is active from a start to a stop.
class FrameTimer : public QObject {
    Q_OBJECT

public:
    // window: the window the lines are shown in, whose screen's refreshes
    // count; also the parent.
    explicit FrameTimer(QWidget* window);
    ~FrameTimer() override;

    // Starts, or restarts, the grid from now; 0 stops the timer.
    void start(std::uint32_t msec);
    void stop();
    bool isActive() const { return active_; }
    std::uint32_t interval() const { return interval_; }
    // Milliseconds to the latest time the next tick comes at, -1 when stopped.
    qint64 remainingTime() const;

    // The window is up: its refresh clock is found once the window's first
    // picture is, and measured before the first line needs it.
    void WindowShown();
    // The clock to follow instead of the window system's (tests), or none.
    void SetClock(std::unique_ptr<RefreshClock> clock);
    RefreshClock* Clock() const { return clock_.get(); }
    // Where the window system takes the lines' pictures ahead, each for its
    // refresh (Line().up): the queue to hand them to, else none.
    PictureQueue* Pictures() const;
    // The line of the tick being handled.
    const FrameSchedule::Line& Line() const { return line_; }
    const FrameSchedule& Schedule() const { return schedule_; }

signals:
    void timeout();
    // Clock() and Pictures() are others now.
    void clockChanged();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Arm();
    void Handle(const std::optional<FrameSchedule::Line>& line);
    void Refreshed(quint64 msc, qint64 time);
    void Woken();
    void FindClock();

    QWidget* window_;
    TickTimer* wake_;
    std::unique_ptr<RefreshClock> clock_;
    bool clockChosen_ = false;
    // Whether the window's first picture is up, and whether it is watched for.
    bool painted_ = false;
    bool watching_ = false;
    FrameSchedule schedule_;
    FrameSchedule::Line line_;
    // The refresh asked for and not yet told of.
    std::optional<std::uint64_t> asked_;
    Nanoseconds askedAt_ = 0;
    std::optional<Nanoseconds> deadline_;
    std::uint32_t interval_ = 0;
    bool active_ = false;
    // Starts and stops so far: whether a tick started or stopped the timer.
    std::uint64_t runs_ = 0;
    // Held while active: the waits for the next line and the clock's own are
    // as exact as the system can make them.
    std::optional<TimerResolution> fine_;
};

} // namespace kadrix
