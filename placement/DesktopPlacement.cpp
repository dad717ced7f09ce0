#include "DesktopPlacement.h"

#include "WindowFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QScreen>
#include <QTimerEvent>
#include <QWidget>
#include <QWindow>
#include <QtMath>
#include <qpa/qplatformscreen.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace kadrix {
namespace {

// How much of a title bar must show for the mouse to take it comfortably, and
// the height of one where the window has no frame to say so.
constexpr int kTitleGrip = 48;
constexpr int kTitleHeightWithoutFrame = 24;

// A screen in Qt's logical pixels and in the stored ones. Qt keeps a screen's
// corner where the window system has it and scales what lies beyond it; only
// its platform screen knows the size in the screen's own pixels exactly (at
// 1.5 a screen 1024 pixels wide is 683 logical ones, which make 1024.5).
struct ScreenPixels {
    QRect logical;
    QRect stored;
    qreal scale;

    QPoint ToStored(QPoint p) const
    {
        return stored.topLeft() + (p - logical.topLeft()) * scale;
    }
    QPoint FromStored(QPoint p) const
    {
        return logical.topLeft() + (p - stored.topLeft()) / scale;
    }
};

ScreenPixels PixelsOf(const QScreen* screen)
{
    const QRect logical = screen->geometry();
    if (!StoresScreenPixels() || !screen->handle())
        return {logical, logical, 1};
    return {logical, screen->handle()->geometry(), screen->devicePixelRatio()};
}

// The primary screen first.
QList<ScreenPixels> AllScreenPixels()
{
    QList<ScreenPixels> screens;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        screens << PixelsOf(primary);
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens << PixelsOf(screen);
    return screens;
}

// A rectangle mapped by the screen its centre is on (the primary one when
// none shows it), from the one pixels to the other.
QRect Mapped(const QRect& rect, QRect ScreenPixels::*from, QPoint (ScreenPixels::*map)(QPoint) const)
{
    const QList<ScreenPixels> screens = AllScreenPixels();
    if (screens.isEmpty())
        return rect;
    const auto on = std::find_if(screens.begin(), screens.end(),
                                 [&](const ScreenPixels& screen) { return (screen.*from).contains(rect.center()); });
    const ScreenPixels& screen = on != screens.end() ? *on : screens.first();
    if (screen.scale == 1)
        return rect;
    const QPoint beyond = rect.topLeft() + QPoint(rect.width(), rect.height());
    return QRect((screen.*map)(rect.topLeft()), (screen.*map)(beyond) - QPoint(1, 1));
}

QRect ToStored(const QRect& logical)
{
    return Mapped(logical, &ScreenPixels::logical, &ScreenPixels::ToStored);
}

QRect FromStored(const QRect& stored)
{
    return Mapped(stored, &ScreenPixels::stored, &ScreenPixels::FromStored);
}

} // namespace

qreal StoredPixelScale()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary && StoresScreenPixels() ? primary->devicePixelRatio() : 1;
}

int StoredPixelsPerInch()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? qRound(primary->logicalDotsPerInchY() * StoredPixelScale()) : 96;
}

// The words can be anything a damaged file holds, so the work is done in 64
// bits: a window of 2000000000 pixels would ask for gigabytes of backing
// store, and one whose monitor was removed would stand where nobody sees it.
std::optional<QRect> OnSomeScreen(const StoredRect& stored, const QList<QRect>& screens)
{
    if (screens.isEmpty())
        return std::nullopt;
    QRect all;
    for (const QRect& screen : screens)
        all |= screen;
    qint64 left = stored.left;
    qint64 top = stored.top;
    const qint64 width = std::clamp<qint64>(qint64(stored.right) - stored.left, 1, std::max(1, all.width()));
    const qint64 height = std::clamp<qint64>(qint64(stored.bottom) - stored.top, 1, std::max(1, all.height()));
    const auto shows = [&](const QRect& screen) {
        return left <= screen.right() && left + width > screen.left() && top <= screen.bottom() &&
               top + height > screen.top();
    };
    if (std::none_of(screens.begin(), screens.end(), shows)) {
        const QRect& primary = screens.first();
        left = std::clamp<qint64>(left, primary.left(), std::max<qint64>(primary.left(), primary.right() + 1 - width));
        top = std::clamp<qint64>(top, primary.top(), std::max<qint64>(primary.top(), primary.bottom() + 1 - height));
    }
    return QRect(int(left), int(top), int(width), int(height));
}

