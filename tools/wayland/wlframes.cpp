// Records, from outside every program, each repaint of a wlroots
// compositor's output and what it shows: the compositor copies the output
// into a buffer of this tool's each time it repaints (wlr-screencopy's
// copy_with_damage, which waits for the next repaint that changed anything),
// with the repaint's time. Each copy is read for the number its picture
// shows (PictureCode.h): a program that plays lines written that way, or a
// test client that paints them, can be followed line by line.
//
// usage: wlframes [--events] [--region X,Y,WIDTH,HEIGHT] SECONDS
//        wlframes --text COUNT
//
// Watches the first output (its region, in the output's logical pixels;
// all of it by default) for SECONDS, or until SIGTERM or SIGINT; says
// "watching" on standard output once it is, and at the end prints:
//   frame I TIME_MS NUMBER CHECKSUM
//                    with --events: every repaint, in order, with its time
//                    (the compositor's clock: CLOCK_MONOTONIC for wlroots)
//   picture NUMBER FRAME FRAMES TIME_MS ON_MS
//                    each picture in the order they were seen: the number it
//                    shows ("-" for none, "?" for marks that are no number),
//                    its first repaint, the repaints it was on, when it went
//                    up and how long it stood until the next picture ("-"
//                    for the one still up at the end)
//   summary frames=N pictures=N unreadable=N failed=N period_ms=T
//                    repaints, pictures, pictures that showed no number,
//                    copies the compositor failed, and the median time
//                    between two repaints one after the other
// A picture is a run of repaints whose pixels are the same: one that shows
// the same number with other pixels is a new one.
//
// Three copies are always waiting, each into a buffer of its own: the
// compositor fills one at a repaint, and the others are already there for
// the next two repaints, however late this tool reads the first. A copy
// asked for while the output is idle would have the compositor schedule a
// frame of its own, and tell the clients of a refresh that a display would
// not have had: each new copy is asked for at once on the ready of the
// last, while the frame just repainted still stands.
//
// With --text, prints the text of the numbers 1 to COUNT, one a line,
// without a newline after the last: a file a program can play.
#include "PictureCode.h"

#include "wlr-screencopy-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWaiting = 3;
// Copies failed in a row after which the output is taken to be gone.
constexpr int kFailedInARow = 50;

struct Buffer {
    wl_buffer* buffer = nullptr;
    void* data = nullptr;
    std::size_t size = 0;
    std::uint32_t format = 0, width = 0, height = 0, stride = 0;
    bool busy = false;
};

struct Copy {
    zwlr_screencopy_frame_v1* frame = nullptr;
    Buffer* buffer = nullptr;
    std::uint32_t format = 0, width = 0, height = 0, stride = 0;
    bool shm = false;
};

struct Seen {
    long long timeNs;
    picture_code::Reading reading;
    std::uint64_t checksum;
};

struct Region {
    bool set = false;
    int x = 0, y = 0, width = 0, height = 0;
};

struct State {
    wl_display* display = nullptr;
    wl_shm* shm = nullptr;
    wl_output* output = nullptr;
    zwlr_screencopy_manager_v1* manager = nullptr;
    std::uint32_t managerVersion = 0;
    Region region;
    std::vector<Buffer*> buffers;
    std::vector<Seen> seen;
    int failed = 0, failedInARow = 0;
    bool lost = false;
};

State state;

void Ask();

Buffer* FreeBuffer(const Copy& copy)
{
    for (Buffer* buffer : state.buffers)
        if (!buffer->busy && buffer->format == copy.format && buffer->width == copy.width &&
            buffer->height == copy.height && buffer->stride == copy.stride)
            return buffer;
    auto* buffer = new Buffer{nullptr, nullptr, std::size_t(copy.stride) * copy.height, copy.format, copy.width,
                              copy.height, copy.stride, false};
    const int fd = memfd_create("wlframes", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(buffer->size)) != 0) {
        std::fprintf(stderr, "wlframes: no shared memory for a copy\n");
        std::exit(1);
    }
    buffer->data = mmap(nullptr, buffer->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (buffer->data == MAP_FAILED) {
        std::fprintf(stderr, "wlframes: cannot map a copy's memory\n");
        std::exit(1);
    }
    wl_shm_pool* pool = wl_shm_create_pool(state.shm, fd, int(buffer->size));
    buffer->buffer = wl_shm_pool_create_buffer(pool, 0, int(copy.width), int(copy.height), int(copy.stride),
                                               copy.format);
    wl_shm_pool_destroy(pool);
    close(fd);
    state.buffers.push_back(buffer);
    return buffer;
}

