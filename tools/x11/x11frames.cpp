// Counts, from outside a program, on how many refreshes of the display each
// line it draws stays on screen. X Damage on the program's window reports
// every drawing (in the window and in its child windows), the Present
// extension's vblank notifications every refresh (its media stream counter,
// MSC, and the time, UST), both on one connection and so in the order the X
// server saw them. A line is a repaint of the caption, the rectangle that the
// window repaints most often (of its Present copies, where it makes them);
// it is on screen from the first refresh after its repaint up to the next
// line's. A picture the X server copied onto the
// window for a PresentPixmap request at a refresh is on screen from that
// refresh: the server's report of the copy, which it sends to every client
// that listens on the window, names it, and comes right after the copy's
// damage.
//
// usage: x11frames [--events] SECONDS WINDOW-ID
//
// Watches for SECONDS (or until SIGTERM or SIGINT, or until the window is
// destroyed), then prints:
//   vblank MSC UST, damage X Y WIDTH HEIGHT TIME [MSC], unmap, map
//                    with --events: everything seen, in the server's order
//                    (UST in µs, TIME in ms, both of the system's monotonic
//                    clock; MSC the refresh of a copy Present made)
//   line N MSC REFRESHES STATE SKIPPED
//                    each line: the refresh it went up on (the first after
//                    it was drawn, or that of its Present copy), the
//                    refreshes up to the next line, STATE and the refreshes
//                    skipped meanwhile (see below). STATE is "whole";
//                    "hidden" when the window went away before the next
//                    line (REFRESHES then counts up to that moment);
//                    "restored", the first picture after the window came
//                    back, whatever it repainted; "last", the line still
//                    on screen when watching ended
//   summary lines=N on0=N on1=N on2=N on3=N on4+=N period_ms=T drawn=N
//           hidden=N restored=N other=N caption=WxH+X+Y skipped=N jitter_ms=J
//                    the whole lines, by their refreshes; the measured
//                    refresh period; every repaint of the caption, seen or
//                    not; repaints that were not the caption's; refreshes
//                    skipped, never told, by a busy server or a busy tool
//                    (each may put a line beside it on the wrong refresh);
//                    and how far the worst refresh stood off the period's
//                    grid
// The picture on screen when watching begins is not a line: its start was
// not seen.
//
// Every drawing is reported on its own (raw rectangles), at the moment the
// server does it: a level that reports only the first drawing into an empty
// damage region would merge two lines whenever this tool was late to empty
// it.
//
// Race-free: Xvfb times each client's Present request with a timer of its
// own, so this tool's notification of a refresh and a program's copy for it
// arrive up to a few milliseconds apart in either order, and a program told
// of a refresh first may have drawn before this tool is told. So a refresh's
// place among the drawings is its time on the line of them all, against the
// server's time of each drawing, never the order of arrival; a refresh the
// server never told of (a busy server) still has its place there; and a copy
// Present made stands on the refresh the server's report of it names.
#include <xcb/damage.h>
#include <xcb/present.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string_view>
#include <vector>

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// Refreshes asked for ahead of the last one seen, so that a notification is
// queued in the server for every refresh even when this tool is slow to read
// them: half a second at 60 Hz.
constexpr std::uint64_t kAhead = 32;

// Each client's notification of a refresh is a timer of its own in the X
// server (Xvfb's), and two set for the same refresh fire apart, this tool's
// milliseconds late on a busy machine: a program told first may have drawn
// before this tool is told. A refresh's time is therefore taken from the
// line all of them lie on, along their earliest, and a drawing less than
// this before it is taken as after it; the server's time of a drawing is in
// whole milliseconds.
constexpr std::int32_t kSameRefreshMs = 3;

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    auto operator<=>(const Rect&) const = default;
};

struct Event {
    enum Kind { Vblank, Damage, Unmap, Map } kind;
    std::uint64_t msc = 0, ust = 0;
    Rect area;
    std::uint32_t time = 0; // of a drawing, the server's, in ms
    // Of a drawing: the refresh of the Present copy it was, 0 for another.
    std::uint64_t copied = 0;
    // Of a refresh: false where the server never told of it.
    bool told = true;
};

long long NowUs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

struct Line {
    std::uint64_t msc; // the last refresh before it was drawn
    std::uint64_t refreshes;
    const char* state;
    int skipped;
};

struct Count {
    std::vector<Line> lines;
    Rect caption;
    int drawn = 0, other = 0, skipped = 0;
};