QRect WithTitleBarReachable(const QRect& outer, int titleHeight, const QList<QRect>& screens)
{
    QPoint best;
    qint64 bestDistance = -1;
    for (const QRect& screen : screens) {
        // The whole height of the title bar on the screen, and a grip of its
        // width (all of it when the window is narrower).
        const int height = std::min(titleHeight, screen.height());
        const int grip = std::min({kTitleGrip, outer.width(), screen.width()});
        const int top = std::clamp(outer.top(), screen.top(), screen.bottom() + 1 - height);
        const int left = std::clamp(outer.left(), screen.left() + grip - outer.width(), screen.right() + 1 - grip);
        const QPoint move(left - outer.left(), top - outer.top());
        const qint64 distance = qint64(move.x()) * move.x() + qint64(move.y()) * move.y();
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = move;
        }
    }
    return outer.translated(best);
}

bool PlatformPlacesWindows(const QString& platformName)
{
    return !platformName.startsWith(QLatin1String("wayland"));
}

DesktopPlacement::DesktopPlacement(QWidget* window, const QRect& outer)
    : QObject(window), window_(window), placesItself_(PlatformPlacesWindows(QGuiApplication::platformName()))
{
    PrepareWindowFrame();
    window_->installEventFilter(this);
    SetOuterRect(outer);
}

// Qt's geometry is in logical pixels and the window system's in device
// pixels: the frame and the window inside it are added up in device pixels,
// and only the outer rectangle, the one stored, is in logical ones.
qreal DesktopPlacement::Scale() const
{
    return window_->devicePixelRatioF();
}

QRect DesktopPlacement::ToDevice(const QRect& logical) const
{
    const qreal f = Scale();
    return QRect(qRound(logical.x() * f), qRound(logical.y() * f), qRound(logical.width() * f),
                 qRound(logical.height() * f));
}

QRect DesktopPlacement::ToLogical(const QRect& device) const
{
    const qreal f = Scale();
    return QRect(qRound(device.x() / f), qRound(device.y() / f), qRound(device.width() / f),
                 qRound(device.height() / f));
}

QRect DesktopPlacement::DeviceClient(const NativeWindow& now) const
{
    return now.client.value_or(ToDevice(window_->geometry()));
}

// Qt keeps a window's size in whole logical pixels and, under X11, asks the
// window manager to size it in steps of the scale (WM_NORMAL_HINTS), so some
// device sizes cannot be had: at 2 a frame 25 pixels high leaves an odd
// height that the window manager rounds to an even one. Within that rounding the window
// still stands where it was put, and the rectangle asked for is the one kept,
// or it would shrink or creep from start to start.
bool DesktopPlacement::NearWanted(const QRect& deviceOuter) const
{
    const int slack = qFuzzyCompare(Scale(), 1.0) ? 0 : qCeil(Scale() / 2);
    const QRect wanted = ToDevice(outerWanted_);
    return std::abs(deviceOuter.left() - wanted.left()) <= slack &&
           std::abs(deviceOuter.top() - wanted.top()) <= slack &&
           std::abs(deviceOuter.width() - wanted.width()) <= slack &&
           std::abs(deviceOuter.height() - wanted.height()) <= slack;
}

QRect DesktopPlacement::OuterRect() const
{
    if (!window_->isVisible())
        return window_->geometry();
    return OuterRect(NativeWindowNow(window_, false));
}

QRect DesktopPlacement::OuterRect(const NativeWindow& now) const
{
    if (!window_->isVisible())
        return window_->geometry();
    const QRect outer = DeviceClient(now).marginsAdded(now.frame);
    return NearWanted(outer) ? outerWanted_ : ToLogical(outer);
}

// A window no wider or higher than its frame would have nothing inside it,
// and the window system would never show it (openbox leaves it unmapped,
// with no way for the user to close it): it gets the frame and one pixel.
QRect DesktopPlacement::AtLeastShown(QRect rect, const QMargins& frame) const
{
    const qreal f = Scale();
    rect.setWidth(std::max(rect.width(), qCeil((frame.left() + frame.right() + 1) / f)));
    rect.setHeight(std::max(rect.height(), qCeil((frame.top() + frame.bottom() + 1) / f)));
    return rect;
}

void DesktopPlacement::SetOuterRect(const QRect& asked)
{
    SetOuterRect(asked, WindowFrame(window_));
}

void DesktopPlacement::SetOuterRect(const QRect& asked, const QMargins& frame)
{
    frameUsed_ = frame;
    const QRect rect = AtLeastShown(asked, frameUsed_);
    outerWanted_ = rect;
    normalOuter_ = rect;
    nativeSet_ = false;
    clientSet_ = ToDevice(rect).marginsRemoved(frameUsed_);
    const QRect client = ToLogical(clientSet_);
    if (!frameUsed_.isNull()) {
        window_->setGeometry(client);
        return;
    }
    // With no frame known yet, the position given is that of the frame's
    // corner (north-west gravity under X11): whatever frame the window
    // manager adds, it puts that corner where it was asked, and only the
    // size is left to correct once the frame is known. The widget is given
    // the same rectangle as its window, or showing it would put the window
    // back at the widget's.
    QWindow* handle = window_->windowHandle();
    if (!handle) {
        window_->resize(client.size());
        window_->move(rect.topLeft()); // taken as the frame's until created
        return;
    }
    window_->setGeometry(QRect(rect.topLeft(), client.size()));
    handle->setFramePosition(rect.topLeft());
}