void Start(Copy* copy)
{
    // 32 bits a pixel, the colour in the low three bytes: the formats a
    // compositor reads its output in.
    if (!copy->shm || copy->stride < copy->width * 4 || copy->stride % 4 != 0) {
        std::fprintf(stderr, "wlframes: the compositor offers no copy of 32-bit pixels\n");
        std::exit(1);
    }
    copy->buffer = FreeBuffer(*copy);
    copy->buffer->busy = true;
    zwlr_screencopy_frame_v1_copy_with_damage(copy->frame, copy->buffer->buffer);
}

void Finish(Copy* copy)
{
    if (copy->buffer)
        copy->buffer->busy = false;
    zwlr_screencopy_frame_v1_destroy(copy->frame);
    delete copy;
}

long long NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

const zwlr_screencopy_frame_v1_listener kCopyListener = {
    // buffer
    [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t format, std::uint32_t width, std::uint32_t height,
       std::uint32_t stride) {
        auto* copy = static_cast<Copy*>(data);
        *copy = {copy->frame, nullptr, format, width, height, stride, true};
        if (state.managerVersion < 3)
            Start(copy);
    },
    // flags: a copy upside down reads as the same number
    [](void*, zwlr_screencopy_frame_v1*, std::uint32_t) {},
    // ready
    [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t secondsHigh, std::uint32_t secondsLow,
       std::uint32_t nanoseconds) {
        auto* copy = static_cast<Copy*>(data);
        const long long time =
            (long long)((std::uint64_t(secondsHigh) << 32) | secondsLow) * 1'000'000'000LL + nanoseconds;
        const picture_code::Image image{static_cast<const std::uint32_t*>(copy->buffer->data), int(copy->width),
                                        int(copy->height), int(copy->stride / 4)};
        state.seen.push_back({time, picture_code::Read(image), picture_code::Checksum(image)});
        state.failedInARow = 0;
        Finish(copy);
        Ask();
    },
    // failed
    [](void* data, zwlr_screencopy_frame_v1*) {
        Finish(static_cast<Copy*>(data));
        ++state.failed;
        if (++state.failedInARow >= kFailedInARow)
            state.lost = true;
        else
            Ask();
    },
    // damage: the copy is read whole
    [](void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    // linux_dmabuf: shared memory is enough
    [](void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {},
    // buffer_done
    [](void* data, zwlr_screencopy_frame_v1*) { Start(static_cast<Copy*>(data)); },
};

void Ask()
{
    auto* copy = new Copy;
    const Region& r = state.region;
    copy->frame = r.set ? zwlr_screencopy_manager_v1_capture_output_region(state.manager, 0, state.output, r.x, r.y,
                                                                            r.width, r.height)
                        : zwlr_screencopy_manager_v1_capture_output(state.manager, 0, state.output);
    zwlr_screencopy_frame_v1_add_listener(copy->frame, &kCopyListener, copy);
}

const wl_registry_listener kRegistryListener = {
    [](void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
        if (std::strcmp(interface, wl_shm_interface.name) == 0 && !state.shm) {
            state.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        } else if (std::strcmp(interface, wl_output_interface.name) == 0 && !state.output) {
            state.output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
        } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0 && !state.manager &&
                   version >= 2) {
            state.managerVersion = std::min<std::uint32_t>(version, 3);
            state.manager = static_cast<zwlr_screencopy_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, state.managerVersion));
        }
    },
    [](void*, wl_registry*, std::uint32_t) {},
};

std::string Number(const picture_code::Reading& reading)
{
    switch (reading.kind) {
    case picture_code::Reading::Blank:
        return "-";
    case picture_code::Reading::Unreadable:
        return "?";
    case picture_code::Reading::Number:
        break;
    }
    return std::to_string(reading.value);
}

void Print(bool events)
{
    const std::vector<Seen>& seen = state.seen;
    if (events)
        for (std::size_t i = 0; i < seen.size(); ++i)
            std::printf("frame %zu %.3f %s %016llx\n", i + 1, double(seen[i].timeNs) / 1e6,
                        Number(seen[i].reading).c_str(), (unsigned long long)seen[i].checksum);
    int pictures = 0, unreadable = 0;
    for (std::size_t first = 0; first < seen.size();) {
        std::size_t next = first + 1;
        while (next < seen.size() && seen[next].checksum == seen[first].checksum)
            ++next;
        ++pictures;
        unreadable += seen[first].reading.kind == picture_code::Reading::Unreadable;
        char on[32] = "-";
        if (next < seen.size())
            std::snprintf(on, sizeof on, "%.3f", double(seen[next].timeNs - seen[first].timeNs) / 1e6);
        std::printf("picture %s %zu %zu %.3f %s\n", Number(seen[first].reading).c_str(), first + 1, next - first,
                    double(seen[first].timeNs) / 1e6, on);
        first = next;
    }
    std::vector<long long> steps;
    for (std::size_t i = 1; i < seen.size(); ++i)
        steps.push_back(seen[i].timeNs - seen[i - 1].timeNs);
    double period = 0;
    if (!steps.empty()) {
        std::nth_element(steps.begin(), steps.begin() + std::ptrdiff_t(steps.size() / 2), steps.end());
        period = double(steps[steps.size() / 2]) / 1e6;
    }
    std::printf("summary frames=%zu pictures=%d unreadable=%d failed=%d period_ms=%.3f\n", seen.size(), pictures,
                unreadable, state.failed, period);
}

