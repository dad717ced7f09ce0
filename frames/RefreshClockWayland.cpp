#include "FrameCallbackTimes.h"
#include "PresentedRefreshes.h"
#include "RefreshClockKinds.h"
#include "SteadyClock.h"
#include "TickTimer.h"

#include "presentation-time-client-protocol.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace kadrix {
namespace {

Nanoseconds Read(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return Nanoseconds(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The request wp_presentation_feedback hides the object's type of that name.
using Feedback = struct wp_presentation_feedback;

// Refreshes that frame callbacks tell of, pictures of the window's going up
// on each, before presentation feedback that has not said "presented" of any
// of them is taken to say nothing: a compositor that keeps it says so of a
// picture within a refresh or two (sway 1.7 headless says "discarded" of a
// few, nothing of the others).
constexpr int kNeverPresented = 5;

// How long after a frame callback the others of the same refresh have all
// come: a compositor sends them together.
constexpr int kSameRefreshMs = 2;

// Refreshes before one asked for from which each shows a picture of the
// clock's own, when frame callbacks tell of them.
constexpr std::uint64_t kProbed = 2;

// Steps of one refresh each the period is measured over, by frame callbacks.
constexpr std::size_t kMeasuredSteps = 64;

// What the compositor said of one picture: its presentation feedback, or
// its frame callback.
struct Outcome {
    // The question's number, in the order they were asked.
    std::uint64_t question = 0;
    // The line drawn, or 0 for a question of the clock's own.
    std::uint64_t frame = 0;
    bool fed = false;
    bool presented = false;
    PresentedRefreshes::Picture picture;
    bool called = false;
    std::uint32_t stamp = 0;
    Nanoseconds received = 0;
    // The question's last answer.
    bool last = false;
};

class WaylandRefreshClock;

// One question about the next picture the window commits.
struct Question {
    WaylandRefreshClock* clock;
    Feedback* feedback;
    wl_callback* callback;
    std::uintptr_t output = 0;
    Outcome outcome;
};

// The refreshes of the screen a window is on, as a Wayland compositor lets
// them be known: it tells a window nothing between its pictures, but of each
// picture asked about when it went up. Where the compositor has
// presentation-time, its feedback tells that moment, the display's period
// and, where the display counts them, its refresh count. Where it has none
// (kwin 5.27 on its virtual output), or its feedback never says a picture was
// presented (sway 1.7 headless says "discarded" of every picture), the
// picture's frame callback tells when the compositor used it for a refresh,
// to the millisecond, and the period is measured from them: at the start,
// over a few refreshes running that each show a picture of the clock's own
// (a pixel of the window painted again). Where presentation-time is offered,
// both are asked until its feedback says either.
//
// Every picture the window paints is asked about once. The refreshes in
// between are foretold (PresentedRefreshes), and a refresh asked for is told
// of when it is foretold to come, with a precise timer; yet not before the
// picture painted after the refresh told before has gone up, or a refresh
// later at most: a compositor that fell behind would get the next picture
// before it showed that one, and throw that one away unseen.
// While the compositor shows nothing of the window (hidden, minimised: it
// throws the pictures away, or Qt stops sending them once the compositor
// stops answering its frame callbacks, and the window is no longer exposed),
// nothing is foretold; the first picture that goes up again brings the
// refreshes back.
//
// The questions live on an event queue of the clock's own, read by a thread
// of its own. Qt's Wayland plugin (6.4) reads the display in a thread of its
// own and dispatches its default queue on the GUI thread, and frame
// callbacks on a queue of their own in another thread; libwayland lets every
// thread that prepared to read take part in each read of the socket, and
// each then dispatches its own queue only. The clock's thread hands the
// answers over to the GUI thread in a queued call, and never waits for it.
class WaylandRefreshClock final : public RefreshClock {
public:
    // What leads: presentation-time, frame callbacks, or, until the feedback
    // has said either, neither yet.
    enum class Source { Undecided, Presentation, FrameCallbacks };

    WaylandRefreshClock(QWidget* window, wl_display* display, wl_event_queue* queue, wp_presentation* presentation,
                        clockid_t clock)
        : window_(window), display_(display), queue_(queue), presentation_(presentation), clock_(clock),
          wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), foretell_(new TickTimer(this)),
          source_(presentation ? Source::Undecided : Source::FrameCallbacks)
    {
        connect(foretell_, &TickTimer::timeout, this, &WaylandRefreshClock::Answer);
        settle_.setSingleShot(true);
        connect(&settle_, &QTimer::timeout, this, &WaylandRefreshClock::Settle);
        window->installEventFilter(this);
        for (QWidget* widget : window->findChildren<QWidget*>())
            widget->installEventFilter(this);
        if (wake_ >= 0)
            reader_ = std::thread([this] { ReadEvents(); });
        MeasureNext();
    }

    ~WaylandRefreshClock() override
    {
        if (reader_.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
            reader_.join();
        }
        if (wake_ >= 0)
            close(wake_);
        for (Question* question : questions_) {
            if (question->feedback)
                wp_presentation_feedback_destroy(question->feedback);
            if (question->callback)
                wl_callback_destroy(question->callback);
            delete question;
        }
        if (presentation_)
            wp_presentation_destroy(presentation_);
        wl_event_queue_destroy(queue_);
    }

    bool Usable() const { return reader_.joinable(); }

    void NotifyAt(std::uint64_t msc) override
    {
        asked_ = msc;
        if (msc == 0 && source_ == Source::FrameCallbacks && period_ > 0)
            asked_ = lastMsc_ + 1;
        else if (msc == 0 && Foretelling())
            asked_ = refreshes_.Latest(SteadyNow()) + 1;
        Answer();
    }

    void Drain() override
    {
        std::vector<Outcome> outcomes;
        {
            const std::lock_guard lock(mutex_);
            outcomes.swap(inbox_);
        }
        // Both answers of a question may come in either order.
        std::sort(outcomes.begin(), outcomes.end(),
                  [](const Outcome& a, const Outcome& b) { return a.question < b.question; });
        for (const Outcome& outcome : outcomes)
            Take(outcome);
        Answer();
    }

    void BeforeDrawing(std::uint64_t frame) override
    {
        // The line's picture is painted next: the first paint asks about it,
        // and the paints of its other widgets go with it.
        drawing_ = frame;
        drawingAsked_ = false;
    }

    void AfterDrawing(std::uint64_t frame, std::uint64_t) override
    {
        drawing_ = 0;
        // Qt keeps the picture of a window the compositor does not show and
        // sends only the latest once it does: this one went nowhere, and a
        // later picture must not answer for it.
        if (Exposed() && askedFrame_ == frame)
            return;
        if (askedFrame_ == frame)
            unsent_.insert(frame);
        emit discarded(frame);
    }

    bool ReportsPresentation() const override { return true; }

    QString Name() const override
    {
        switch (source_) {
        case Source::Undecided:
            return QStringLiteral("Wayland presentation-time, not yet answered");
        case Source::Presentation:
            return QStringLiteral("Wayland presentation-time");
        case Source::FrameCallbacks:
            break;
        }
        return presentation_ ? QStringLiteral("Wayland frame callbacks (the presentation feedback never says presented)")
                             : QStringLiteral("Wayland frame callbacks (no presentation-time)");
    }

private:
    static const wp_presentation_feedback_listener kListener;
    static const wl_callback_listener kCallbackListener;

    // A line whose picture went up on a refresh a frame callback told of,
    // while it is not yet known whether a later line's replaced it there:
    // the refresh, or while the period is measured, its place among those
    // told.
    struct CalledLine {
        std::uint64_t frame = 0;
        std::uint64_t msc = 0;
        Nanoseconds time = 0;
        std::size_t index = 0;
    };

    bool Exposed() const
    {
        const QWindow* handle = window_ ? window_->windowHandle() : nullptr;
        return handle && handle->isExposed();
    }

    bool Foretelling() const { return refreshes_.Foretells() && !stopped_ && Exposed(); }

    bool AsksFeedback() const { return presentation_ && source_ != Source::FrameCallbacks; }
    bool AsksCallbacks() const { return source_ != Source::Presentation; }

    // Asks about the window's next picture, for the line frame (0: for the
    // clock itself); not while Qt sends no pictures (questions would pile
    // up unanswered), nor while the window has no surface.
    bool Ask(std::uint64_t frame)
    {
        if (!Exposed())
            return false;
        QWindow* handle = window_->windowHandle();
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        // Fetched anew every time: Qt makes the window a new surface when it
        // is hidden and shown again.
        auto* surface =
            native ? static_cast<wl_surface*>(native->nativeResourceForWindow("surface", handle)) : nullptr;
        if (!surface)
            return false;
        auto* question = new Question{this, nullptr, nullptr, 0, {}};
        question->outcome.question = ++questionsAsked_;
        question->outcome.frame = frame;
        if (AsksFeedback())
            question->feedback = wp_presentation_feedback(presentation_, surface);
        if (AsksCallbacks()) {
            // The callback on the clock's own queue: a wrapper of Qt's surface
            // that hands its new objects to that queue.
            auto* wrapper = static_cast<wl_surface*>(wl_proxy_create_wrapper(surface));
            wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue_);
            question->callback = wl_surface_frame(wrapper);
            wl_proxy_wrapper_destroy(wrapper);
        }
        {
            const std::lock_guard lock(mutex_);
            questions_.insert(question);
        }
        // No answer can come before the commit that follows on this thread.
        if (question->feedback)
            wp_presentation_feedback_add_listener(question->feedback, &kListener, question);
        if (question->callback)
            wl_callback_add_listener(question->callback, &kCallbackListener, question);
        return true;
    }

    // On the reading thread: one of the question's answers came, and goes
    // to the GUI thread on its own: a compositor may leave the other
    // unanswered (sway 1.7 says nothing of the feedback of a picture
    // replaced before a refresh).
    void Answered(Question* question, Outcome outcome)
    {
        outcome.question = question->outcome.question;
        outcome.frame = question->outcome.frame;
        const bool last = !question->feedback && !question->callback;
        outcome.last = last;
        {
            const std::lock_guard lock(mutex_);
            if (last)
                questions_.erase(question);
            batch_.push_back(outcome);
        }
        if (last)
            delete question;
    }

    void Take(const Outcome& outcome)
    {
        answered_ = std::max(answered_, outcome.question);
        if (outcome.frame != 0 && unsent_.count(outcome.frame)) {
            if (outcome.last)
                unsent_.erase(outcome.frame);
            return;
        }
        switch (source_) {
        case Source::Presentation:
            TakeFeedback(outcome);
            break;
        case Source::FrameCallbacks:
            TakeCallback(outcome);
            break;
        case Source::Undecided:
            Decide(outcome);
            break;
        }
    }

    // Until the feedback says a picture was presented, or frame callbacks
    // have told of so many refreshes that it would have: the answers wait.
    void Decide(const Outcome& outcome)
    {
        if (outcome.fed && outcome.presented) {
            Lead(Source::Presentation);
            TakeFeedback(outcome);
            return;
        }
        undecided_.push_back(outcome);
        if (!outcome.called)
            return;
        if (!undecidedStamp_ || outcome.stamp != *undecidedStamp_)
            ++calledRefreshes_;
        undecidedStamp_ = outcome.stamp;
        if (calledRefreshes_ >= kNeverPresented) {
            Lead(Source::FrameCallbacks);
            return;
        }
        calledQuestion_ = std::max(calledQuestion_, outcome.question);
        MeasureNext();
    }

    void Lead(Source source)
    {
        source_ = source;
        std::vector<Outcome> waiting;
        waiting.swap(undecided_);
        replaying_ = true;
        for (const Outcome& outcome : waiting)
            source == Source::Presentation ? TakeFeedback(outcome) : TakeCallback(outcome);
        replaying_ = false;
        MeasureNext();
    }

    void TakeFeedback(const Outcome& outcome)
    {
        if (!outcome.fed)
            return; // asked before the feedback was
        if (!outcome.presented) {
            // Thrown away: the compositor may have stopped showing the window.
            stopped_ = true;
            if (outcome.frame != 0)
                emit discarded(outcome.frame);
            return;
        }
        stopped_ = false;
        const std::uint64_t msc = refreshes_.Presented(outcome.picture);
        if (outcome.frame != 0)
            emit presented(outcome.frame, msc, outcome.picture.time);
    }

    void TakeCallback(const Outcome& outcome)
    {
        if (!outcome.called)
            return; // asked before the callbacks were
        calledQuestion_ = std::max(calledQuestion_, outcome.question);
        if (!lastStamp_ || outcome.stamp != *lastStamp_) {
            // A refresh not told before: the line that went up last before it
            // is shown, and stays up until a later refresh.
            SettleLine();
            Observed(outcome.stamp, times_.Time(outcome.stamp, outcome.received));
        } else if (line_ && outcome.frame != 0) {
            // A later line's picture went up on the same refresh: this one
            // never did.
            const std::uint64_t frame = line_->frame;
            line_.reset();
            emit discarded(frame);
        }
        if (outcome.frame != 0) {
            line_ = CalledLine{outcome.frame, lastMsc_, lastTime_, period_ == 0 ? called_.size() - 1 : 0};
            settle_.start(kSameRefreshMs);
        }
        if (!replaying_)
            MeasureNext();
    }

    // A refresh the frame callbacks told of, at time: numbered on from the
    // last one by the period (1 while it is measured, when the clock's own
    // pictures go up on refreshes one after the other).
    void Observed(std::uint32_t stamp, Nanoseconds time)
    {
        const Nanoseconds step = lastStamp_ ? time - lastTime_ : 0;
        const std::uint64_t refreshes =
            !lastStamp_ ? 1 : period_ > 0 ? std::max<std::int64_t>(1, std::llround(double(step) / double(period_))) : 1;
        lastStamp_ = stamp;
        lastMsc_ += refreshes;
        lastTime_ = time;
        if (period_ == 0) {
            called_.push_back(time);
            Measure();
            return;
        }
        // The period, measured on: over the latest steps of one refresh.
        if (refreshes == 1 && std::abs(double(step - period_)) < 0.25 * double(period_)) {
            steps_.push_back(step);
            if (steps_.size() > kMeasuredSteps)
                steps_.pop_front();
            Nanoseconds sum = 0;
            for (const Nanoseconds s : steps_)
                sum += s;
            period_ = sum / Nanoseconds(steps_.size());
        }
    }

    // The refreshes told so far measure the period: they are numbered anew,
    // and the lines that went up on them told of.
    void Measure()
    {
        const std::optional<Nanoseconds> period = FrameCallbackTimes::Period(called_);
        if (!period)
            return;
        period_ = *period;
        std::vector<std::uint64_t> mscs{1};
        for (std::size_t i = 1; i < called_.size(); ++i)
            mscs.push_back(mscs.back() +
                           std::max<std::int64_t>(1, std::llround(double(called_[i] - called_[i - 1]) / double(period_))));
        lastMsc_ = mscs.back();
        for (const CalledLine& line : waitingLines_)
            emit presented(line.frame, mscs[line.index], called_[line.index]);
        waitingLines_.clear();
        if (line_) {
            line_->msc = mscs[line_->index];
            line_->time = called_[line_->index];
        }
        called_.clear();
    }

    // The refreshes from now are not this line's: it is shown.
    void SettleLine()
    {
        if (!line_)
            return;
        const CalledLine line = *line_;
        line_.reset();
        settle_.stop();
        if (period_ > 0)
            emit presented(line.frame, line.msc, line.time);
        else
            waitingLines_.push_back(line);
    }

    void Settle()
    {
        Drain();
        SettleLine();
    }

    // While the period is measured by frame callbacks, and while a refresh
    // asked for is near, the next refresh shows a picture of the clock's
    // own (a pixel of the window painted again), so that its callback tells
    // of it: a compositor whose output has no display behind it repaints
    // only when a window changes, and so refreshes in step with the window's
    // pictures rather than on a beat of its own, and a callback comes only
    // for a refresh a picture went up on. Not while a picture asked about is
    // on its way.
    void MeasureNext()
    {
        if (!AsksCallbacks() || probing_ || questionsAsked_ > calledQuestion_)
            return;
        if (period_ > 0 && !NearAsked())
            return;
        probing_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                probing_ = false;
                if (window_ && Exposed() && AsksCallbacks() && questionsAsked_ <= calledQuestion_ &&
                    (period_ == 0 || NearAsked()))
                    window_->repaint(QRect(0, 0, 1, 1));
            },
            Qt::QueuedConnection);
    }

    // A refresh asked for is due within the refreshes it takes to be told of
    // it by a callback.
    bool NearAsked() const
    {
        if (!asked_ || period_ == 0)
            return false;
        if (*asked_ == 0 || *asked_ <= lastMsc_ + kProbed)
            return true;
        return SteadyNow() >= lastTime_ + Nanoseconds(*asked_ - lastMsc_ - kProbed) * period_;
    }

    // By frame callbacks: tells of the refresh asked for once a callback has
    // told of it, and until then has the refreshes before it shown
    // pictures of the clock's own.
    void AnswerByCallbacks()
    {
        if (!asked_ || period_ == 0 || !Exposed()) {
            foretell_->stop();
            return;
        }
        // The next refresh asked for before the period was known: the next
        // one a callback tells of.
        if (*asked_ == 0)
            asked_ = lastMsc_ + 1;
        if (*asked_ <= lastMsc_) {
            asked_.reset();
            foretell_->stop();
            emit refreshed(lastMsc_, lastTime_);
            return;
        }
        if (NearAsked()) {
            foretell_->stop();
            MeasureNext();
            return;
        }
        foretell_->startAt(lastTime_ + Nanoseconds(*asked_ - lastMsc_ - kProbed) * period_);
    }

    // Tells of the refresh asked for when it has come, or sets the timer
    // for it; nothing while nothing is foretold. The next refresh (0) asked
    // for before anything was foretold is the first one a picture went up on.
    void Answer()
    {
        if (source_ == Source::FrameCallbacks) {
            AnswerByCallbacks();
            return;
        }
        if (!asked_ || !Foretelling()) {
            foretell_->stop();
            return;
        }
        const Nanoseconds now = SteadyNow();
        const std::uint64_t latest = refreshes_.Latest(now);
        if (*asked_ != 0 && *asked_ > latest) {
            foretell_->startAt(refreshes_.TimeOf(*asked_));
            return;
        }
        if (answered_ < awaited_ && now < awaitedUntil_) {
            foretell_->startAt(awaitedUntil_);
            return;
        }
        asked_.reset();
        foretell_->stop();
        Tell(latest);
    }

    void Tell(std::uint64_t msc)
    {
        // A picture that went up a little later than foretold may count the
        // refresh told already as the latest: never back.
        msc = std::max(msc, told_);
        told_ = msc;
        const std::uint64_t paints = paints_;
        emit refreshed(msc, std::min(refreshes_.TimeOf(msc), SteadyNow()));
        if (paints_ != paints && riding_ > answered_) {
            awaited_ = std::max(awaited_, riding_);
            awaitedUntil_ = refreshes_.TimeOf(msc + 1) + refreshes_.Period();
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends what the window paints to the compositor right after
        // painting it: a question asked now goes with that picture. A
        // line's picture is asked about once, with the line.
        if (event->type() == QEvent::Paint) {
            if (drawing_ == 0) {
                Ask(0);
            } else if (!drawingAsked_) {
                drawingAsked_ = true;
                if (Ask(drawing_))
                    askedFrame_ = drawing_;
            }
            riding_ = questionsAsked_;
            ++paints_;
        }
        return RefreshClock::eventFilter(watched, event);
    }

    void ReadEvents()
    {
        const int fd = wl_display_get_fd(display_);
        for (;;) {
            while (wl_display_prepare_read_queue(display_, queue_) != 0)
                if (!Dispatch())
                    return;
            wl_display_flush(display_);
            pollfd fds[2] = {{fd, POLLIN, 0}, {wake_, POLLIN, 0}};
            while (poll(fds, 2, -1) < 0 && errno == EINTR) {
            }
            if ((fds[1].revents & POLLIN) || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))) {
                wl_display_cancel_read(display_);
                return;
            }
            if (fds[0].revents & POLLIN) {
                if (wl_display_read_events(display_) < 0)
                    return;
            } else {
                wl_display_cancel_read(display_);
            }
            if (!Dispatch())
                return;
        }
    }

    // On the reading thread: the answers read, handed over together, so that
    // the frame callbacks of one refresh reach the GUI thread in one go.
    bool Dispatch()
    {
        if (wl_display_dispatch_queue_pending(display_, queue_) < 0)
            return false;
        bool first = false;
        {
            const std::lock_guard lock(mutex_);
            if (batch_.empty())
                return true;
            first = inbox_.empty();
            inbox_.insert(inbox_.end(), batch_.begin(), batch_.end());
            batch_.clear();
        }
        if (first)
            QMetaObject::invokeMethod(this, &WaylandRefreshClock::Drain, Qt::QueuedConnection);
        return true;
    }

    // On the reading thread: a time of the compositor's clock in the
    // steady clock, CLOCK_MONOTONIC. Another clock (weston's own is
    // CLOCK_MONOTONIC_RAW) is read off against it when the time is told,
    // once for each picture, so that two questions about one picture keep
    // one time.
    Nanoseconds Steady(Nanoseconds time)
    {
        if (clock_ == CLOCK_MONOTONIC)
            return time;
        if (time != convertedFrom_) {
            convertedFrom_ = time;
            converted_ = time + SteadyNow() - Read(clock_);
        }
        return converted_;
    }

    static void SyncOutput(void* data, Feedback*, wl_output* output)
    {
        static_cast<Question*>(data)->output = reinterpret_cast<std::uintptr_t>(output);
    }

    static void Presented(void* data, Feedback* feedback, std::uint32_t secondsHigh, std::uint32_t secondsLow,
                          std::uint32_t nanoseconds, std::uint32_t refresh, std::uint32_t countHigh,
                          std::uint32_t countLow, std::uint32_t)
    {
        auto* question = static_cast<Question*>(data);
        WaylandRefreshClock* clock = question->clock;
        const Nanoseconds time =
            Nanoseconds((std::uint64_t(secondsHigh) << 32) | secondsLow) * 1'000'000'000 + Nanoseconds(nanoseconds);
        Outcome outcome;
        outcome.fed = true;
        outcome.presented = true;
        outcome.picture = {clock->Steady(time), Nanoseconds(refresh), (std::uint64_t(countHigh) << 32) | countLow,
                           question->output};
        wp_presentation_feedback_destroy(feedback);
        question->feedback = nullptr;
        clock->Answered(question, outcome);
    }

    static void Discarded(void* data, Feedback* feedback)
    {
        auto* question = static_cast<Question*>(data);
        Outcome outcome;
        outcome.fed = true;
        wp_presentation_feedback_destroy(feedback);
        question->feedback = nullptr;
        question->clock->Answered(question, outcome);
    }

    static void Done(void* data, wl_callback* callback, std::uint32_t stamp)
    {
        auto* question = static_cast<Question*>(data);
        Outcome outcome;
        outcome.called = true;
        outcome.stamp = stamp;
        outcome.received = SteadyNow();
        wl_callback_destroy(callback);
        question->callback = nullptr;
        question->clock->Answered(question, outcome);
    }

    QPointer<QWidget> window_;
    wl_display* display_;
    wl_event_queue* queue_;
    wp_presentation* presentation_;
    clockid_t clock_;
    int wake_;
    std::thread reader_;
    // The reading thread's own.
    Nanoseconds convertedFrom_ = -1;
    Nanoseconds converted_ = 0;
    TickTimer* foretell_;

    // Shared with the reading thread.
    std::mutex mutex_;
    std::set<Question*> questions_;
    std::vector<Outcome> batch_;
    std::vector<Outcome> inbox_;

    // The GUI thread's own.
    Source source_;
    PresentedRefreshes refreshes_;
    std::optional<std::uint64_t> asked_;
    std::uint64_t told_ = 0;
    // The questions asked, the latest answered, and the latest to be
    // answered before a refresh after the one told last is told, unless it
    // is later than awaitedUntil_: the question that went with the picture
    // drawn after it.
    std::uint64_t questionsAsked_ = 0;
    std::uint64_t answered_ = 0;
    std::uint64_t awaited_ = 0;
    Nanoseconds awaitedUntil_ = 0;
    // Paint events of the window's widgets, and the latest question asked
    // at the last of them: it goes with the picture painted.
    std::uint64_t paints_ = 0;
    std::uint64_t riding_ = 0;
    bool stopped_ = false;
    // The line being drawn, and whether its picture was asked about.
    std::uint64_t drawing_ = 0;
    bool drawingAsked_ = false;
    // The latest line asked about, and lines asked about that never
    // reached the compositor.
    std::uint64_t askedFrame_ = 0;
    std::set<std::uint64_t> unsent_;

    // Until the feedback has said either: the answers waiting, and the
    // refreshes frame callbacks told of.
    std::vector<Outcome> undecided_;
    std::optional<std::uint32_t> undecidedStamp_;
    int calledRefreshes_ = 0;
    bool replaying_ = false;

    // By frame callbacks: the stamps' times, the refreshes told while the
    // period is measured, the period (0 not yet) and the steps it is
    // measured on, the latest refresh told of by a callback (its stamp,
    // number and time), the latest question a
    // callback answered, the line up on the latest refresh, lines up on
    // refreshes not yet numbered, and whether a picture of the clock's own
    // is on its way.
    FrameCallbackTimes times_;
    std::vector<Nanoseconds> called_;
    Nanoseconds period_ = 0;
    std::deque<Nanoseconds> steps_;
    std::optional<std::uint32_t> lastStamp_;
    std::uint64_t lastMsc_ = 0;
    Nanoseconds lastTime_ = 0;
    std::uint64_t calledQuestion_ = 0;
    std::optional<CalledLine> line_;
    std::vector<CalledLine> waitingLines_;
    bool probing_ = false;
    QTimer settle_;
};

