#include "PictureQueue.h"
#include "RefreshClockKinds.h"
#include "SteadyClock.h"
#include "XcbReply.h"

#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QWidget>

#include <xcb/present.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kadrix {
namespace {

// A refresh's time as the X server gives it is in microseconds of the
// kernel's monotonic clock, the steady clock's own; a server on another
// machine has another clock, and then the moment it is told stands in.
constexpr std::int64_t kSameClock = 1'000'000'000;

// The pixels of a QImage of Format_RGB32 as an X server takes them: 32 bits
// a pixel in the machine's byte order, red in the third byte. Any other
// format the server asks for, and the window draws its pictures itself.
bool TakesRgb32(const xcb_setup_t* setup, const xcb_screen_t* screen, std::uint8_t depth, xcb_visualid_t visual)
{
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian)
        return false;
    bool format = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth)
            format = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
    if (!format)
        return false;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == visual)
                return d.data->depth == depth && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                       v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
    return false;
}

// The caption's pictures, each rendered ahead into a pixmap of its own and
// handed to the X server with PresentPixmap for the refresh (MSC) it is to
// go up on, onto a child window of the program's window that stands over the
// caption. The server copies each onto the window at its refresh, whenever
// the program wakes, and reports the refresh it went up on for that pixmap.
// The child window takes no input: the program's window gets it as before.
class X11Pictures final : public PictureQueue {
public:
    X11Pictures(xcb_connection_t* connection, xcb_window_t parent, std::uint8_t depth, std::uint8_t opcode)
        : connection_(connection), parent_(parent), depth_(depth), opcode_(opcode)
    {
    }

    ~X11Pictures() override
    {
        for (const Pixmap& pixmap : pixmaps_)
            xcb_free_pixmap(connection_, pixmap.id);
        if (window_) {
            xcb_free_gc(connection_, gc_);
            xcb_destroy_window(connection_, window_);
        }
        xcb_flush(connection_);
    }

