#pragma once

#include "FormStorage.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

namespace kadrix {

struct NativeWindow;

// Whether a window on the platform can place itself and learn where it
// stands: a native Wayland client can do neither.
bool PlatformPlacesWindows(const QString& platformName);

// The pixels a window's placement and the caption's font height are stored
// in. Windows programs store them in the screen's own pixels, at the screen's
// own pixels per inch (144 at 150 %), and so does Kadrix there; elsewhere
// they are Qt's logical pixels at Qt's pixels per inch, which a scale factor
// leaves at 96. (DesktopPlacementWin.cpp, DesktopPlacementPosix.cpp)
bool StoresScreenPixels();
// How many stored pixels one of Qt's logical pixels is on the primary
// screen: its device pixel ratio where the screen's own are stored, else 1.
qreal StoredPixelScale();
// The pixels per inch of the stored pixels on the primary screen.
int StoredPixelsPerInch();

// Where a stored rectangle may stand: cut to what the screens together can
// show, at least a pixel each way, and moved onto the primary screen when no
// screen shows it any more. The screens are in the window's coordinates, the
// primary one first; nothing when there is none.
std::optional<QRect> OnSomeScreen(const StoredRect& stored, const QList<QRect>& screens);

// A restored outer rectangle moved the least distance that puts a piece of
// its title bar (the top titleHeight pixels) that the mouse can take on one
// of the screens; unchanged when one shows it already. The screens are in the
// window's coordinates, at least one.
QRect WithTitleBarReachable(const QRect& outer, int titleHeight, const QList<QRect>& screens);

// Where a top-level window stands on the desktop: its outer rectangle, frame
// included, in and out of the settings. Every rule of the window system that
// placing a window meets is kept here, so the window only says where it wants
// to be and asks where it is.
class DesktopPlacement : public QObject, public PlacementHost {
public:
    // Owned by the window; puts it at the given outer rectangle.
    DesktopPlacement(QWidget* window, const QRect& outer);

    // The outer rectangle (frame included) in the normal state.
    QRect OuterRect() const;
    void SetOuterRect(const QRect& rect);

    // Called once the window has been shown for the first time.
    void Shown();

    WindowPlacement Placement() const override;
    // The stored rectangle as the rules above let it stand, with the title
    // bar where the mouse can take it.
    void ApplyNormalRect(const StoredRect& stored) override;
    QSize ScreenSize() const override;
    int PixelsPerInch() const override;
    QList<QRect> ScreenRects() const; // the primary screen first, logical pixels

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void WatchFrame();
    void CheckFrame();
    qreal Scale() const;
    QRect ToDevice(const QRect& logical) const;
    QRect ToLogical(const QRect& device) const;
    QRect DeviceClient(const NativeWindow& now) const;
    QRect OuterRect(const NativeWindow& now) const;
    QRect AtLeastShown(QRect rect, const QMargins& frame) const;
    // With the frame the window has now, where it was just asked.
    void SetOuterRect(const QRect& rect, const QMargins& frame);
    void HoldToScreens();
    bool NearWanted(const QRect& deviceOuter) const;
    void NormalRectChanged();
    void RecordNormalRect();
    bool InNormalState(const NativeWindow& now) const;

    QWidget* window_;
    // The outer rectangle last asked for (logical pixels), the frame it was
    // applied with and the window rectangle that gave (device pixels): the
    // frame is known only once the window is on screen, so it is watched for
    // a short while after the first show.
    static constexpr int kFrameCheckMs = 10;
    static constexpr int kFrameWaitMs = 2000;     // once on screen
    static constexpr int kFrameMapWaitMs = 60000; // to get on screen
    QRect outerWanted_;
    QMargins frameUsed_;
    QRect clientSet_;
    QBasicTimer frameWatch_;
    QElapsedTimer frameWatchStart_;
    QElapsedTimer frameWatchEnd_;
    // A window that cannot learn its place keeps the one it was given.
    bool placesItself_;
    // The window manager was asked for the frame as the window was made,
    // and the frame was waited for as it was first shown.
    bool frameAsked_ = false;
    bool askedHeld_ = false;
    bool frameShown_ = false;
    bool nativeSet_ = false; // the window put in device pixels
    bool frameWatched_ = false;
    // The outer rectangle the window last had in its normal state.
    QRect normalOuter_;
    // The stored rectangle last applied, in stored pixels: the one stored
    // again while the window stands there, where logical pixels cannot say
    // every stored one.
    QRect storedWanted_;
    // A rectangle of the normal state that counts once Qt has handled the
    // events that came with it.
    QRect pendingNormal_;
    bool normalCheckPosted_ = false;
};

// What only the window system tells, where it does (DesktopPlacementX11.cpp,
// DesktopPlacementOther.cpp):

// The primary screen's size in device pixels where the window system says it
// exactly.
std::optional<QSize> NativeScreenSize();

} // namespace kadrix
