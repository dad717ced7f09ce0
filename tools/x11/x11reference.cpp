// The reference the lines of Kadrix are measured against: a client exact by
// construction, as frame-exact stimulus software works on X11. Each line is
// rendered ahead into a pixmap of its own and handed to the X server with
// Present's PresentPixmap for the refresh (MSC) the pace puts it on, several
// lines ahead of the screen; the refresh each went up on is the server's own
// completion report for that pixmap. Nothing it does is timed by a wake-up
// of its own, so a busy machine cannot move a line, only a busy X server.
//
// usage: x11reference [--late-every N] [--ahead N] [--log LOG] PACE-MS [SECONDS]
//
// Plays lines at PACE-MS ms for SECONDS (or until SIGTERM or SIGINT) in a
// window of its own, whose id it prints first ("window ID"). Line k (from
// 1) is due k paces after the first and goes up on the first refresh at or
// after that, never on the refresh of the line before; a pace within a
// hundredth of a whole number of refreshes is that number. --ahead: lines
// queued in the server at a time, 4 unless told. --late-every N hands every
// N-th line over for the refresh after its own, to see that a counter
// finds exactly those. --log writes Kadrix's frame log for the lines.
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
#include <deque>
#include <map>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint16_t kWidth = 544, kHeight = 112;
// Refreshes watched before the first line, to measure their period.
constexpr int kMeasured = 40;

long long NowUs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

struct Row {
    std::uint64_t line = 0;
    std::uint64_t scheduled = 0;
    std::uint64_t target = 0;
    std::uint64_t presented = 0;
    long long presentedUs = 0;
    long long drawnUs = 0;
    bool done = false;
    bool skipped = false;
};

class Reference {
public:
    Reference(xcb_connection_t* c, double paceMs, int ahead, int lateEvery)
        : c_(c), paceMs_(paceMs), ahead_(ahead), lateEvery_(lateEvery)
    {
    }

    bool Open()
    {
        const xcb_query_extension_reply_t* present = xcb_get_extension_data(c_, &xcb_present_id);
        if (!present || !present->present)
            return false;
        opcode_ = present->major_opcode;
        std::free(xcb_present_query_version_reply(
            c_, xcb_present_query_version(c_, XCB_PRESENT_MAJOR_VERSION, XCB_PRESENT_MINOR_VERSION), nullptr));
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const std::uint32_t values[] = {screen_->white_pixel, XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen_->root, 168, 108, kWidth, kHeight, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        const char title[] = "x11reference";
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            sizeof title - 1, title);
        // Found by its process, as the other programs measured are.
        const auto pidAtom = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, 11, "_NET_WM_PID"), nullptr);
        if (pidAtom) {
            const std::uint32_t pid = std::uint32_t(getpid());
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, pidAtom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
            std::free(pidAtom);
        }
        events_ = xcb_generate_id(c_);
        xcb_present_select_input(c_, events_, window_,
                                 XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY | XCB_PRESENT_EVENT_MASK_IDLE_NOTIFY);
        gc_ = xcb_generate_id(c_);
        font_ = xcb_generate_id(c_);
        xcb_open_font(c_, font_, 5, "fixed");
        const std::uint32_t gcValues[] = {screen_->black_pixel, screen_->white_pixel, font_};
        xcb_create_gc(c_, gc_, window_, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_FONT, gcValues);
        for (int i = 0; i < ahead_ + 2; ++i) {
            const xcb_pixmap_t pixmap = xcb_generate_id(c_);
            xcb_create_pixmap(c_, screen_->root_depth, pixmap, window_, kWidth, kHeight);
            free_.push_back(pixmap);
        }
        xcb_map_window(c_, window_);
        std::printf("window %u\n", window_);
        std::fflush(stdout);
        // The refresh now; every later one is asked for as it comes.
        xcb_present_notify_msc(c_, window_, 0, 0, 0, 0);
        xcb_flush(c_);
        return true;
    }

    // What the server said; false once it is gone.
    void Handle(xcb_generic_event_t* event)
    {
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
            return;
        const auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
        if (generic->extension != opcode_)
            return;
        if (generic->event_type == XCB_PRESENT_EVENT_IDLE_NOTIFY) {
            free_.push_back(reinterpret_cast<xcb_present_idle_notify_event_t*>(event)->pixmap);
        } else if (generic->event_type == XCB_PRESENT_EVENT_COMPLETE_NOTIFY) {
            const auto* complete = reinterpret_cast<xcb_present_complete_notify_event_t*>(event);
            if (complete->kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC)
                Measured(complete->msc, (long long)complete->ust);
            else
                Completed(complete->serial, complete->msc, (long long)complete->ust,
                          complete->mode == XCB_PRESENT_COMPLETE_MODE_SKIP);
        }
    }

    // Hands over lines while fewer than the lines ahead are queued.
    void Queue()
    {
        if (period_ <= 0)
            return;
        while (queued_ < ahead_ && !free_.empty())
            Send();
        xcb_flush(c_);
    }

    void WriteLog(FILE* log) const
    {
        std::fprintf(log, "# Kadrix frame log: a row for every line shown.\n# clock: x11reference, queued\n"
                          "line\tscheduled\tpresented\ttime_ms\trefreshes\tmissed\tdrawn_ms\n");
        std::uint64_t lines = 0, missed = 0, unseen = 0;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const Row& row = rows_[i];
            if (!row.done)
                break;
            const Row* next = i + 1 < rows_.size() && rows_[i + 1].done ? &rows_[i + 1] : nullptr;
            const long long stood = row.skipped ? 0 : next ? (long long)(next->presented - row.presented) : -1;
            const char* mark = row.skipped                      ? "discarded"
                               : row.presented > row.scheduled ? "missed"
                               : row.presented < row.scheduled ? "early"
                                                               : "";
            ++lines;
            missed += row.presented != row.scheduled || row.skipped;
            unseen += stood == 0;
            std::fprintf(log, "%llu\t%llu\t%llu\t%.3f\t%s\t%s\t%.3f\n", (unsigned long long)row.line,
                         (unsigned long long)row.scheduled, (unsigned long long)row.presented,
                         double(row.presentedUs - startUs_) / 1e3,
                         stood < 0 ? "-" : std::to_string(stood).c_str(), mark,
                         double(row.drawnUs - startUs_) / 1e3);
        }
        std::fprintf(log, "# %llu lines, %llu off their refresh, %llu never shown; refresh period %.3f ms\n",
                     (unsigned long long)lines, (unsigned long long)missed, (unsigned long long)unseen,
                     period_ / 1e3);
    }

