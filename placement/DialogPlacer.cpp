#include "DialogPlacer.h"

#include "WindowFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kadrix {

DialogPlacer::DialogPlacer(QWidget* dialog, double verticalFraction)
    : QObject(dialog), verticalFraction_(verticalFraction)
{
    dialog->installEventFilter(this);
}

bool DialogPlacer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        auto* dialog = static_cast<QWidget*>(watched);
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            // The frame as the window manager tells it: Qt's own is not to
            // be trusted under X11 while the dialog is being mapped.
            const QMargins frame = WindowFrame(dialog);
            const qreal scale = dialog->devicePixelRatioF();
            const QSize size = dialog->size() + QSize(qRound((frame.left() + frame.right()) / scale),
                                                      qRound((frame.top() + frame.bottom()) / scale));
            dialog->move(area.x() + (area.width() - size.width()) / 2,
                         area.y() + int((area.height() - size.height()) * verticalFraction_));
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kadrix
