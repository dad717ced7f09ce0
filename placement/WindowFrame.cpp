#include "WindowFrame.h"

#include <QWidget>

namespace kadrix {

QMargins QtFrameMargins(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const qreal scale = window->devicePixelRatioF();
    return {qRound((inner.left() - frame.left()) * scale), qRound((inner.top() - frame.top()) * scale),
            qRound((frame.right() - inner.right()) * scale), qRound((frame.bottom() - inner.bottom()) * scale)};
}

} // namespace kadrix
