#include "DesktopPlacement.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace kadrix {

// The root window is the primary screen where there is one screen; with
// more, Qt's own figure stands. Only the xcb platform has a connection to ask.
std::optional<QSize> NativeScreenSize()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || QGuiApplication::screens().size() != 1)
        return std::nullopt;
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (!screens.rem)
        return std::nullopt;
    return QSize(screens.data->width_in_pixels, screens.data->height_in_pixels);
}

} // namespace kadrix
