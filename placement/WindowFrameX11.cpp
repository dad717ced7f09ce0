#include "WindowFrame.h"
#include "XcbReply.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWindow>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <memory>

namespace kadrix {
namespace {

xcb_connection_t* Connection()
{
    // Qt answers for X11 on any platform it was built with, offscreen too,
    // but only the xcb platform has a connection.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The names asked of the window manager here, interned in one go: a round
// trip for each alone is time the window's first picture waits. They are
// asked for as the window is made and taken when first needed.
enum Name : std::size_t {
    kFrameExtents,
    kRequestFrameExtents,
    kSupported,
    kState,
    kMaximizedVert,
    kMaximizedHorz,
    kFullScreen,
    kHidden,
    kNameCount
};

struct Names {
    bool asked = false;
    bool taken = false;
    std::array<xcb_intern_atom_cookie_t, kNameCount> cookies{};
    std::array<xcb_atom_t, kNameCount> atoms{};
};

Names& TheNames()
{
    static Names names;
    return names;
}

void AskNames(xcb_connection_t* connection)
{
    static constexpr std::array<const char*, kNameCount> names{
        "_NET_FRAME_EXTENTS",         "_NET_REQUEST_FRAME_EXTENTS",   "_NET_SUPPORTED",
        "_NET_WM_STATE",              "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
        "_NET_WM_STATE_FULLSCREEN",   "_NET_WM_STATE_HIDDEN"};
    Names& asked = TheNames();
    if (asked.asked)
        return;
    asked.asked = true;
    for (std::size_t i = 0; i < kNameCount; ++i)
        asked.cookies[i] = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(names[i])), names[i]);
    xcb_flush(connection);
}

xcb_atom_t Atom(xcb_connection_t* connection, Name name)
{
    Names& names = TheNames();
    if (!names.taken) {
        AskNames(connection);
        names.taken = true;
        for (std::size_t i = 0; i < kNameCount; ++i) {
            const auto reply = TakeReply(xcb_intern_atom_reply(connection, names.cookies[i], nullptr));
            names.atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
    }
    return names.atoms[name];
}

// Each answer below is asked for, and then taken, apart: what is asked in one
// go comes back in one round trip, in the order it was asked.

xcb_get_property_cookie_t AskFrameExtents(xcb_connection_t* connection, xcb_window_t id)
{
    return xcb_get_property(connection, 0, id, Atom(connection, kFrameExtents), XCB_ATOM_CARDINAL, 0, 4);
}

// Whether the window manager has put _NET_FRAME_EXTENTS on the window yet.
std::optional<QMargins> TakeFrameExtents(xcb_connection_t* connection, xcb_get_property_cookie_t cookie)
{
    const auto reply = TakeReply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4 * 4)
        return std::nullopt;
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // A frame wider than the screens is no frame a window manager draws.
    for (int i = 0; i < 4; ++i)
        if (v[i] > 4096)
            return QMargins();
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

std::optional<QMargins> FrameExtents(xcb_connection_t* connection, xcb_window_t id)
{
    return TakeFrameExtents(connection, AskFrameExtents(connection, id));
}

struct ClientRectCookies {
    xcb_get_geometry_cookie_t geometry;
    xcb_window_t guessedRoot;
    xcb_translate_coordinates_cookie_t origin;
};

// The place is asked against the root the window is on where there is one
// screen; on another screen it is asked again.
ClientRectCookies AskClientRect(xcb_connection_t* connection, xcb_window_t id)
{
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    const xcb_window_t root = screens.rem ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
    const xcb_get_geometry_cookie_t geometry = xcb_get_geometry(connection, id);
    return {geometry, root, xcb_translate_coordinates(connection, id, root, 0, 0)};
}

std::optional<QRect> TakeClientRect(xcb_connection_t* connection, xcb_window_t id, const ClientRectCookies& cookies)
{
    const auto geometry = TakeReply(xcb_get_geometry_reply(connection, cookies.geometry, nullptr));
    auto origin = TakeReply(xcb_translate_coordinates_reply(connection, cookies.origin, nullptr));
    if (!geometry)
        return std::nullopt;
    if (geometry->root != cookies.guessedRoot)
        origin = TakeReply(xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, id, geometry->root, 0, 0), nullptr));
    if (!origin)
        return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

// The window manager keeps the state in _NET_WM_STATE on the server, where
// Qt learns it only from the property's notification, which may come after
// the move and resize of a maximise (xfwm4), or only after the second of its
// two steps, each direction one (fluxbox); and Qt counts a window maximised
// in one direction as normal.
//
// Until Qt has asked for the window to be mapped, no window manager has had
// it, and the state on the server is the one Qt put there: nothing is asked.
std::optional<xcb_get_property_cookie_t> AskNormalState(xcb_connection_t* connection, const QWidget* window)
{
    if (!window->windowHandle()->isVisible() || Atom(connection, kState) == XCB_ATOM_NONE)
        return std::nullopt;
    return xcb_get_property(connection, 0, static_cast<xcb_window_t>(window->winId()), Atom(connection, kState),
                            XCB_ATOM_ATOM, 0, 64);
}

std::optional<bool> TakeNormalState(xcb_connection_t* connection, std::optional<xcb_get_property_cookie_t> cookie)
{
    if (!cookie)
        return std::nullopt;
    const auto reply = TakeReply(xcb_get_property_reply(connection, *cookie, nullptr));
    if (!reply)
        return std::nullopt;
    if (reply->format != 32)
        return true; // no state at all
    const std::array<xcb_atom_t, 4> notNormal{Atom(connection, kMaximizedVert), Atom(connection, kMaximizedHorz),
                                              Atom(connection, kFullScreen), Atom(connection, kHidden)};
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::none_of(atoms, atoms + count, [&notNormal](xcb_atom_t atom) {
        return std::find(notNormal.begin(), notNormal.end(), atom) != notNormal.end();
    });
}

// Whether the window manager lists the atom in _NET_SUPPORTED (the atom
// supported) on the root.
bool Supported(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t supported, xcb_atom_t atom)
{
    if (supported == XCB_ATOM_NONE || atom == XCB_ATOM_NONE)
        return false;
    const auto reply = TakeReply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(atoms, atoms + count, atom) != atoms + count;
}

} // namespace