// The rectangle repainted most often; of two as often, the larger. Where the
// window's lines are Present copies, of those alone: what else the window
// paints at each line (a status line) is drawn, and may be drawn as often.
Rect Caption(const std::vector<Event>& events)
{
    bool copies = false;
    for (const Event& e : events)
        copies = copies || (e.kind == Event::Damage && e.copied);
    std::map<Rect, int> seen;
    for (const Event& e : events)
        if (e.kind == Event::Damage && (!copies || e.copied))
            ++seen[e.area];
    Rect best;
    int most = 0;
    for (const auto& [rect, n] : seen)
        if (n > most || (n == most && rect.width * rect.height > best.width * best.height)) {
            best = rect;
            most = n;
        }
    return best;
}

// The period as the least-squares slope of UST over MSC, and how far the
// farthest vblank stood off that line.
void Period(const std::vector<Event>& events, double& periodUs, double& jitterUs)
{
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    std::uint64_t first = 0;
    std::uint64_t firstUst = 0;
    for (const Event& e : events) {
        if (e.kind != Event::Vblank)
            continue;
        if (n == 0) {
            first = e.msc;
            firstUst = e.ust;
        }
        const double x = double(e.msc - first), y = double(e.ust - firstUst);
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    periodUs = jitterUs = NAN;
    if (n < 2 || n * sxx - sx * sx == 0)
        return;
    periodUs = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double offset = (sy - periodUs * sx) / n;
    jitterUs = 0;
    for (const Event& e : events)
        if (e.kind == Event::Vblank)
            jitterUs = std::max(jitterUs, std::fabs(double(e.ust - firstUst) - offset - periodUs * double(e.msc - first)));
}

// The time of each refresh told, in µs: on the line of the measured period
// along the earliest of them, so that one told late counts when it came.
// Not quite the earliest: the first is answered at once, with the time of
// the asking, and so may be any refresh this tool asked for too late.
std::map<std::uint64_t, std::uint64_t> RefreshTimes(const std::vector<Event>& events, double periodUs)
{
    std::map<std::uint64_t, std::uint64_t> times;
    const Event* first = nullptr;
    std::vector<double> offsets; // UST less the period's share, off the first
    for (const Event& e : events) {
        if (e.kind != Event::Vblank)
            continue;
        if (!first)
            first = &e;
        times[e.msc] = e.ust;
        if (&e != first && !std::isnan(periodUs))
            offsets.push_back(double(e.ust) - double(first->ust) - periodUs * double(e.msc - first->msc));
    }
    if (offsets.empty())
        return times;
    std::sort(offsets.begin(), offsets.end());
    const double early = offsets[offsets.size() / 50];
    for (auto& [msc, ust] : times)
        ust = std::uint64_t(std::llround(double(first->ust) + early + periodUs * double(msc - first->msc)));
    return times;
}

// The events with each refresh moved before the drawings that came less
// than kSameRefreshMs before its time, on a display of that period.
// A refresh the server never told of is put in at its time, marked so.
std::vector<Event> InRefreshOrder(const std::vector<Event>& events, double periodUs)
{
    const std::map<std::uint64_t, std::uint64_t> times = RefreshTimes(events, periodUs);
    std::vector<Event> ordered;
    std::size_t drawings = 0; // where the drawings since the last refresh begin
    std::uint64_t last = 0;
    const auto timeOf = [&](std::uint64_t msc) {
        const auto told = times.find(msc);
        if (told != times.end() || std::isnan(periodUs))
            return told != times.end() ? told->second : 0;
        const auto before = std::prev(times.lower_bound(msc));
        return std::uint64_t(std::llround(double(before->second) + periodUs * double(msc - before->first)));
    };
    for (const Event& told : events) {
        if (told.kind != Event::Vblank) {
            ordered.push_back(told);
            if (told.kind != Event::Damage)
                drawings = ordered.size();
            continue;
        }
        for (std::uint64_t msc = last && !std::isnan(periodUs) ? last + 1 : told.msc; msc <= told.msc; ++msc) {
            Event e = told;
            e.msc = msc;
            e.told = msc == told.msc;
            // The first is answered at once, whenever this tool asked: what
            // was drawn before it was before watching began.
            std::size_t at = last ? drawings : ordered.size();
            const std::uint64_t ust = timeOf(msc);
            while (at < ordered.size() && std::int32_t(std::uint32_t(ust / 1000) - ordered[at].time) >= kSameRefreshMs)
                ++at;
            ordered.insert(ordered.begin() + std::ptrdiff_t(at), e);
            drawings = at + 1;
        }
        last = told.msc;
    }
    return ordered;
}

Count CountLines(const std::vector<Event>& events)
{
    Count count;
    count.caption = Caption(events);
    std::uint64_t msc = 0; // the last refresh; 0 before the first
    bool open = false, visible = true, restoring = false;
    Line line{};
    // A line ends where the next begins: a copy at its own refresh, any
    // other drawing after the last refresh.
    const auto close = [&](const char* state, std::uint64_t end) {
        if (open)
            count.lines.push_back({line.msc, end > line.msc ? end - line.msc : 0, state, line.skipped});
        open = false;
    };
    for (const Event& e : events) {
        switch (e.kind) {
        case Event::Vblank:
            // A refresh never told: the server fired it so late that it took
            // it for the next one, or this tool asked for it too late.
            // Whatever was drawn around it may be counted a refresh off.
            if (!e.told) {
                ++count.skipped;
                ++line.skipped;
            }
            msc = std::max(msc, e.msc);
            break;
        case Event::Unmap:
            close("hidden", msc);
            visible = false;
            break;
        case Event::Map:
            visible = restoring = true;
            break;
        case Event::Damage: {
            const bool caption = e.area == count.caption;
            count.drawn += caption;
            if (!caption && !restoring) {
                ++count.other;
                break;
            }
            // Before the first refresh is known, a line's refreshes are not.
            if (!visible || msc == 0)
                break;
            // A window mapped again is drawn again, the window first and
            // then its caption, with the line it showed: one line, restored.
            if (restoring && open && line.state == std::string_view("restored")) {
                restoring = !caption;
                break;
            }
            const std::uint64_t before = e.copied ? e.copied - 1 : msc;
            // A picture that has gone up on the refresh of the line before
            // has replaced it: that line stood on none.
            close(line.state, before);
            line = {before, 0, restoring ? "restored" : "whole", 0};
            open = true;
            // What restores the window goes on until its caption is drawn.
            restoring = restoring && !caption;
            break;
        }
        }
    }
    close("last", msc);
    return count;
}

} // namespace