void DesktopPlacement::Shown()
{
    if (frameWatched_)
        return;
    frameWatched_ = true;
    WatchFrame();
}

void DesktopPlacement::WatchFrame()
{
    frameWatchStart_.start();
    frameWatchEnd_.invalidate();
    frameWatch_.start(kFrameCheckMs, this);
    // Where the window system frames a window as it creates it, the frame
    // is known already.
    CheckFrame();
}

// A window manager that does not tell its frame before it maps the window
// (fluxbox) adds it to a window applied without it. As soon as the frame
// shows up, the rectangle is applied again so that the outer one is what was
// asked for; and where Qt's logical pixels could not express it, the window
// is put to the device pixel once. Only a window that stands where it was put
// is corrected, so a move or resize of the user's is never undone; while the
// window manager takes the window over, Qt may report it elsewhere for a
// moment, which only puts the correction off.
void DesktopPlacement::CheckFrame()
{
    if (!window_->isVisible() || window_->windowState() != Qt::WindowNoState) {
        frameWatch_.stop();
        return;
    }
    const NativeWindow now = NativeWindowNow(window_, true);
    const QMargins frame = now.frame;
    const QRect client = DeviceClient(now);
    // The size that was set, at the place asked for with the frame as it is
    // now: a frame that came late moved the window itself, not the frame.
    // Where the window cannot learn its place, its size alone tells.
    const QSize outerSize = client.marginsAdded(frameUsed_).size();
    const QPoint outerCorner =
        placesItself_ ? client.topLeft() - QPoint(frame.left(), frame.top()) : ToDevice(outerWanted_).topLeft();
    const bool inPlace = NearWanted(QRect(outerCorner, outerSize));
    if (inPlace && frame != frameUsed_) {
        SetOuterRect(outerWanted_, frame);
        return; // checked once more: the frame may still change with the size
    }
    const bool exact = !inPlace || client == clientSet_;
    if (!exact && !nativeSet_) {
        nativeSet_ = true;
        if (SetNativeClientRect(window_, clientSet_))
            return;
    }
    // The wait for a frame counts from the moment the window is on screen: a
    // busy machine may take long to map it, and a window manager frames it
    // before it maps it.
    const QWindow* handle = window_->windowHandle();
    if (!frameWatchEnd_.isValid() && handle && handle->isExposed())
        frameWatchEnd_.start();
    const bool waitedEnough = (frameWatchEnd_.isValid() && frameWatchEnd_.hasExpired(kFrameWaitMs)) ||
                              frameWatchStart_.hasExpired(kFrameMapWaitMs);
    if ((inPlace && !frame.isNull() && (exact || nativeSet_)) || waitedEnough) {
        frameWatch_.stop();
        // While the window manager took the window over, a move or resize
        // may have read a frame that had come before the window's new
        // place: where the window stands now is its normal rectangle.
        if (InNormalState(now))
            normalOuter_ = OuterRect(now);
    }
}

void DesktopPlacement::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == frameWatch_.timerId())
        CheckFrame();
    QObject::timerEvent(event);
}

bool DesktopPlacement::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Before the window's own show handler restores a stored rectangle, and
    // before the window is mapped: a window put with its frame known is put
    // where it was asked to be, and no window manager has reason to move it.
    if (watched == window_ && type == QEvent::WinIdChange && !frameAsked_ && !frameShown_ &&
        window_->testAttribute(Qt::WA_WState_Created))
        frameAsked_ = AskFrameBeforeShowing(window_);
    if (watched == window_ && type == QEvent::Show && !frameShown_) {
        frameShown_ = true;
        SetOuterRect(outerWanted_, FrameBeforeShowing(window_, frameAsked_));
        if (QWindow* handle = window_->windowHandle())
            handle->installEventFilter(this);
    }
    // Qt gives the first window shown the size and place of -qwindowgeometry
    // (or -geometry) right before it maps it: a size of 99999 would ask for
    // gigabytes of backing store. Such a rectangle is held to the screens as
    // a restored one is, before the window is mapped.
    if (watched == window_->windowHandle() && type == QEvent::Show && !askedHeld_) {
        askedHeld_ = true;
        HoldToScreens();
    }
    if (watched == window_ && (type == QEvent::Move || type == QEvent::Resize) && window_->isVisible() &&
        window_->windowState() == Qt::WindowNoState)
        NormalRectChanged();
    return QObject::eventFilter(watched, event);
}