int Usage()
{
    std::fprintf(stderr, "usage: wlframes [--events] [--region X,Y,WIDTH,HEIGHT] SECONDS\n"
                         "       wlframes --text COUNT\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    bool events = false;
    int arg = 1;
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        char* end = nullptr;
        const unsigned long count = std::strtoul(argv[arg + 1], &end, 10);
        if (arg + 2 != argc || *end != '\0' || count == 0 || count >= (1ul << picture_code::kBits))
            return Usage();
        for (unsigned long i = 1; i <= count; ++i)
            std::printf("%s%s", picture_code::Text(unsigned(i)).c_str(), i < count ? "\n" : "");
        return 0;
    }
    for (; arg < argc && argv[arg][0] == '-' && argv[arg][1] == '-'; ++arg) {
        if (std::strcmp(argv[arg], "--events") == 0) {
            events = true;
        } else if (std::strcmp(argv[arg], "--region") == 0 && arg + 1 < argc) {
            Region& r = state.region;
            char tail = 0;
            if (std::sscanf(argv[++arg], "%d,%d,%d,%d%c", &r.x, &r.y, &r.width, &r.height, &tail) != 4 ||
                r.width <= 0 || r.height <= 0)
                return Usage();
            r.set = true;
        } else {
            return Usage();
        }
    }
    char* end = nullptr;
    const double seconds = arg + 1 == argc ? std::strtod(argv[arg], &end) : 0;
    if (seconds <= 0 || *end != '\0')
        return Usage();

    state.display = wl_display_connect(nullptr);
    if (!state.display) {
        std::fprintf(stderr, "wlframes: cannot connect to the Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(state.display);
    wl_registry_add_listener(registry, &kRegistryListener, nullptr);
    wl_display_roundtrip(state.display);
    if (!state.shm || !state.output || !state.manager) {
        std::fprintf(stderr, "wlframes: the compositor offers no %s\n",
                     !state.manager ? "wlr-screencopy of version 2 or later" : !state.output ? "output" : "wl_shm");
        return 1;
    }
    for (int i = 0; i < kWaiting; ++i)
        Ask();
    wl_display_roundtrip(state.display);
    std::printf("watching\n");
    std::fflush(stdout);

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    const int sigfd = signalfd(-1, &signals, SFD_CLOEXEC);

    const long long until = NowNs() + (long long)(seconds * 1e9);
    const int fd = wl_display_get_fd(state.display);
    bool watching = true;
    while (watching && !state.lost) {
        while (wl_display_prepare_read(state.display) != 0)
            wl_display_dispatch_pending(state.display);
        wl_display_flush(state.display);
        const long long left = until - NowNs();
        if (left <= 0) {
            wl_display_cancel_read(state.display);
            break;
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {sigfd, POLLIN, 0}};
        const int ready = poll(fds, 2, int(std::min(left / 1'000'000 + 1, 1000LL)));
        if (ready < 0 && errno != EINTR) {
            wl_display_cancel_read(state.display);
            break;
        }
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            if (wl_display_read_events(state.display) < 0) {
                std::fprintf(stderr, "wlframes: lost the display\n");
                return 1;
            }
        } else {
            wl_display_cancel_read(state.display);
        }
        if (ready > 0 && (fds[0].revents & (POLLERR | POLLHUP))) {
            std::fprintf(stderr, "wlframes: lost the display\n");
            return 1;
        }
        if (ready > 0 && (fds[1].revents & POLLIN))
            watching = false;
        if (wl_display_dispatch_pending(state.display) < 0) {
            std::fprintf(stderr, "wlframes: lost the display\n");
            return 1;
        }
    }
    if (state.lost)
        std::fprintf(stderr, "wlframes: the compositor failed %d copies in a row: the output is gone\n",
                     kFailedInARow);
    Print(events);
    return state.lost ? 1 : 0;
}
