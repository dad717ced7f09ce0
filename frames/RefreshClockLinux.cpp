#include "RefreshClockKinds.h"

#include <QGuiApplication>

namespace kadrix {

std::unique_ptr<RefreshClock> MakeRefreshClock(QWidget* window)
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb"))
        return MakeX11RefreshClock(window);
    // Qt's Wayland platforms: wayland, wayland-egl and the like.
    if (platform.startsWith(QLatin1String("wayland")))
        return MakeWaylandRefreshClock(window);
    return nullptr;
}

} // namespace kadrix
