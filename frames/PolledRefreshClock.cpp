#include "PolledRefreshClock.h"
#include "SteadyClock.h"


#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace kadrix {
namespace {

// A window system judged not to count is judged again this long after, if
// refreshes are still asked for: its compositor may come back (a remote
// session that ended, a display driver restarted).
constexpr Nanoseconds kJudgeAgain = 5'000'000'000;

std::chrono::steady_clock::time_point TimePoint(Nanoseconds time)
{
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(time)));
}

} // namespace

PolledRefreshClock::PolledRefreshClock(std::unique_ptr<RefreshCounter> counter, QString name, QObject* parent)
    : RefreshClock(parent), counter_(std::move(counter)), name_(std::move(name))
{
    const std::string unusable = counter_->Unusable();
    if (!unusable.empty()) {
        why_ = QString::fromStdString(unusable);
        return; // no thread: nothing will ever be told
    }
    thread_ = std::thread([this] { Run(); });
}

PolledRefreshClock::~PolledRefreshClock()
{
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void PolledRefreshClock::NotifyAt(std::uint64_t msc)
{
    {
        const std::lock_guard lock(mutex_);
        asked_ = msc;
    }
    wake_.notify_all();
}

void PolledRefreshClock::Drain()
{
    std::optional<Refresh> told;
    {
        const std::lock_guard lock(mutex_);
        told = std::exchange(told_, std::nullopt);
    }
    if (told)
        emit refreshed(told->msc, told->time);
}

QString PolledRefreshClock::Name() const
{
    const QString why = NotFollowedBecause();
    if (why.isEmpty())
        return name_;
    return name_ + QStringLiteral(", which tells of no refreshes (") + why + QStringLiteral("): the timer leads");
}

QString PolledRefreshClock::NotFollowedBecause() const
{
    const std::lock_guard lock(mutex_);
    return why_;
}

bool PolledRefreshClock::Stopping() const
{
    const std::lock_guard lock(mutex_);
    return stop_;
}

void PolledRefreshClock::SleepUntil(Nanoseconds until, const std::function<bool()>& woken)
{
    std::unique_lock lock(mutex_);
    wake_.wait_until(lock, TimePoint(until), [&] { return stop_ || woken(); });
}

void PolledRefreshClock::Run()
{
    try {
        Serve();
    } catch (const std::exception& error) {
        // Nothing more is told; the timer leads.
        const std::lock_guard lock(mutex_);
        why_ = QString::fromStdString(error.what());
    }
}

void PolledRefreshClock::Serve()
{
    bool trusted = false;
    // When the answers may be judged again.
    Nanoseconds judgeAt = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stop_)
            return;
        if (!asked_) {
            wake_.wait(lock); // nothing asked: nothing to wake for
            continue;
        }
        if (!trusted && SteadyNow() < judgeAt) {
            wake_.wait_until(lock, TimePoint(judgeAt));
            continue;
        }
        lock.unlock();
        if (trusted) {
            trusted = Step();
            lock.lock();
            if (!trusted)
                judgeAt = 0; // a call failed: judged again at once
            continue;
        }
        const polled::Judgement judgement = JudgeAnswers();
        lock.lock();
        if (judgement.verdict == polled::Verdict::Display) {
            trusted = true;
            why_.clear();
        } else if (judgement.verdict == polled::Verdict::Stub) {
            why_ = QString::fromStdString(judgement.why);
            judgeAt = SteadyNow() + kJudgeAgain;
        }
    }
}

polled::Judgement PolledRefreshClock::JudgeAnswers()
{
    std::vector<polled::Reading> readings{counter_->Read()};
    for (;;) {
        polled::Judgement judgement = polled::Judge(readings);
        if (judgement.verdict != polled::Verdict::Undecided)
            return judgement;
        const polled::Reading last = readings.back();
        polled::Reading next;
        if (pictureWaits_) {
            const Nanoseconds before = SteadyNow();
            const bool waited = counter_->WaitForPicture();
            next = counter_->Read();
            if (!waited || polled::WaitReturnedAtOnce(SteadyNow() - before, last, next))
                pictureWaits_ = false;
        } else {
            SleepUntil(SteadyNow() + last.period, [] { return false; });
            next = counter_->Read();
        }
        if (Stopping())
            return {};
        readings.push_back(next);
    }
}

bool PolledRefreshClock::Step()
{
    const polled::Reading reading = counter_->Read();
    if (!reading.answered)
        return false;
    std::uint64_t target = 0;
    {
        const std::lock_guard lock(mutex_);
        if (!asked_)
            return true;
        if (*asked_ == 0)
            asked_ = reading.refresh + 1;
        target = *asked_;
    }
    const Nanoseconds now = SteadyNow();
    const polled::Step step = polled::Plan(reading, target, now, pictureWaits_);
    switch (step.kind) {
    case polled::Step::Tell:
        Tell(reading, now);
        break;
    case polled::Step::WaitForPicture: {
        const bool waited = counter_->WaitForPicture();
        if (!waited || polled::WaitReturnedAtOnce(SteadyNow() - now, reading, counter_->Read()))
            pictureWaits_ = false;
        break;
    }
    case polled::Step::Sleep:
        // A new question may want an earlier refresh.
        SleepUntil(step.until, [this, target] { return asked_ != target; });
        break;
    }
    return true;
}

void PolledRefreshClock::Tell(const polled::Reading& reading, Nanoseconds now)
{
    {
        const std::lock_guard lock(mutex_);
        // Asked anew meanwhile for a later refresh, or for the next one:
        // that question is still to be answered.
        if (asked_ && *asked_ != 0 && *asked_ <= reading.refresh)
            asked_.reset();
        // A time still to come is one the window system foretold.
        told_ = Refresh{reading.refresh, std::min(reading.time, now)};
    }
    // The clock as context: a refresh found as the clock goes is dropped
    // with it.
    QMetaObject::invokeMethod(this, [this] { Drain(); }, Qt::QueuedConnection);
}

} // namespace kadrix