    void Place(const QRect& area, qreal pixelRatio) override
    {
        if (failed_)
            return;
        const QRect device(QPoint(qRound(area.x() * pixelRatio), qRound(area.y() * pixelRatio)),
                           QSize(qRound(area.width() * pixelRatio), qRound(area.height() * pixelRatio)));
        if (device == area_ && window_)
            return;
        if (device.size() != area_.size()) {
            // Pixmaps of another size are of no more use once the server
            // is done with them.
            for (Pixmap& pixmap : pixmaps_)
                pixmap.stale = true;
            Sweep();
        }
        area_ = device;
        const std::uint16_t width = std::uint16_t(std::max(1, device.width()));
        const std::uint16_t height = std::uint16_t(std::max(1, device.height()));
        if (!window_) {
            window_ = xcb_generate_id(connection_);
            // No background: the server leaves what is there until a
            // picture comes, rather than clearing it to a colour first.
            const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, XCB_GRAVITY_NORTH_WEST, XCB_EVENT_MASK_EXPOSURE};
            xcb_create_window(connection_, depth_, window_, parent_, std::int16_t(device.x()), std::int16_t(device.y()),
                              width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                              XCB_CW_BACK_PIXMAP | XCB_CW_BIT_GRAVITY | XCB_CW_EVENT_MASK, values);
            gc_ = xcb_generate_id(connection_);
            const std::uint32_t noExposures = 0;
            xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
            const xcb_present_event_t events = xcb_generate_id(connection_);
            xcb_present_select_input(connection_, events, window_,
                                     XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY | XCB_PRESENT_EVENT_MASK_IDLE_NOTIFY);
            xcb_map_window(connection_, window_);
        } else {
            const std::uint32_t values[] = {std::uint32_t(device.x()), std::uint32_t(device.y()), width, height};
            xcb_configure_window(connection_, window_,
                                 XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                     XCB_CONFIG_WINDOW_HEIGHT,
                                 values);
        }
        xcb_flush(connection_);
    }

    void ShowNow(const QImage& picture) override
    {
        if (failed_ || !window_)
            return;
        const std::size_t pixmap = Upload(picture);
        xcb_copy_area(connection_, pixmaps_[pixmap].id, window_, gc_, 0, 0, 0, 0, std::uint16_t(picture.width()),
                      std::uint16_t(picture.height()));
        Shown(pixmap);
        xcb_flush(connection_);
    }

    std::uint64_t Queue(const QImage& picture, std::optional<std::uint64_t> msc) override
    {
        lastFrame_ = frame_;
        return Hand(picture, msc, frame_);
    }

    std::uint64_t Requeue(std::uint64_t ticket, const QImage& picture, std::optional<std::uint64_t> msc) override
    {
        for (auto& [serial, inFlight] : queued_)
            if (inFlight.ticket == ticket && !inFlight.replaced) {
                inFlight.replaced = true;
                return Hand(picture, msc, inFlight.frame);
            }
        return Hand(picture, msc, 0);
    }

    // The frame log's number for the pictures queued until the next, 0 for
    // none.
    void Tag(std::uint64_t frame) { frame_ = frame; }
    // Whether the last picture queued was frame's.
    bool Queued(std::uint64_t frame) const { return frame != 0 && lastFrame_ == frame; }
    xcb_window_t Window() const { return window_; }

    // What became of a picture: its frame, and whether it went up.
    struct Outcome {
        std::uint64_t frame;
        bool shown;
    };
    std::optional<Outcome> Completed(std::uint32_t serial, bool skipped)
    {
        const auto queued = queued_.find(serial);
        if (queued == queued_.end())
            return std::nullopt;
        const InFlight picture = queued->second;
        queued_.erase(queued);
        if (picture.replaced)
            return std::nullopt;
        if (!skipped)
            for (std::size_t i = 0; i < pixmaps_.size(); ++i)
                if (pixmaps_[i].id == picture.pixmap)
                    Shown(i);
        emit up(picture.ticket, !skipped);
        return Outcome{picture.frame, !skipped};
    }

    void Idle(xcb_pixmap_t id)
    {
        for (Pixmap& pixmap : pixmaps_)
            if (pixmap.id == id)
                pixmap.busy = false;
        Sweep();
    }

    void Exposed(const xcb_expose_event_t* expose)
    {
        // Shown again from the picture on show, at once, once for all the
        // parts a change of the screen laid bare.
        exposed_ |= QRect(expose->x, expose->y, expose->width, expose->height);
        if (expose->count > 0 || !shown_ || failed_)
            return;
        xcb_copy_area(connection_, *shown_, window_, gc_, std::int16_t(exposed_.x()), std::int16_t(exposed_.y()),
                      std::int16_t(exposed_.x()), std::int16_t(exposed_.y()), std::uint16_t(exposed_.width()),
                      std::uint16_t(exposed_.height()));
        exposed_ = QRect();
        xcb_flush(connection_);
    }

    void Fail()
    {
        if (failed_)
            return;
        failed_ = true;
        if (window_)
            xcb_unmap_window(connection_, window_);
        xcb_flush(connection_);
        emit failed();
    }

