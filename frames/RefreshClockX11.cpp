#include "RefreshClockKinds.h"
#include "SteadyClock.h"
#include "XcbReply.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <xcb/present.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace kadrix {
namespace {

// A refresh's time as the X server gives it is in microseconds of the
// kernel's monotonic clock, the steady clock's own; a server on another
// machine has another clock, and then the moment it is told stands in.
constexpr std::int64_t kSameClock = 1'000'000'000;

// The X server's Present extension: PresentNotifyMSC asks to be told of a
// refresh of the window's screen, and each answer is a PresentCompleteNotify
// event with the refresh's number and time. The events are read from a
// connection of the clock's own, so Qt's event handling never waits for them
// nor they for it, and only when its socket has something to read.
class X11RefreshClock final : public RefreshClock {
public:
    X11RefreshClock(xcb_connection_t* connection, xcb_window_t window, std::uint8_t opcode,
                    xcb_connection_t* qtConnection, QObject* parent)
        : RefreshClock(parent), connection_(connection), qtConnection_(qtConnection), window_(window),
          opcode_(opcode), event_(xcb_generate_id(connection))
    {
        xcb_present_select_input(connection_, event_, window_, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
        xcb_flush(connection_);
        notifier_ = new QSocketNotifier(xcb_get_file_descriptor(connection_), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &X11RefreshClock::Drain);
    }

    ~X11RefreshClock() override
    {
        delete notifier_;
        xcb_disconnect(connection_);
    }

    void NotifyAt(std::uint64_t msc) override
    {
        // 0: the next refresh, as one whose number leaves no remainder by 1.
        xcb_present_notify_msc(connection_, window_, ++serial_, msc, msc == 0 ? 1 : 0, 0);
        xcb_flush(connection_);
    }

    void Drain() override
    {
        // One read of the socket: what comes while the events read are
        // handled wakes the notifier again, and a second read would mostly
        // find nothing, at a system call for every line.
        for (xcb_generic_event_t* event = xcb_poll_for_event(connection_); event;
             event = xcb_poll_for_queued_event(connection_)) {
            Handle(event);
            std::free(event);
        }
        if (xcb_connection_has_error(connection_))
            notifier_->setEnabled(false); // the server is gone; the timer goes on alone
    }

    void AfterDrawing(std::uint64_t frame, std::uint64_t) override
    {
        // Once the server has answered Qt's connection, it has the picture
        // Qt sent before: the next refresh shows it.
        std::free(xcb_get_input_focus_reply(qtConnection_, xcb_get_input_focus(qtConnection_), nullptr));
        drawn_[++serial_] = frame;
        xcb_present_notify_msc(connection_, window_, serial_, 0, 1, 0);
        xcb_flush(connection_);
    }

    bool ReportsPresentation() const override { return true; }

    QString Name() const override { return QStringLiteral("X11 Present"); }

private:
    void Handle(const xcb_generic_event_t* event)
    {
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
            return; // errors of requests about a window that has gone
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (generic->extension != opcode_ || generic->event_type != XCB_PRESENT_EVENT_COMPLETE_NOTIFY)
            return;
        const auto* notify = reinterpret_cast<const xcb_present_complete_notify_event_t*>(event);
        if (notify->kind != XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC || notify->window != window_)
            return;
        const std::int64_t now = SteadyNow();
        std::int64_t time = std::int64_t(notify->ust) * 1000;
        if (time > now || now - time > kSameClock)
            time = now;
        const auto drawn = drawn_.find(notify->serial);
        if (drawn != drawn_.end()) {
            emit presented(drawn->second, notify->msc, time);
            drawn_.erase(drawn);
        }
        emit refreshed(notify->msc, time);
    }

    xcb_connection_t* connection_;
    xcb_connection_t* qtConnection_;
    xcb_window_t window_;
    std::uint8_t opcode_;
    xcb_present_event_t event_;
    std::uint32_t serial_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    // The frames drawn, by the serial of the question that tells when they
    // went up.
    std::map<std::uint32_t, std::uint64_t> drawn_;
};

} // namespace

std::unique_ptr<RefreshClock> MakeX11RefreshClock(QWidget* window)
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return nullptr;
    // Qt was given its display by DISPLAY, or by -display, which a second
    // connection cannot learn: the screens must be Qt's.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    const xcb_screen_t* ours = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_screen_t* qts = xcb_setup_roots_iterator(xcb_get_setup(x11->connection())).data;
    const xcb_query_extension_reply_t* present = xcb_get_extension_data(connection, &xcb_present_id);
    bool usable = ours && qts && ours->root == qts->root && present && present->present;
    if (usable) {
        const auto version = TakeReply(xcb_present_query_version_reply(
            connection, xcb_present_query_version(connection, XCB_PRESENT_MAJOR_VERSION, XCB_PRESENT_MINOR_VERSION),
            nullptr));
        usable = version != nullptr;
    }
    if (!usable) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::make_unique<X11RefreshClock>(connection, xcb_window_t(window->winId()), present->major_opcode,
                                             x11->connection(), nullptr);
}

} // namespace kadrix
