#pragma once

#include <QString>

class QWidget;

namespace kadrix {

// What a compositing window manager does with a window: it draws the window
// into a picture of its own before the display shows it (composited), which
// adds a step and may add a refresh to each line, or hands it straight to
// the display (unredirected), as it may a full-screen window.

// Asks the compositor to hand the window straight to the display while it
// is full screen (X11's _NET_WM_BYPASS_COMPOSITOR), or no longer; nothing
// where the window system has no such request.
void BypassCompositor(QWidget* window, bool bypass);

// How the window reaches the display now, for the frame log: "no
// compositor", "composited" or "unredirected"; empty where the window system
// does not tell.
QString CompositionOf(QWidget* window);

} // namespace kadrix
