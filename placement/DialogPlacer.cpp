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

// The rectangle is set for the dialog itself, inside the frame, from the
// frame the window manager says it draws: where a dialog that was shown
// before is moved by the corner of its frame, Qt adds the frame it knew from
// the last showing to the corner but tells the window manager of none, and
// the dialog would stand lower by its title bar at each showing after the
// first.
bool DialogPlacer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        auto* dialog = static_cast<QWidget*>(watched);
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            // While the dialog is not on screen, only the window manager
            // can tell its frame: Qt's is not to be trusted under X11.
            const QMargins frame = FrameBeforeShowing(dialog, false);
            const qreal scale = dialog->devicePixelRatioF();
            const QPoint inside(qRound(frame.left() / scale), qRound(frame.top() / scale));
            const QSize size = dialog->size() + QSize(qRound((frame.left() + frame.right()) / scale),
                                                      qRound((frame.top() + frame.bottom()) / scale));
            const QPoint corner(area.x() + (area.width() - size.width()) / 2,
                                area.y() + int((area.height() - size.height()) * verticalFraction_));
            dialog->setGeometry(QRect(corner + inside, dialog->size()));
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kadrix