// A window manager that maximises the window may move and resize it before
// it says the window is maximised: on the server after the move (xfwm4), or
// in two steps, each direction one (fluxbox), and Qt tells the window of the
// state only once it has learnt it; Windows' Qt tells the move and the size
// of a maximise before the state. So a rectangle counts as the normal one
// only if the window system says the window is normal once the rectangle has
// been read, and Qt still does once the window system's events that came
// with it have been handled.
void DesktopPlacement::NormalRectChanged()
{
    // Until Qt has asked for the window to be mapped, it moves only where it
    // is put, and what is put is the normal rectangle already.
    const QWindow* handle = window_->windowHandle();
    if (!handle || !handle->isVisible())
        return;
    const NativeWindow now = NativeWindowNow(window_, true);
    const QRect outer = OuterRect(now);
    if (!now.normal.value_or(true))
        return;
    pendingNormal_ = outer;
    if (!normalCheckPosted_) {
        normalCheckPosted_ = true;
        QMetaObject::invokeMethod(this, &DesktopPlacement::RecordNormalRect, Qt::QueuedConnection);
    }
}

void DesktopPlacement::RecordNormalRect()
{
    normalCheckPosted_ = false;
    if (window_->isVisible() && window_->windowState() == Qt::WindowNoState)
        normalOuter_ = pendingNormal_;
}

bool DesktopPlacement::InNormalState(const NativeWindow& now) const
{
    return window_->isVisible() && window_->windowState() == Qt::WindowNoState && now.normal.value_or(true);
}

WindowPlacement DesktopPlacement::Placement() const
{
    WindowPlacement placement;
    placement.showCmd = window_->isMinimized() ? 2 : window_->isMaximized() ? 3 : 1;
    // A window put in device pixels may have moved less than a logical pixel,
    // which Qt reports as no move at all: where it is now counts.
    const NativeWindow now = window_->isVisible() ? NativeWindowNow(window_, true) : NativeWindow{};
    placement.normalRect = InNormalState(now) ? OuterRect(now) : normalOuter_;
    // What the compositor reports is no place on any screen (0,0 or the
    // shadow of a frame drawn by Qt): the place given is kept, the size is
    // the window's.
    if (!placesItself_)
        placement.normalRect.moveTopLeft(outerWanted_.topLeft());
    // In the pixels stored; the stored rectangle where it still stands.
    placement.normalRect = storedWanted_.isValid() && FromStored(storedWanted_) == placement.normalRect
                               ? storedWanted_
                               : ToStored(placement.normalRect);
    return placement;
}

void DesktopPlacement::HoldToScreens()
{
    const QWindow* handle = window_->windowHandle();
    const QMargins frame = WindowFrame(window_);
    const qreal f = Scale();
    // Where the window manager's frame will stand: Qt places by the frame
    // for these options.
    const QRect outer(handle->framePosition(),
                      handle->size().grownBy(QMargins(qRound(frame.left() / f), qRound(frame.top() / f),
                                                       qRound(frame.right() / f), qRound(frame.bottom() / f))));
    const QList<QRect> screens = ScreenRects();
    const StoredRect asked{outer.left(), outer.top(), outer.left() + outer.width(), outer.top() + outer.height()};
    const std::optional<QRect> held = OnSomeScreen(asked, screens);
    if (!held || *held == outer)
        return;
    ApplyNormalRect(asked);
}

// A window closed across two monitors comes back with only its lower part on
// the one left: without its title bar the user could not move it. With no
// screen to measure it against, the designed rectangle stays. The numbers
// are judged in the pixels they were stored in.
void DesktopPlacement::ApplyNormalRect(const StoredRect& stored)
{
    QList<QRect> screens;
    for (const ScreenPixels& screen : AllScreenPixels())
        screens << screen.stored;
    const std::optional<QRect> rect = OnSomeScreen(stored, screens);
    if (!rect)
        return;
    const qreal scale = StoredPixelScale();
    const QMargins frame = WindowFrame(window_);
    const int title = qRound(frame.top() / Scale() * scale);
    storedWanted_ =
        WithTitleBarReachable(*rect, title > 0 ? title : qRound(kTitleHeightWithoutFrame * scale), screens);
    SetOuterRect(FromStored(storedWanted_), frame);
}

QSize DesktopPlacement::ScreenSize() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    if (StoresScreenPixels())
        return PixelsOf(screen).stored.size();
    return NativeScreenSize().value_or(screen->size() * screen->devicePixelRatio());
}

int DesktopPlacement::PixelsPerInch() const
{
    return StoredPixelsPerInch();
}

QList<QRect> DesktopPlacement::ScreenRects() const
{
    QList<QRect> rects;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        rects << primary->geometry();
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            rects << screen->geometry();
    return rects;
}

} // namespace kadrix
