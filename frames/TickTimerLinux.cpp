/*
 * Turns a kernel timer into Qt signals on the thread's event loop. start and startAt arm one
 * timerfd, replacing whatever was set before; when it expires, the notifier calls Expired, which
 * reads the descriptor and emits timeout. active_ and once_ tell Expired whether to tick and
 * whether that tick is the last.
 */
#include "TickTimer.h"

#include "Error.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/timerfd.h>
#include <unistd.h>

namespace kadrix {
namespace {

timespec Milliseconds(std::uint32_t msec)
{
    // 1500 ms gives 1 s and 500'000'000 ns; the nanosecond part must stay below one second.
    return {static_cast<time_t>(msec / 1000), static_cast<long>(msec % 1000) * 1'000'000L};
}

} // namespace

struct TickTimer::Impl {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
};

TickTimer::TickTimer(QObject* parent) : QObject(parent), impl_(std::make_unique<Impl>())
{
    impl_->fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (impl_->fd < 0)
        throw Error(std::string("Cannot create the playback timer: ") + std::strerror(errno));
    impl_->notifier = new QSocketNotifier(impl_->fd, QSocketNotifier::Read, this);
    connect(impl_->notifier, &QSocketNotifier::activated, this, &TickTimer::Expired);
}

TickTimer::~TickTimer()
{
    // The notifier goes first, so that it never watches a closed descriptor.
    delete impl_->notifier;
    ::close(impl_->fd);
}

void TickTimer::start(std::uint32_t msec)
{
    if (msec == 0) {
        stop();
        return;
    }
    itimerspec schedule{};
    schedule.it_interval = Milliseconds(msec);
    // The first wait; left at zero it would disarm the timer despite the interval.
    schedule.it_value = Milliseconds(msec);
    ::timerfd_settime(impl_->fd, 0, &schedule, nullptr);
    interval_ = msec;
    active_ = true;
    once_ = false;
}

void TickTimer::startAt(std::int64_t deadline)
{
    // The steady clock is CLOCK_MONOTONIC; a time of 0 would disarm.
    itimerspec schedule{};
    deadline = std::max<std::int64_t>(deadline, 1);
    schedule.it_value = {static_cast<time_t>(deadline / 1'000'000'000), static_cast<long>(deadline % 1'000'000'000)};
    ::timerfd_settime(impl_->fd, TFD_TIMER_ABSTIME, &schedule, nullptr);
    active_ = true;
    once_ = true;
}

void TickTimer::stop()
{
    const itimerspec disarmed{};
    ::timerfd_settime(impl_->fd, 0, &disarmed, nullptr);
    active_ = false;
    // An expiry read by nobody yet must not tick after the stop.
    std::uint64_t expirations = 0;
    // The descriptor is non-blocking: with no expiry pending, read fails with EAGAIN and the loop
    // ends.
    while (::read(impl_->fd, &expirations, sizeof expirations) < 0 && errno == EINTR) {
    }
}

qint64 TickTimer::remainingTime() const
{
    if (!active_)
        return -1;
    itimerspec schedule{};
    if (::timerfd_gettime(impl_->fd, &schedule) != 0)
        return -1;
    // Rounded down: 2.9 ms left gives 2.
    return qint64(schedule.it_value.tv_sec) * 1000 + schedule.it_value.tv_nsec / 1'000'000;
}

void TickTimer::Expired()
{
    std::uint64_t expirations = 0;
    ssize_t got;
    do {
        got = ::read(impl_->fd, &expirations, sizeof expirations);
    } while (got < 0 && errno == EINTR);
    // However many expiries the count holds, one timeout follows.
    if (got != sizeof expirations || expirations == 0 || !active_)
        return;
    // Cleared before the signal, so a slot may call startAt again and stay active.
    if (once_)
        active_ = false;
    emit timeout();
}

} // namespace kadrix