void PrepareWindowFrame()
{
    if (xcb_connection_t* connection = Connection())
        AskNames(connection);
}

// An EWMH window manager puts its frame's left, right, top and bottom widths
// on the window as _NET_FRAME_EXTENTS, before it maps the window; without
// that property the window has no frame of its own.
QMargins WindowFrame(const QWidget* window)
{
    xcb_connection_t* connection = Connection();
    if (!connection || !window->windowHandle())
        return QtFrameMargins(window);
    return FrameExtents(connection, static_cast<xcb_window_t>(window->winId())).value_or(QMargins());
}

// Many window managers (xfwm4, marco, metacity) put _NET_FRAME_EXTENTS on a
// window only once they map it, and then push a window whose frame they did
// not allow for back onto the screen: a window put flush against an edge
// would no longer stand where it was put. EWMH lets a client ask for the
// frame before it maps. Those that answer do so within a millisecond or so
// (80 at most when cold): asked as the window is made, the answer is there
// by the time it is shown, or soon after, and is looked for soon, then less
// and less often. fluxbox lists the request but never answers, and the
// window is then placed by its frame's corner instead.
bool AskFrameBeforeShowing(QWidget* window)
{
    xcb_connection_t* connection = Connection();
    if (!connection)
        return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem)
        return false;
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t request = Atom(connection, kRequestFrameExtents);
    if (!Supported(connection, root, Atom(connection, kSupported), request))
        return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    return true;
}

QMargins FrameBeforeShowing(QWidget* window, bool asked)
{
    constexpr int kAnswerWaitMs = 100;
    constexpr unsigned long kFirstLookUs = 100;
    constexpr unsigned long kLastLookUs = 2000;
    xcb_connection_t* connection = Connection();
    if (!connection)
        return QtFrameMargins(window);
    const auto id = static_cast<xcb_window_t>(window->winId());
    if (const auto known = FrameExtents(connection, id))
        return *known;
    if (!asked && !AskFrameBeforeShowing(window))
        return {};
    QElapsedTimer waited;
    waited.start();
    unsigned long look = kFirstLookUs;
    while (!waited.hasExpired(kAnswerWaitMs)) {
        if (const auto frame = FrameExtents(connection, id))
            return *frame;
        QThread::usleep(look);
        look = std::min(2 * look, kLastLookUs);
    }
    return {};
}

// Qt would round the rectangle through its logical pixels, and at a scale
// of 1.5 a third of the device positions and sizes has no logical one. Qt
// learns the new place from the configure notification, as after a move of
// the user's.
bool SetNativeClientRect(QWidget* window, const QRect& rect)
{
    xcb_connection_t* connection = Connection();
    if (!connection || !window->windowHandle() || rect.isEmpty())
        return false;
    const std::uint32_t values[] = {std::uint32_t(rect.x()), std::uint32_t(rect.y()), std::uint32_t(rect.width()),
                                    std::uint32_t(rect.height())};
    xcb_configure_window(connection, static_cast<xcb_window_t>(window->winId()),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(connection);
    return true;
}

NativeWindow NativeWindowNow(const QWidget* window, bool withState)
{
    xcb_connection_t* connection = Connection();
    if (!connection || !window->windowHandle())
        return {std::nullopt, QtFrameMargins(window), std::nullopt};
    const auto id = static_cast<xcb_window_t>(window->winId());
    const ClientRectCookies rect = AskClientRect(connection, id);
    const xcb_get_property_cookie_t frame = AskFrameExtents(connection, id);
    const auto state = withState ? AskNormalState(connection, window) : std::nullopt;
    NativeWindow now;
    now.client = TakeClientRect(connection, id, rect);
    now.frame = TakeFrameExtents(connection, frame).value_or(QMargins());
    now.normal = TakeNormalState(connection, state);
    return now;
}

} // namespace kadrix
