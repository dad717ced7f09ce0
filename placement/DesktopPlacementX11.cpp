#include "DesktopPlacement.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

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
    // The connection's setup tells the size the screen had when Kadrix
    // connected; after a change through RandR only the root window tells the
    // size it has now.
    xcb_get_geometry_reply_t* root =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, screens.data->root), nullptr);
    if (!root)
        return QSize(screens.data->width_in_pixels, screens.data->height_in_pixels);
    const QSize size(root->width, root->height);
    std::free(root);
    return size;
}

} // namespace kadrix
