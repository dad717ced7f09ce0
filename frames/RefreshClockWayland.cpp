#include "PresentedRefreshes.h"
#include "RefreshClockKinds.h"
#include "SteadyClock.h"
#include "TickTimer.h"

#include "presentation-time-client-protocol.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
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

// What the compositor said of one picture.
struct Outcome {
    // The question's number, in the order they were asked.
    std::uint64_t question = 0;
    // The line drawn, or 0 for a question of the clock's own.
    std::uint64_t frame = 0;
    bool presented = false;
    PresentedRefreshes::Picture picture;
};

class WaylandRefreshClock;

// One question about the next picture the window commits.
struct Question {
    WaylandRefreshClock* clock;
    Feedback* feedback;
    std::uint64_t number;
    std::uint64_t frame;
    std::uintptr_t output = 0;
};

// The refreshes of the screen a window is on, as a Wayland compositor lets
// them be known: it tells a window nothing between its pictures, but of each
// picture asked about (wp_presentation's feedback) when it went up, the
// display's period and, where the display counts them, its refresh count.
// Every picture the window paints is asked about. The refreshes in between
// are foretold (PresentedRefreshes), and a refresh asked for is told of when
// it is foretold to come, with a precise timer; yet not before the picture
// painted after the refresh told before has gone up, or a refresh later at
// most: a compositor that fell behind would get the next picture before it
// showed that one, and throw that one away unseen.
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
    WaylandRefreshClock(QWidget* window, wl_display* display, wl_event_queue* queue, wp_presentation* presentation,
                        clockid_t clock)
        : window_(window), display_(display), queue_(queue), presentation_(presentation), clock_(clock),
          wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), foretell_(new TickTimer(this))
    {
        connect(foretell_, &TickTimer::timeout, this, &WaylandRefreshClock::Answer);
        window->installEventFilter(this);
        for (QWidget* widget : window->findChildren<QWidget*>())
            widget->installEventFilter(this);
        if (wake_ >= 0)
            reader_ = std::thread([this] { ReadEvents(); });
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
            wp_presentation_feedback_destroy(question->feedback);
            delete question;
        }
        wp_presentation_destroy(presentation_);
        wl_event_queue_destroy(queue_);
    }

    bool Usable() const { return reader_.joinable(); }

    void NotifyAt(std::uint64_t msc) override
    {
        asked_ = msc;
        if (msc == 0 && Foretelling())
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
        for (const Outcome& outcome : outcomes)
            Take(outcome);
        Answer();
    }

    void BeforeDrawing(std::uint64_t frame) override
    {
        if (Ask(frame))
            askedFrame_ = frame;
    }

    void AfterDrawing(std::uint64_t frame, std::uint64_t) override
    {
        // Qt keeps the picture of a window the compositor does not show and
        // sends only the latest once it does: this one went nowhere, and a
        // later picture must not answer for it.
        if (Exposed())
            return;
        if (askedFrame_ == frame)
            unsent_.insert(frame);
        emit discarded(frame);
    }

    bool ReportsPresentation() const override { return true; }

    QString Name() const override { return QStringLiteral("Wayland presentation-time"); }

private:
    static const wp_presentation_feedback_listener kListener;

    bool Exposed() const
    {
        const QWindow* handle = window_ ? window_->windowHandle() : nullptr;
        return handle && handle->isExposed();
    }

    bool Foretelling() const { return refreshes_.Foretells() && !stopped_ && Exposed(); }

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
        auto* question =
            new Question{this, wp_presentation_feedback(presentation_, surface), ++questionsAsked_, frame};
        {
            const std::lock_guard lock(mutex_);
            questions_.insert(question);
        }
        // No answer can come before the commit that follows on this thread.
        wp_presentation_feedback_add_listener(question->feedback, &kListener, question);
        return true;
    }

    // On the reading thread: the question is answered.
    void Answered(Question* question, Outcome outcome)
    {
        outcome.question = question->number;
        outcome.frame = question->frame;
        bool first = false;
        {
            const std::lock_guard lock(mutex_);
            questions_.erase(question);
            first = inbox_.empty();
            inbox_.push_back(outcome);
        }
        wp_presentation_feedback_destroy(question->feedback);
        delete question;
        if (first)
            QMetaObject::invokeMethod(this, &WaylandRefreshClock::Drain, Qt::QueuedConnection);
    }

    void Take(const Outcome& outcome)
    {
        answered_ = std::max(answered_, outcome.question);
        if (outcome.frame != 0 && unsent_.erase(outcome.frame))
            return;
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

    // Tells of the refresh asked for when it has come, or sets the timer
    // for it; nothing while nothing is foretold. The next refresh (0) asked
    // for before anything was foretold is the first one a picture went up on.
    void Answer()
    {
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
        // painting it: a question asked now goes with that picture.
        if (event->type() == QEvent::Paint) {
            Ask(0);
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
                if (wl_display_dispatch_queue_pending(display_, queue_) < 0)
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
            if (wl_display_dispatch_queue_pending(display_, queue_) < 0)
                return;
        }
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

    static void Presented(void* data, Feedback*, std::uint32_t secondsHigh, std::uint32_t secondsLow,
                          std::uint32_t nanoseconds, std::uint32_t refresh, std::uint32_t countHigh,
                          std::uint32_t countLow, std::uint32_t)
    {
        auto* question = static_cast<Question*>(data);
        WaylandRefreshClock* clock = question->clock;
        Outcome outcome;
        outcome.presented = true;
        const Nanoseconds time =
            Nanoseconds((std::uint64_t(secondsHigh) << 32) | secondsLow) * 1'000'000'000 + Nanoseconds(nanoseconds);
        outcome.picture = {clock->Steady(time), Nanoseconds(refresh), (std::uint64_t(countHigh) << 32) | countLow,
                           question->output};
        clock->Answered(question, outcome);
    }

    static void Discarded(void* data, Feedback*)
    {
        auto* question = static_cast<Question*>(data);
        question->clock->Answered(question, Outcome{});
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
    std::vector<Outcome> inbox_;

    // The GUI thread's own.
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
    // The latest line asked about, and lines asked about that never
    // reached the compositor.
    std::uint64_t askedFrame_ = 0;
    std::set<std::uint64_t> unsent_;
};

const wp_presentation_feedback_listener WaylandRefreshClock::kListener = {
    &WaylandRefreshClock::SyncOutput,
    &WaylandRefreshClock::Presented,
    &WaylandRefreshClock::Discarded,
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
    if (!globals.presentation || !globals.clock) {
        // Without presentation times the timer alone ticks: frame callbacks
        // tell when to draw, neither when a picture went up nor which
        // refresh it was.
        if (globals.presentation)
            wp_presentation_destroy(globals.presentation);
        wl_event_queue_destroy(queue);
        return nullptr;
    }
    auto clock = std::make_unique<WaylandRefreshClock>(window, display, queue, globals.presentation, *globals.clock);
    if (!clock->Usable())
        return nullptr;
    return clock;
}

} // namespace kadrix
