// A Wayland window that is exact by construction, to hold an observer of
// the screen to: it shows the numbers 1 to COUNT (PictureCode.h), each for
// exactly EVERY refreshes, counted by its frame callbacks. It commits a
// picture at every callback, so that each refresh shows one: a new number
// where the last has stood its refreshes, else the same one again (a pixel
// of it damaged), and a compositor that repaints only what changed repaints
// at each refresh all the same. A picture committed right after a callback
// goes up on the next refresh, and stays until the next commit goes up.
//
// usage: wlpictures COUNT EVERY [--hold K | --drop K]
//
// With --hold, every K-th number stands a refresh more; with --drop, every
// K-th is committed and replaced at once, before any refresh, so that it
// never goes up: a window deliberately wrong, which the observer must see
// as it is. The window shows no number before the first and after the last.
// Prints what it did, one line a number, then how the window ended:
//   shown NUMBER REFRESHES
//   dropped NUMBER
//   size WIDTHxHEIGHT
#include "PictureCode.h"

#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// Refreshes the window stands blank at its size before the first number,
// and at most before a compositor that never gives it a size.
constexpr int kSettle = 10;
constexpr int kUnsized = 60;

struct Buffer {
    wl_buffer* buffer = nullptr;
    int width = 0, height = 0;
    std::uint32_t* pixels = nullptr;
    bool busy = false;
    // The number painted in it; 0 for none, -1 not painted yet.
    long painted = -1;
};

struct Window {
    wl_display* display = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* shell = nullptr;
    wl_surface* surface = nullptr;
    xdg_surface* shellSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    // The size the window has, the size the compositor asked for last, and
    // the size of the last picture committed.
    int width = 0, height = 0;
    int askedWidth = 0, askedHeight = 0;
    int committedWidth = 0, committedHeight = 0;
    bool configured = false, closed = false;
    std::vector<Buffer*> buffers;

    unsigned count = 0, every = 0, hold = 0, drop = 0;
    // The number up, or going up, and the commits it has had.
    unsigned number = 0;
    unsigned commits = 0;
    // Before the first number: refreshes shown blank, and of them at the
    // window's size.
    int blanks = 0, settled = 0;
    bool finished = false, done = false;
};

Window window;

const wl_buffer_listener kBufferListener = {
    [](void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; },
};

Buffer* FreeBuffer()
{
    for (Buffer* buffer : window.buffers)
        if (!buffer->busy && buffer->width == window.width && buffer->height == window.height)
            return buffer;
    const int stride = window.width * 4;
    const std::size_t size = std::size_t(stride) * std::size_t(window.height);
    const int fd = memfd_create("wlpictures", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(size)) != 0) {
        std::fprintf(stderr, "wlpictures: no shared memory\n");
        std::exit(1);
    }
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        std::fprintf(stderr, "wlpictures: cannot map shared memory\n");
        std::exit(1);
    }
    auto* buffer = new Buffer;
    buffer->width = window.width;
    buffer->height = window.height;
    buffer->pixels = static_cast<std::uint32_t*>(data);
    wl_shm_pool* pool = wl_shm_create_pool(window.shm, fd, int(size));
    buffer->buffer =
        wl_shm_pool_create_buffer(pool, 0, window.width, window.height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(buffer->buffer, &kBufferListener, buffer);
    window.buffers.push_back(buffer);
    return buffer;
}

void Commit(unsigned number, bool callback);

const wl_callback_listener kFrameListener = {
    [](void*, wl_callback* callback, std::uint32_t) {
        wl_callback_destroy(callback);
        Window& w = window;
        // The last commit is up: the number has stood one more refresh.
        if (w.finished) {
            w.done = true;
            return;
        }
        // Before the first number, the window takes the size the compositor
        // gives it once it is mapped (a tiling one gives its tile), and
        // stands at it for a while, blank, so that no rearrangement of the
        // compositor's holds a number up.
        if (w.number == 0) {
            const bool sized = w.committedWidth == w.width && w.committedHeight == w.height;
            w.settled = sized ? w.settled + 1 : 0;
            ++w.blanks;
            if (w.settled < kSettle || (w.askedWidth == 0 && w.blanks < kUnsized)) {
                Commit(0, true);
                return;
            }
        }
        const unsigned wanted = w.hold && w.number % w.hold == 0 ? w.every + 1 : w.every;
        if (w.number != 0 && w.commits < wanted) {
            Commit(w.number, true);
            return;
        }
        if (w.number != 0)
            std::printf("shown %u %u\n", w.number, w.commits);
        unsigned next = w.number + 1;
        if (w.drop && next <= w.count && next % w.drop == 0) {
            Commit(next, false);
            std::printf("dropped %u\n", next);
            ++next;
        }
        if (next > w.count) {
            w.finished = true;
            Commit(0, true);
            return;
        }
        Commit(next, true);
    },
};

