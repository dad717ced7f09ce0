#include "WindowFrame.h"

namespace kadrix {

void PrepareWindowFrame() {}

// Where the window system draws the frame itself (Windows, macOS), Qt knows
// it from the moment the window exists.
QMargins WindowFrame(const QWidget* window)
{
    return QtFrameMargins(window);
}

bool AskFrameBeforeShowing(QWidget*)
{
    return false;
}

QMargins FrameBeforeShowing(QWidget* window, bool)
{
    return QtFrameMargins(window);
}

bool SetNativeClientRect(QWidget*, const QRect&)
{
    return false;
}

NativeWindow NativeWindowNow(const QWidget* window, bool)
{
    return {std::nullopt, QtFrameMargins(window), std::nullopt};
}

} // namespace kadrix
