#include "DialogPlacer.h"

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
            const QSize size = dialog->frameGeometry().size();
            dialog->move(area.x() + (area.width() - size.width()) / 2,
                         area.y() + int((area.height() - size.height()) * verticalFraction_));
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kadrix