// Commits the picture of number (0: none) with a frame callback or not.
void Commit(unsigned number, bool callback)
{
    Buffer* buffer = FreeBuffer();
    if (buffer->painted != long(number)) {
        if (number == 0)
            for (int i = 0; i < window.width * window.height; ++i)
                buffer->pixels[i] = 0xffffffffu;
        else
            picture_code::Draw(buffer->pixels, window.width, window.height, window.width, number);
        buffer->painted = long(number);
    }
    buffer->busy = true;
    wl_surface_attach(window.surface, buffer->buffer, 0, 0);
    if (number == window.number)
        wl_surface_damage_buffer(window.surface, 0, 0, 1, 1);
    else
        wl_surface_damage_buffer(window.surface, 0, 0, window.width, window.height);
    if (callback) {
        wl_callback* frame = wl_surface_frame(window.surface);
        wl_callback_add_listener(frame, &kFrameListener, nullptr);
    }
    wl_surface_commit(window.surface);
    window.committedWidth = window.width;
    window.committedHeight = window.height;
    window.commits = number == window.number ? window.commits + 1 : 1;
    window.number = number;
}

const xdg_wm_base_listener kShellListener = {
    [](void*, xdg_wm_base* shell, std::uint32_t serial) { xdg_wm_base_pong(shell, serial); },
};

const xdg_surface_listener kShellSurfaceListener = {
    [](void*, xdg_surface* surface, std::uint32_t serial) {
        xdg_surface_ack_configure(surface, serial);
        window.configured = true;
        if (window.number == 0 && window.askedWidth > 0 && window.askedHeight > 0) {
            window.width = window.askedWidth;
            window.height = window.askedHeight;
        }
    },
};

const xdg_toplevel_listener kToplevelListener = {
    [](void*, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
        // Taken before the first number only: a picture's pixels stay where
        // they were.
        window.askedWidth = width;
        window.askedHeight = height;
    },
    [](void*, xdg_toplevel*) { window.closed = true; },
    // configure_bounds and wm_capabilities: not of the version bound
    [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    [](void*, xdg_toplevel*, wl_array*) {},
};

const wl_registry_listener kRegistryListener = {
    [](void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
        if (std::strcmp(interface, wl_compositor_interface.name) == 0)
            window.compositor = static_cast<wl_compositor*>(
                wl_registry_bind(registry, name, &wl_compositor_interface, version < 4 ? version : 4));
        else if (std::strcmp(interface, wl_shm_interface.name) == 0)
            window.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
            window.shell = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    },
    [](void*, wl_registry*, std::uint32_t) {},
};

unsigned Count(const char* text)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    return *end == '\0' && value > 0 && value < 100000 ? unsigned(value) : 0;
}

int Usage()
{
    std::fprintf(stderr, "usage: wlpictures COUNT EVERY [--hold K | --drop K]\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3 && argc != 5)
        return Usage();
    window.count = Count(argv[1]);
    window.every = Count(argv[2]);
    if (window.count == 0 || window.count >= (1u << picture_code::kBits) || window.every == 0)
        return Usage();
    if (argc == 5) {
        const unsigned k = Count(argv[4]);
        if (k < 2)
            return Usage();
        if (std::strcmp(argv[3], "--hold") == 0)
            window.hold = k;
        else if (std::strcmp(argv[3], "--drop") == 0)
            window.drop = k;
        else
            return Usage();
    }

    window.display = wl_display_connect(nullptr);
    if (!window.display) {
        std::fprintf(stderr, "wlpictures: cannot connect to the Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(window.display);
    wl_registry_add_listener(registry, &kRegistryListener, nullptr);
    wl_display_roundtrip(window.display);
    if (!window.compositor || !window.shm || !window.shell) {
        std::fprintf(stderr, "wlpictures: the compositor offers no wl_compositor, wl_shm or xdg_wm_base\n");
        return 1;
    }
    xdg_wm_base_add_listener(window.shell, &kShellListener, nullptr);
    window.surface = wl_compositor_create_surface(window.compositor);
    window.shellSurface = xdg_wm_base_get_xdg_surface(window.shell, window.surface);
    xdg_surface_add_listener(window.shellSurface, &kShellSurfaceListener, nullptr);
    window.toplevel = xdg_surface_get_toplevel(window.shellSurface);
    xdg_toplevel_add_listener(window.toplevel, &kToplevelListener, nullptr);
    xdg_toplevel_set_title(window.toplevel, "wlpictures");
    wl_surface_commit(window.surface);
    while (!window.configured && wl_display_dispatch(window.display) >= 0) {
    }
    if (!window.configured) {
        std::fprintf(stderr, "wlpictures: the window was never configured\n");
        return 1;
    }
    if (window.width == 0) {
        window.width = 640;
        window.height = 480;
    }
    // No number at first: the observer sees where the numbers begin.
    Commit(0, true);
    while (!window.done && !window.closed && wl_display_dispatch(window.display) >= 0) {
    }
    std::printf("size %dx%d\n", window.width, window.height);
    if (!window.done) {
        std::fprintf(stderr, "wlpictures: %s\n", window.closed ? "the window was closed" : "lost the display");
        return 1;
    }
    return 0;
}
