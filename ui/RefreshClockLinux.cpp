#include "RefreshClockKinds.h"

#include <QGuiApplication>

namespace kadrix {

std::unique_ptr<RefreshClock> MakeRefreshClock(QWidget* window)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return MakeX11RefreshClock(window);
    return nullptr;
}

} // namespace kadrix
