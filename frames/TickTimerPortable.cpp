#include "TickTimer.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace kadrix {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

// Qt wakes up to a millisecond after the time it is asked for: the wake is
// set this much before the due time, and the rest is waited out on the clock.
constexpr milliseconds kWakeEarly{1};

} // namespace

struct TickTimer::Impl {
    QTimer wake;
    Clock::time_point due;

    void Arm()
    {
        const auto early = duration_cast<milliseconds>(due - kWakeEarly - Clock::now());
        wake.start(static_cast<int>(std::max<milliseconds::rep>(early.count(), 0)));
    }
};

TickTimer::TickTimer(QObject* parent) : QObject(parent), impl_(std::make_unique<Impl>())
{
    impl_->wake.setTimerType(Qt::PreciseTimer);
    impl_->wake.setSingleShot(true);
    connect(&impl_->wake, &QTimer::timeout, this, &TickTimer::Expired);
}

TickTimer::~TickTimer() = default;

void TickTimer::start(std::uint32_t msec)
{
    if (msec == 0) {
        stop();
        return;
    }
    interval_ = msec;
    active_ = true;
    once_ = false;
    impl_->due = Clock::now() + milliseconds(msec);
    impl_->Arm();
}

void TickTimer::startAt(std::int64_t deadline)
{
    active_ = true;
    once_ = true;
    impl_->due = Clock::time_point(std::chrono::nanoseconds(deadline));
    impl_->Arm();
}

void TickTimer::stop()
{
    impl_->wake.stop();
    active_ = false;
}

qint64 TickTimer::remainingTime() const
{
    if (!active_)
        return -1;
    return std::max<qint64>(duration_cast<milliseconds>(impl_->due - Clock::now()).count(), 0);
}

void TickTimer::Expired()
{
    if (!active_)
        return;
    if (impl_->due - Clock::now() > 2 * kWakeEarly) {
        impl_->Arm(); // woken far too early: sleep again rather than spin
        return;
    }
    while (Clock::now() < impl_->due) {
    }
    if (once_) {
        active_ = false;
        emit timeout();
        return;
    }
    // The next due time is the first one on the grid still ahead, so ticks
    // missed while the thread was busy come as one.
    const auto now = Clock::now();
    const milliseconds period(interval_);
    impl_->due += period;
    if (impl_->due <= now)
        impl_->due += period * ((now - impl_->due) / period + 1);
    impl_->Arm();
    emit timeout();
}

} // namespace kadrix
