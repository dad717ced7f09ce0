#pragma once

#include "PolledClock.h"
#include "RefreshClock.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace kadrix {

// The window system's side of a PolledRefreshClock.
class RefreshCounter {
public:
    virtual ~RefreshCounter() = default;

    // Why the window system counts no refreshes at all, asked once before
    // anything else; empty when it may.
    virtual std::string Unusable() { return {}; }
    // Its latest refresh as it tells it now, in times of the steady clock.
    virtual polled::Reading Read() = 0;
    // Returns with the window system's next picture; false when the call
    // fails.
    virtual bool WaitForPicture() = 0;
};

// A refresh clock whose window system answers, when asked, its latest
// refresh (polled::Reading), read on a thread of the clock's own, since its
// waits block. The thread sleeps until a refresh is asked for, and then until
// shortly before it comes. Before any refresh is told, the answers are judged
// (polled::Judge): a window system that only pretends to count, as Wine's
// desktop compositor does, tells of nothing, so that the timer leads, and is
// judged again a few seconds later while refreshes are still asked for.
//
// The refreshes found are handed to the GUI thread in order, the latest one
// kept for Drain(); none is handed on once the clock is gone.
class PolledRefreshClock final : public RefreshClock {
public:
    // name: what the window system's clock is, for the frame log.
    PolledRefreshClock(std::unique_ptr<RefreshCounter> counter, QString name, QObject* parent = nullptr);
    // Stops and joins the thread.
    ~PolledRefreshClock() override;

    void NotifyAt(std::uint64_t msc) override;
    void Drain() override;
    // The name, and why the clock is not followed where it is not.
    QString Name() const override;

    // Why the window system's answers are not followed; empty while they
    // are, or have not been judged yet.
    QString NotFollowedBecause() const;

private:
    struct Refresh {
        std::uint64_t msc;
        Nanoseconds time;
    };

    void Run();
    void Serve();
    polled::Judgement JudgeAnswers();
    bool Step();
    void Tell(const polled::Reading& reading, Nanoseconds now);
    // Sleeps until until, or until stopped or woken says so, which is asked
    // with the clock's state locked.
    void SleepUntil(Nanoseconds until, const std::function<bool()>& woken);
    bool Stopping() const;

    const std::unique_ptr<RefreshCounter> counter_;
    const QString name_;
    // Touched by the thread alone.
    bool pictureWaits_ = true;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    // The refresh asked for, 0 for the next one.
    std::optional<std::uint64_t> asked_;
    // The latest refresh found and not yet handed on.
    std::optional<Refresh> told_;
    QString why_;

    std::thread thread_;
};

} // namespace kadrix
