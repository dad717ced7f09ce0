#include "WindowFrame.h"

#include <QWidget>

namespace kadrix {

// Where the window system draws the frame itself (Windows, macOS), Qt knows
// it from the moment the window exists.
QMargins WindowFrame(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

} // namespace kadrix