private:
    struct Pixmap {
        xcb_pixmap_t id;
        QSize size;
        // The server may still read it: handed over, and not idle yet.
        bool busy = false;
        // Of a size the window no longer has.
        bool stale = false;
    };
    struct InFlight {
        xcb_pixmap_t pixmap;
        std::uint64_t ticket;
        std::uint64_t frame;
        // Handed over again: another picture goes up in its place.
        bool replaced = false;
    };

    std::uint64_t Hand(const QImage& picture, std::optional<std::uint64_t> msc, std::uint64_t frame)
    {
        const std::uint64_t ticket = ++tickets_;
        if (failed_ || !window_)
            return ticket;
        const std::size_t pixmap = Upload(picture);
        pixmaps_[pixmap].busy = true;
        const std::uint32_t serial = ++serial_;
        // Without a refresh to go up on: the next one.
        xcb_present_pixmap(connection_, window_, pixmaps_[pixmap].id, serial, 0, 0, 0, 0, 0, 0, 0,
                           XCB_PRESENT_OPTION_NONE, msc.value_or(0), 0, 0, 0, nullptr);
        xcb_flush(connection_);
        queued_[serial] = {pixmaps_[pixmap].id, ticket, frame};
        return ticket;
    }

    // A pixmap free to draw into, of the picture's size, holding it.
    std::size_t Upload(const QImage& image)
    {
        std::size_t free = pixmaps_.size();
        for (std::size_t i = 0; i < pixmaps_.size(); ++i)
            if (!pixmaps_[i].busy && !pixmaps_[i].stale && pixmaps_[i].size == image.size() &&
                (!shown_ || pixmaps_[i].id != *shown_))
                free = i;
        if (free == pixmaps_.size()) {
            const xcb_pixmap_t id = xcb_generate_id(connection_);
            xcb_create_pixmap(connection_, depth_, id, window_, std::uint16_t(image.width()),
                              std::uint16_t(image.height()));
            pixmaps_.push_back({id, image.size()});
        }
        // In strips, where a picture is larger than the longest request the
        // server takes.
        const std::uint32_t stride = std::uint32_t(image.bytesPerLine());
        const std::uint32_t longest = xcb_get_maximum_request_length(connection_) * 4 - 64;
        const int rows = std::max(1, int(longest / stride));
        for (int y = 0; y < image.height(); y += rows) {
            const int strip = std::min(rows, image.height() - y);
            xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmaps_[free].id, gc_, std::uint16_t(image.width()),
                          std::uint16_t(strip), 0, std::int16_t(y), 0, depth_, std::uint32_t(strip) * stride,
                          image.constScanLine(y));
        }
        return free;
    }

    void Shown(std::size_t pixmap)
    {
        shown_ = pixmaps_[pixmap].id;
        Sweep();
    }

    // Frees the stale pixmaps the server is done with, but the one on show.
    void Sweep()
    {
        for (std::size_t i = pixmaps_.size(); i-- > 0;) {
            const Pixmap& pixmap = pixmaps_[i];
            if (pixmap.stale && !pixmap.busy && (!shown_ || pixmap.id != *shown_)) {
                xcb_free_pixmap(connection_, pixmap.id);
                pixmaps_.erase(pixmaps_.begin() + std::ptrdiff_t(i));
            }
        }
    }

    xcb_connection_t* connection_;
    xcb_window_t parent_;
    std::uint8_t depth_;
    std::uint8_t opcode_;
    xcb_window_t window_ = 0;
    xcb_gcontext_t gc_ = 0;
    QRect area_;
    QRect exposed_;
    std::vector<Pixmap> pixmaps_;
    std::optional<xcb_pixmap_t> shown_;
    std::map<std::uint32_t, InFlight> queued_;
    std::uint32_t serial_ = 0;
    std::uint64_t tickets_ = 0;
    std::uint64_t frame_ = 0;
    std::uint64_t lastFrame_ = 0;
    bool failed_ = false;
};

