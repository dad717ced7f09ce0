#pragma once

#include <QObject>

#include <cstdint>
#include <memory>

namespace kadrix {

// The wake-ups of playback and of the Wayland refresh clock: a timer on the
// GUI thread like any QTimer, but exact to well below a millisecond, where
// Qt's own timers round every wait up to a whole millisecond. Both wake once
// at a moment they name (startAt), each time anew; it also ticks at a period
// (start), whose due times stay fixed: a late tick does not push the later
// ones back, and ticks missed while the thread was busy come as one.
//
// Two kinds, chosen when building: on Linux a timerfd, which the kernel wakes
// at each due time to the microsecond (TickTimerLinux.cpp); elsewhere, or with
// KADRIX_PORTABLE_TIMER, Qt's precise timer, set to wake a little early, with
// the rest waited out on the steady clock (TickTimerPortable.cpp).
class TickTimer : public QObject {
    Q_OBJECT

public:
    explicit TickTimer(QObject* parent = nullptr);
    ~TickTimer() override;

    // Starts, or restarts, the period from now; 0 stops the timer.
    void start(std::uint32_t msec);
    // Ticks once at deadline, in nanoseconds of the steady clock: at once
    // when it has passed.
    void startAt(std::int64_t deadline);
    void stop();
    bool isActive() const { return active_; }
    std::uint32_t interval() const { return interval_; }
    // Milliseconds to the next tick, -1 when stopped.
    qint64 remainingTime() const;

signals:
    void timeout();

private:
    void Expired();

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::uint32_t interval_ = 0;
    bool active_ = false;
    bool once_ = false;
};

} // namespace kadrix
