#pragma once

#include <QMargins>
#include <QRect>

#include <optional>

class QWidget;

namespace kadrix {

// All in device pixels, the window system's own: Qt's geometry is in logical
// pixels, which under a scale factor are not whole device pixels.

// Asks the window system ahead for what the questions below need, so that
// the window's first picture does not wait for it.
void PrepareWindowFrame();

// The frame the window manager draws around a top-level window, as it says
// itself. Under X11 Qt works its frame margins out by walking the window tree
// and caches them; while the window manager is still taking the window over
// they can come out zero or nonsense. Elsewhere Qt's own margins are right.
QMargins WindowFrame(const QWidget* window);

// The frame the window will get, asked of the window manager before the
// window is shown for the first time where it can be (X11): asked as soon as
// the window is there, so that the answer is on its way while the window is
// made ready, and waited for when it is shown. Whether it was asked.
bool AskFrameBeforeShowing(QWidget* window);
QMargins FrameBeforeShowing(QWidget* window, bool asked);

// The frame as Qt has it: the window's frame geometry around its geometry.
QMargins QtFrameMargins(const QWidget* window);

// Puts the window itself at the rectangle; false where only Qt can.
bool SetNativeClientRect(QWidget* window, const QRect& rect);

// The window as the window system has it at this moment, asked in one go:
// where it is a server (X11), each question alone is a round trip, and those
// made while the window is shown delay its first picture.
struct NativeWindow {
    // The window itself, inside its frame; nothing where only Qt knows it.
    std::optional<QRect> client;
    // The frame, as WindowFrame() gives it.
    QMargins frame;
    // If asked: whether the window is in its normal state, maximised in
    // neither direction, not full screen, not minimised; nothing where only
    // Qt can tell.
    std::optional<bool> normal;
};
NativeWindow NativeWindowNow(const QWidget* window, bool withState);

} // namespace kadrix