const wp_presentation_feedback_listener WaylandRefreshClock::kListener = {
    &WaylandRefreshClock::SyncOutput,
    &WaylandRefreshClock::Presented,
    &WaylandRefreshClock::Discarded,
};

const wl_callback_listener WaylandRefreshClock::kCallbackListener = {
    &WaylandRefreshClock::Done,
};

// What the compositor offers, as the registry and wp_presentation tell.
struct Globals {
    wp_presentation* presentation = nullptr;
    std::optional<clockid_t> clock;
};

const wp_presentation_listener kPresentationListener = {
    [](void* data, wp_presentation*, std::uint32_t clock) {
        if (data)
            static_cast<Globals*>(data)->clock = clockid_t(clock);
    },
};

const wl_registry_listener kRegistryListener = {
    [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
        auto* globals = static_cast<Globals*>(data);
        if (globals->presentation || std::strcmp(interface, wp_presentation_interface.name) != 0)
            return;
        globals->presentation =
            static_cast<wp_presentation*>(wl_registry_bind(registry, name, &wp_presentation_interface, 1));
        // Listened to at once: the clock comes as soon as the compositor
        // has the binding, maybe with the round trip's own answer.
        wp_presentation_add_listener(globals->presentation, &kPresentationListener, globals);
    },
    [](void*, wl_registry*, std::uint32_t) {},
};

} // namespace

std::unique_ptr<RefreshClock> MakeWaylandRefreshClock(QWidget* window)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display = native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
    if (!display || !window->windowHandle())
        return nullptr;
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    // Round trips on the clock's queue, once: the globals, then the clock of
    // the presentation times, which the compositor tells on binding.
    Globals globals;
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    wl_display_roundtrip_queue(display, queue);
    if (globals.presentation && !globals.clock)
        wl_display_roundtrip_queue(display, queue);
    if (globals.presentation)
        wl_proxy_set_user_data(reinterpret_cast<wl_proxy*>(globals.presentation), nullptr);
    wl_registry_destroy(registry);
    if (globals.presentation && !globals.clock) {
        // Presentation times of no known clock: the frame callbacks alone.
        wp_presentation_destroy(globals.presentation);
        globals.presentation = nullptr;
    }
    auto clock = std::make_unique<WaylandRefreshClock>(window, display, queue, globals.presentation,
                                                       globals.clock.value_or(CLOCK_MONOTONIC));
    if (!clock->Usable())
        return nullptr;
    return clock;
}

} // namespace kadrix