private:
    // The period as the slope over the refreshes watched: Xvfb's timers
    // tell each late by some tenths of a millisecond at most, on 40
    // refreshes a ten-thousandth of it.
    void Measured(std::uint64_t msc, long long ust)
    {
        if (period_ > 0)
            return;
        measured_.emplace_back(msc, ust);
        if (int(measured_.size()) < kMeasured) {
            xcb_present_notify_msc(c_, window_, 0, msc + 1, 0, 0);
            xcb_flush(c_);
            return;
        }
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const auto& [m, u] : measured_) {
            const double x = double(m - measured_.front().first), y = double(u - measured_.front().second);
            n += 1;
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        period_ = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        ratio_ = paceMs_ * 1e3 / period_;
        if (std::fabs(ratio_ - std::round(ratio_)) < 0.01)
            ratio_ = std::round(ratio_);
        // Two refreshes off, so that the first line is handed over in time.
        first_ = msc + 2;
        startUs_ = NowUs();
    }

    void Send()
    {
        const std::uint64_t k = rows_.size();
        std::uint64_t scheduled = first_ + std::uint64_t(std::ceil(double(k) * ratio_ - 1e-6));
        if (!rows_.empty())
            scheduled = std::max(scheduled, rows_.back().target + 1);
        const bool late = lateEvery_ > 0 && (k + 1) % std::uint64_t(lateEvery_) == 0;
        Row row;
        row.line = k + 1;
        row.scheduled = scheduled;
        row.target = scheduled + (late ? 1 : 0);
        row.drawnUs = NowUs();
        const xcb_pixmap_t pixmap = free_.front();
        free_.pop_front();
        Render(pixmap, row.line);
        xcb_present_pixmap(c_, window_, pixmap, std::uint32_t(row.line), 0, 0, 0, 0, 0, 0, 0,
                           XCB_PRESENT_OPTION_NONE, row.target, 0, 0, 0, nullptr);
        rows_.push_back(row);
        ++queued_;
    }

    // A picture of its own for every line: its number, and a bar that
    // moves line by line.
    void Render(xcb_pixmap_t pixmap, std::uint64_t line)
    {
        std::uint32_t color = screen_->white_pixel;
        xcb_change_gc(c_, gc_, XCB_GC_FOREGROUND, &color);
        const xcb_rectangle_t all = {0, 0, kWidth, kHeight};
        xcb_poly_fill_rectangle(c_, pixmap, gc_, 1, &all);
        color = screen_->black_pixel;
        xcb_change_gc(c_, gc_, XCB_GC_FOREGROUND, &color);
        const xcb_rectangle_t bar = {std::int16_t(line * 37 % (kWidth - 20)), 70, 20, 30};
        xcb_poly_fill_rectangle(c_, pixmap, gc_, 1, &bar);
        const std::string text = "line " + std::to_string(line);
        xcb_image_text_8(c_, std::uint8_t(text.size()), pixmap, gc_, 240, 50, text.c_str());
    }

    void Completed(std::uint32_t serial, std::uint64_t msc, long long ust, bool skipped)
    {
        if (serial == 0 || serial > rows_.size())
            return;
        Row& row = rows_[serial - 1];
        row.presented = msc;
        row.presentedUs = ust;
        row.skipped = skipped;
        row.done = true;
        --queued_;
    }

    xcb_connection_t* c_;
    double paceMs_;
    int ahead_;
    int lateEvery_;
    std::uint8_t opcode_ = 0;
    const xcb_screen_t* screen_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_present_event_t events_ = 0;
    xcb_gcontext_t gc_ = 0;
    xcb_font_t font_ = 0;
    std::deque<xcb_pixmap_t> free_;
    std::vector<std::pair<std::uint64_t, long long>> measured_;
    double period_ = 0;
    double ratio_ = 0;
    std::uint64_t first_ = 0;
    long long startUs_ = 0;
    std::vector<Row> rows_;
    int queued_ = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    int ahead = 4, lateEvery = 0, arg = 1;
    const char* logPath = nullptr;
    for (; arg + 1 < argc && std::strncmp(argv[arg], "--", 2) == 0; arg += 2) {
        if (std::strcmp(argv[arg], "--late-every") == 0)
            lateEvery = std::atoi(argv[arg + 1]);
        else if (std::strcmp(argv[arg], "--ahead") == 0)
            ahead = std::atoi(argv[arg + 1]);
        else if (std::strcmp(argv[arg], "--log") == 0)
            logPath = argv[arg + 1];
        else
            break;
    }
    const double pace = arg < argc ? std::strtod(argv[arg], nullptr) : 0;
    const double seconds = arg + 1 < argc ? std::strtod(argv[arg + 1], nullptr) : 0;
    if (pace <= 0 || ahead < 1 || lateEvery < 0 || arg + 2 < argc) {
        std::fprintf(stderr, "usage: x11reference [--late-every N] [--ahead N] [--log LOG] PACE-MS [SECONDS]\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "x11reference: cannot open the display\n");
        return 1;
    }
    Reference reference(c, pace, ahead, lateEvery);
    if (!reference.Open()) {
        std::fprintf(stderr, "x11reference: the X server lacks the Present extension\n");
        return 1;
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    const int sigfd = signalfd(-1, &signals, SFD_CLOEXEC);
    const long long until = seconds > 0 ? NowUs() + (long long)(seconds * 1e6) : 0;
    for (bool playing = true; playing;) {
        const long long left = until ? until - NowUs() : 1'000'000;
        if (left <= 0)
            break;
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {sigfd, POLLIN, 0}};
        if (poll(fds, 2, int(std::min(left / 1000 + 1, 1000LL))) < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN)
            playing = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            reference.Handle(event);
            std::free(event);
        }
        if (xcb_connection_has_error(c)) {
            std::fprintf(stderr, "x11reference: lost the display\n");
            return 1;
        }
        reference.Queue();
    }
    if (logPath) {
        FILE* log = std::fopen(logPath, "w");
        if (!log) {
            std::fprintf(stderr, "x11reference: cannot write %s\n", logPath);
            return 1;
        }
        reference.WriteLog(log);
        std::fclose(log);
    }
    xcb_disconnect(c);
    return 0;
}