int main(int argc, char* argv[])
{
    bool printEvents = false;
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "--events") == 0) {
        printEvents = true;
        ++arg;
    }
    char* end = nullptr;
    const double seconds = arg + 2 == argc ? std::strtod(argv[arg], &end) : 0;
    const unsigned long window = seconds > 0 && *end == '\0' ? std::strtoul(argv[arg + 1], &end, 0) : 0;
    if (window == 0 || *end != '\0') {
        std::fprintf(stderr, "usage: x11frames [--events] SECONDS WINDOW-ID\n");
        return 2;
    }

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "x11frames: cannot open the display\n");
        return 1;
    }
    const xcb_query_extension_reply_t* damageExt = xcb_get_extension_data(c, &xcb_damage_id);
    const xcb_query_extension_reply_t* presentExt = xcb_get_extension_data(c, &xcb_present_id);
    if (!damageExt || !damageExt->present || !presentExt || !presentExt->present) {
        std::fprintf(stderr, "x11frames: the X server lacks the DAMAGE or the Present extension\n");
        return 1;
    }
    std::free(xcb_damage_query_version_reply(
        c, xcb_damage_query_version(c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr));
    std::free(xcb_present_query_version_reply(
        c, xcb_present_query_version(c, XCB_PRESENT_MAJOR_VERSION, XCB_PRESENT_MINOR_VERSION), nullptr));

    // Selecting the window's structure events fails for a window that is
    // not there, which the check tells at once. Its children's too: their
    // Present copies are the window's pictures.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (xcb_generic_error_t* error = xcb_request_check(
            c, xcb_change_window_attributes_checked(c, xcb_window_t(window), XCB_CW_EVENT_MASK, &mask))) {
        std::fprintf(stderr, "x11frames: no window %lu (X error %u)\n", window, unsigned(error->error_code));
        std::free(error);
        return 1;
    }
    const xcb_damage_damage_t damage = xcb_generate_id(c);
    xcb_damage_create(c, damage, xcb_window_t(window), XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    // The refreshes are asked for on the root window, not on the program's:
    // the X server tells every client that listens on a window of every
    // refresh asked for on it, and a program that follows the refreshes of
    // its window would be woken at each refresh this tool asks for, and
    // measured busier than it is. One screen, one clock: Xvfb's.
    const xcb_window_t clock = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_present_event_t presentEvents = xcb_generate_id(c);
    xcb_present_select_input(c, presentEvents, clock, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
    // The reports of the copies Present makes onto the window and its
    // children.
    const auto watchCopies = [c](xcb_window_t onto) {
        xcb_present_select_input(c, xcb_generate_id(c), onto, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
    };
    watchCopies(xcb_window_t(window));
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, xcb_window_t(window)), nullptr)) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            watchCopies(children[i]);
        std::free(tree);
    }
    // The refresh now, at once; every later one is asked for by number.
    xcb_present_notify_msc(c, clock, 0, 0, 0, 0);
    xcb_flush(c);

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    const int sigfd = signalfd(-1, &signals, SFD_CLOEXEC);

    std::vector<Event> events;
    std::uint64_t asked = 0, lastMsc = 0;
    const std::uint8_t damageNotify = damageExt->first_event + XCB_DAMAGE_NOTIFY;
    const long long until = NowUs() + (long long)(seconds * 1e6);
    bool watching = true;
    while (watching) {
        const long long left = until - NowUs();
        if (left <= 0)
            break;
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {sigfd, POLLIN, 0}};
        if (poll(fds, 2, int(std::min(left / 1000 + 1, 1000LL))) < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN)
            watching = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == damageNotify) {
                const auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                events.push_back({Event::Damage, 0, 0,
                                  {notify->area.x, notify->area.y, notify->area.width, notify->area.height},
                                  notify->timestamp});
            } else if (type == XCB_GE_GENERIC &&
                       reinterpret_cast<xcb_ge_generic_event_t*>(event)->extension == presentExt->major_opcode &&
                       reinterpret_cast<xcb_ge_generic_event_t*>(event)->event_type == XCB_PRESENT_COMPLETE_NOTIFY) {
                const auto* complete = reinterpret_cast<xcb_present_complete_notify_event_t*>(event);
                const std::uint64_t msc = complete->msc;
                if (complete->kind == XCB_PRESENT_COMPLETE_KIND_PIXMAP &&
                    complete->mode != XCB_PRESENT_COMPLETE_MODE_SKIP) {
                    // The server reports a copy right after making it: the
                    // drawings just before are the copy's.
                    for (auto e = events.rbegin(); e != events.rend() && e->kind == Event::Damage && !e->copied; ++e)
                        e->copied = msc;
                } else if (complete->kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC && complete->window == clock &&
                           msc > lastMsc) {
                    lastMsc = msc;
                    events.push_back({Event::Vblank, msc, complete->ust, {}});
                    if (asked < msc)
                        asked = msc;
                    for (; asked < msc + kAhead; ++asked)
                        xcb_present_notify_msc(c, clock, std::uint32_t(asked + 1), asked + 1, 0, 0);
                }
            } else if (type == XCB_UNMAP_NOTIFY) {
                if (reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window == window)
                    events.push_back({Event::Unmap, 0, 0, {}});
            } else if (type == XCB_MAP_NOTIFY) {
                if (reinterpret_cast<xcb_map_notify_event_t*>(event)->window == window)
                    events.push_back({Event::Map, 0, 0, {}});
            } else if (type == XCB_CREATE_NOTIFY) {
                watchCopies(reinterpret_cast<xcb_create_notify_event_t*>(event)->window);
            } else if (type == XCB_DESTROY_NOTIFY) {
                watching = reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window != window;
            }
            std::free(event);
        }
        xcb_flush(c);
        if (xcb_connection_has_error(c)) {
            std::fprintf(stderr, "x11frames: lost the display\n");
            return 1;
        }
    }
    xcb_damage_destroy(c, damage);
    xcb_disconnect(c);

    if (printEvents)
        for (const Event& e : events)
            switch (e.kind) {
            case Event::Vblank:
                std::printf("vblank %llu %llu\n", (unsigned long long)e.msc, (unsigned long long)e.ust);
                break;
            case Event::Damage:
                if (e.copied)
                    std::printf("damage %d %d %d %d %u %llu\n", e.area.x, e.area.y, e.area.width, e.area.height,
                                e.time, (unsigned long long)e.copied);
                else
                    std::printf("damage %d %d %d %d %u\n", e.area.x, e.area.y, e.area.width, e.area.height, e.time);
                break;
            case Event::Unmap:
                std::printf("unmap\n");
                break;
            case Event::Map:
                std::printf("map\n");
                break;
            }

    double periodUs = NAN, jitterUs = NAN;
    Period(events, periodUs, jitterUs);
    const Count count = CountLines(InRefreshOrder(events, periodUs));
    int on[5] = {}, whole = 0, hidden = 0, restored = 0;
    for (std::size_t i = 0; i < count.lines.size(); ++i) {
        const Line& line = count.lines[i];
        std::printf("line %zu %llu %llu %s %d\n", i + 1, (unsigned long long)(line.msc + 1),
                    (unsigned long long)line.refreshes, line.state, line.skipped);
        if (std::strcmp(line.state, "whole") == 0) {
            ++whole;
            ++on[std::min<std::uint64_t>(line.refreshes, 4)];
        } else if (std::strcmp(line.state, "hidden") == 0) {
            ++hidden;
        } else if (std::strcmp(line.state, "restored") == 0) {
            ++restored;
        }
    }
    std::printf("summary lines=%d on0=%d on1=%d on2=%d on3=%d on4+=%d period_ms=%.4f drawn=%d hidden=%d "
                "restored=%d other=%d caption=%dx%d+%d+%d skipped=%d jitter_ms=%.2f\n",
                whole, on[0], on[1], on[2], on[3], on[4], periodUs / 1000, count.drawn, hidden, restored,
                count.other, count.caption.width, count.caption.height, count.caption.x, count.caption.y, count.skipped,
                jitterUs / 1000);
    return 0;
}