// The X server's Present extension: PresentNotifyMSC asks to be told of a
// refresh of the window's screen, and each answer is a PresentCompleteNotify
// event with the refresh's number and time; so is each picture's report of
// the refresh it went up on (X11Pictures). The events are read from a
// connection of the clock's own, so Qt's event handling never waits for them
// nor they for it, and only when its socket has something to read.
class X11RefreshClock final : public RefreshClock {
public:
    X11RefreshClock(xcb_connection_t* connection, xcb_window_t window, std::uint8_t opcode,
                    xcb_connection_t* qtConnection, std::optional<std::uint8_t> picturesDepth, QObject* parent)
        : RefreshClock(parent), connection_(connection), qtConnection_(qtConnection), window_(window),
          opcode_(opcode), event_(xcb_generate_id(connection))
    {
        xcb_present_select_input(connection_, event_, window_, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
        xcb_flush(connection_);
        if (picturesDepth)
            pictures_ = std::make_unique<X11Pictures>(connection_, window_, *picturesDepth, opcode_);
        notifier_ = new QSocketNotifier(xcb_get_file_descriptor(connection_), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &X11RefreshClock::Drain);
    }

    ~X11RefreshClock() override
    {
        delete notifier_;
        pictures_.reset();
        xcb_disconnect(connection_);
    }

    void NotifyAt(std::uint64_t msc) override
    {
        // Asked as a refresh whose number leaves no remainder by 1: one that
        // has come already is then told when the next comes, by the same
        // timer as any other, never at once. Asked so for the number alone,
        // an X server without a display answers at once, with the time of
        // the answer, for a refresh it counts as come from half a period
        // before its time. 0: the next refresh.
        xcb_present_notify_msc(connection_, window_, ++serial_, msc, 1, 0);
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
        if (xcb_connection_has_error(connection_)) {
            notifier_->setEnabled(false); // the server is gone; the timer goes on alone
            if (pictures_)
                pictures_->Fail();
        }
    }

    void BeforeDrawing(std::uint64_t frame) override
    {
        if (pictures_)
            pictures_->Tag(frame);
    }

    void AfterDrawing(std::uint64_t frame, std::uint64_t) override
    {
        if (pictures_) {
            pictures_->Tag(0);
            if (pictures_->Queued(frame))
                return; // its pixmap's report tells
        }
        // Once the server has answered Qt's connection, it has the picture
        // Qt sent before: the next refresh shows it.
        std::free(xcb_get_input_focus_reply(qtConnection_, xcb_get_input_focus(qtConnection_), nullptr));
        drawn_[++serial_] = frame;
        xcb_present_notify_msc(connection_, window_, serial_, 0, 1, 0);
        xcb_flush(connection_);
    }

    bool ReportsPresentation() const override { return true; }
    PictureQueue* Pictures() override { return pictures_.get(); }

    QString Name() const override
    {
        return pictures_ ? QStringLiteral("X11 Present, pictures queued for their refreshes")
                         : QStringLiteral("X11 Present");
    }

private:
    void Handle(const xcb_generic_event_t* event)
    {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == 0) {
            Refused(reinterpret_cast<const xcb_generic_error_t*>(event));
            return;
        }
        if (type == XCB_EXPOSE) {
            const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
            if (pictures_ && expose->window == pictures_->Window())
                pictures_->Exposed(expose);
            return;
        }
        if (type != XCB_GE_GENERIC)
            return;
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (generic->extension != opcode_)
            return;
        if (generic->event_type == XCB_PRESENT_EVENT_IDLE_NOTIFY) {
            if (pictures_)
                pictures_->Idle(reinterpret_cast<const xcb_present_idle_notify_event_t*>(event)->pixmap);
            return;
        }
        if (generic->event_type != XCB_PRESENT_EVENT_COMPLETE_NOTIFY)
            return;
        const auto* notify = reinterpret_cast<const xcb_present_complete_notify_event_t*>(event);
        const std::int64_t now = SteadyNow();
        std::int64_t time = std::int64_t(notify->ust) * 1000;
        if (time > now || now - time > kSameClock)
            time = now;
        if (notify->kind == XCB_PRESENT_COMPLETE_KIND_PIXMAP) {
            if (!pictures_ || notify->window != pictures_->Window())
                return;
            const bool skipped = notify->mode == XCB_PRESENT_COMPLETE_MODE_SKIP;
            const auto outcome = pictures_->Completed(notify->serial, skipped);
            if (outcome && outcome->frame) {
                if (outcome->shown)
                    emit presented(outcome->frame, notify->msc, time);
                else
                    emit discarded(outcome->frame);
            }
            // A picture replaced unseen is reported when it was replaced,
            // no refresh's time; one shown, at its refresh, by the server's
            // timer for it.
            if (!skipped)
                emit refreshed(notify->msc, time);
            return;
        }
        if (notify->window != window_)
            return;
        const auto drawn = drawn_.find(notify->serial);
        if (drawn != drawn_.end()) {
            emit presented(drawn->second, notify->msc, time);
            drawn_.erase(drawn);
        }
        emit refreshed(notify->msc, time);
    }

    // An error the server sent: about the pictures, they are given up and
    // the window draws its lines again; others are about a window that has
    // gone.
    void Refused(const xcb_generic_error_t* error)
    {
        const bool aboutPictures = (error->major_code == opcode_ && error->minor_code == XCB_PRESENT_PIXMAP) ||
                                   error->major_code == XCB_CREATE_WINDOW || error->major_code == XCB_CREATE_PIXMAP ||
                                   error->major_code == XCB_PUT_IMAGE || error->major_code == XCB_COPY_AREA;
        if (aboutPictures && pictures_)
            pictures_->Fail();
    }

    xcb_connection_t* connection_;
    xcb_connection_t* qtConnection_;
    xcb_window_t window_;
    std::uint8_t opcode_;
    xcb_present_event_t event_;
    std::uint32_t serial_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    std::unique_ptr<X11Pictures> pictures_;
    // The frames drawn, by the serial of the question that tells when they
    // went up.
    std::map<std::uint32_t, std::uint64_t> drawn_;
};

// The depth of window where the pictures can be handed to the X server as
// Qt renders them, else none.
std::optional<std::uint8_t> PicturesDepth(xcb_connection_t* connection, xcb_window_t window)
{
    const auto attributes =
        TakeReply(xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    const auto geometry = TakeReply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!attributes || !geometry)
        return std::nullopt;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (!TakesRgb32(setup, xcb_setup_roots_iterator(setup).data, geometry->depth, attributes->visual))
        return std::nullopt;
    return geometry->depth;
}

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
    const auto xWindow = xcb_window_t(window->winId());
    return std::make_unique<X11RefreshClock>(connection, xWindow, present->major_opcode, x11->connection(),
                                             PicturesDepth(connection, xWindow), nullptr);
}

} // namespace kadrix
