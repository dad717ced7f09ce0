// A program of the tests' own that leaks on purpose, in its own code, where
// the project's code runs: in a slot that Qt's event loop calls, and, on
// Qt's Wayland platform, in a listener that libwayland-client calls for an
// event queue of its own (as the Wayland refresh clock has one). Under
// make sanitize LeakSanitizer must report both: the suppressions in
// tests/lsan.supp are for the system's leaks and must hide none of ours.
// Otherwise it behaves as tests/e2e/wayland-window does: a window shown on
// the platform chosen, closed a moment later, the platform's name printed.
#include "Application.h"
#include "PreferredPlatform.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <cstdio>
#include <cstring>

namespace {

// Written where the compiler cannot prove the block unused, then forgotten:
// a leak.
void* volatile g_lastBlock = nullptr;

void Leak(std::size_t size, char mark)
{
    auto* block = new char[size];
    std::memset(block, mark, size);
    g_lastBlock = block;
    g_lastBlock = nullptr;
}

__attribute__((noinline)) void CanaryLeakInSlot()
{
    Leak(4001, 's');
}

__attribute__((noinline)) void CanaryLeakInWaylandListener(void*, wl_callback* callback, uint32_t)
{
    Leak(4003, 'w');
    wl_callback_destroy(callback);
}

const wl_callback_listener kSyncListener = {CanaryLeakInWaylandListener};

// One round trip on a queue of our own: the listener runs inside
// libwayland-client's dispatch of that queue.
void LeakInWaylandListener()
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display = native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
    if (!display)
        return;
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_callback_add_listener(wl_display_sync(wrapper), &kSyncListener, nullptr);
    wl_proxy_wrapper_destroy(wrapper);
    wl_display_roundtrip_queue(display, queue);
    wl_event_queue_destroy(queue);
}

} // namespace

int main(int argc, char* argv[])
{
    kadrix::PreferPlatform(argc, argv);
    kadrix::Application app(argc, argv);
    QWidget window;
    window.resize(300, 200);
    window.show();
    QTimer::singleShot(200, &window, [] {
        CanaryLeakInSlot();
        if (QGuiApplication::platformName() == QLatin1String("wayland"))
            LeakInWaylandListener();
    });
    QTimer::singleShot(1500, &window, &QWidget::close);
    app.exec();
    std::printf("%s\n", qPrintable(QGuiApplication::platformName()));
    return 0;
}
