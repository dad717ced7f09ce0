#include "Compositor.h"
#include "XcbReply.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/composite.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace kadrix {
namespace {

xcb_connection_t* Connection()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const std::string& name)
{
    const auto reply = TakeReply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The window's ancestor that is a child of the root, the one a compositor
// redirects (the window manager's frame), and the number of its screen.
bool TopLevel(xcb_connection_t* connection, xcb_window_t window, xcb_window_t& top, int& screen)
{
    top = window;
    for (int depth = 0; depth < 64; ++depth) {
        const auto tree = TakeReply(xcb_query_tree_reply(connection, xcb_query_tree(connection, top), nullptr));
        if (!tree)
            return false;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) {
            screen = 0;
            for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
                 xcb_screen_next(&it), ++screen)
                if (it.data->root == tree->root)
                    return true;
            return false;
        }
        top = tree->parent;
    }
    return false;
}

} // namespace

void BypassCompositor(QWidget* window, bool bypass)
{
    xcb_connection_t* connection = Connection();
    if (!connection || !window->testAttribute(Qt::WA_WState_Created))
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    static const xcb_atom_t atom = Atom(connection, "_NET_WM_BYPASS_COMPOSITOR");
    if (atom == XCB_ATOM_NONE)
        return;
    if (bypass) {
        const std::uint32_t unredirect = 1;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom, XCB_ATOM_CARDINAL, 32, 1, &unredirect);
    } else {
        xcb_delete_property(connection, id, atom);
    }
    xcb_flush(connection);
}

// A compositor owns the selection _NET_WM_CM_Sn of its screen. A window it
// redirects has a picture of its own off screen, which a client may name;
// one it does not cannot be named.
QString CompositionOf(QWidget* window)
{
    xcb_connection_t* connection = Connection();
    if (!connection || !window->testAttribute(Qt::WA_WState_Created))
        return {};
    xcb_window_t top = XCB_WINDOW_NONE;
    int screen = 0;
    if (!TopLevel(connection, static_cast<xcb_window_t>(window->winId()), top, screen))
        return {};
    const xcb_atom_t selection = Atom(connection, "_NET_WM_CM_S" + std::to_string(screen));
    const auto owner =
        TakeReply(xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    if (!owner)
        return {};
    if (owner->owner == XCB_WINDOW_NONE)
        return QStringLiteral("no compositor");
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_composite_id);
    if (!extension || !extension->present)
        return {};
    const auto version =
        TakeReply(xcb_composite_query_version_reply(connection, xcb_composite_query_version(connection, 0, 4), nullptr));
    if (!version)
        return {};
    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    const auto error =
        TakeReply(xcb_request_check(connection, xcb_composite_name_window_pixmap_checked(connection, top, pixmap)));
    if (error)
        return error->error_code == XCB_MATCH ? QStringLiteral("unredirected") : QString();
    xcb_free_pixmap(connection, pixmap);
    xcb_flush(connection);
    return QStringLiteral("composited");
}

} // namespace kadrix
