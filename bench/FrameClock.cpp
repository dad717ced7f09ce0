// Starts a program on the X display and notes, from outside it, the moment
// each repaint of its windows reaches the X server: an X Damage object on
// every new top-level window reports each change of its pixels. Whatever the
// program is built with, it is timed the same way.
//
// usage: FrameClock OUTPUT -- PROGRAM [ARGUMENT...]
//
// OUTPUT gets one line per event, times in nanoseconds of CLOCK_MONOTONIC:
//   start T PID            just before the program is started
//   frame T WINDOW         the program's window WINDOW was drawn on
//   mark T CPU RSS ANON    on SIGUSR1: the program's CPU time so far (ns, all
//                          threads) and its resident memory (kB) in all and
//                          anonymous
//   painted T CPU          after its first frame: the program's CPU time
//                          so far (ns, all threads)
//   end T STATUS           the program has ended (STATUS as waitpid gives it)
// SIGTERM or SIGINT ends the program (SIGTERM) and then FrameClock.
//
// A window counts as the program's when its _NET_WM_PID names it; the
// window manager's frames around it are dropped at their first repaint.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long long Now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// CPU time of every thread of pid, from the scheduler's own nanosecond count.
long long CpuNs(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return -1;
    long long total = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
        long long ns = 0;
        if (in >> ns)
            total += ns;
    }
    closedir(dir);
    return total;
}

// VmRSS and RssAnon of pid in kB.
void Resident(pid_t pid, long& rss, long& anon)
{
    rss = anon = -1;
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = 0;
    std::string unit;
    while (in >> key) {
        if (key == "VmRSS:" && in >> value >> unit)
            rss = value;
        else if (key == "RssAnon:" && in >> value >> unit)
            anon = value;
        else
            in.ignore(1 << 16, '\n');
    }
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

long WindowPid(xcb_connection_t* c, xcb_window_t window, xcb_atom_t pidAtom)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    long pid = -1;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
        pid = long(*static_cast<std::uint32_t*>(xcb_get_property_value(reply)));
    std::free(reply);
    return pid;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
        std::fprintf(stderr, "usage: FrameClock OUTPUT -- PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::fprintf(stderr, "FrameClock: cannot write %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "FrameClock: cannot open the display\n");
        return 1;
    }
    const xcb_query_extension_reply_t* damageExt = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damageExt || !damageExt->present) {
        std::fprintf(stderr, "FrameClock: the X server has no DAMAGE extension\n");
        return 1;
    }
    std::free(xcb_damage_query_version_reply(
        c, xcb_damage_query_version(c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr));
    const xcb_atom_t pidAtom = Atom(c, "_NET_WM_PID");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGUSR1, SIGTERM, SIGINT, SIGCHLD})
        sigaddset(&signals, s);
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &signals, &previous);
    const int sigfd = signalfd(-1, &signals, SFD_CLOEXEC);

    const long long started = Now();
    const pid_t child = fork();
    if (child == 0) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        execvp(argv[3], argv + 3);
        std::fprintf(stderr, "FrameClock: cannot start %s: %s\n", argv[3], std::strerror(errno));
        _exit(127);
    }
    if (child < 0) {
        std::fprintf(stderr, "FrameClock: cannot fork: %s\n", std::strerror(errno));
        return 1;
    }
    std::fprintf(out, "start %lld %d\n", started, int(child));
    std::fflush(out);

    // Damage object per window: true once the window is known to be the
    // program's, false while unknown.
    std::map<xcb_window_t, bool> watched;
    std::map<xcb_damage_damage_t, xcb_window_t> damages;
    const std::uint8_t damageNotify = damageExt->first_event + XCB_DAMAGE_NOTIFY;
    int status = 0;
    bool ended = false;
    bool painted = false;
    while (!ended) {
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {sigfd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN) {
            signalfd_siginfo info{};
            if (read(sigfd, &info, sizeof info) == sizeof info) {
                if (info.ssi_signo == SIGUSR1) {
                    long rss = 0, anon = 0;
                    const long long t = Now();
                    const long long cpu = CpuNs(child);
                    Resident(child, rss, anon);
                    std::fprintf(out, "mark %lld %lld %ld %ld\n", t, cpu, rss, anon);
                    std::fflush(out);
                } else if (info.ssi_signo == SIGTERM || info.ssi_signo == SIGINT) {
                    kill(child, SIGTERM);
                } else if (info.ssi_signo == SIGCHLD && waitpid(child, &status, WNOHANG) == child) {
                    ended = true;
                }
            }
        }
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const long long t = Now();
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                const auto* create = reinterpret_cast<xcb_create_notify_event_t*>(event);
                if (create->parent == root && !create->override_redirect) {
                    const xcb_damage_damage_t damage = xcb_generate_id(c);
                    xcb_damage_create(c, damage, create->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    damages[damage] = create->window;
                    watched[create->window] = false;
                    xcb_flush(c);
                }
            } else if (type == damageNotify) {
                const auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                // Empty the damage so that the next drawing reports again.
                xcb_damage_subtract(c, notify->damage, XCB_NONE, XCB_NONE);
                const auto found = damages.find(notify->damage);
                if (found != damages.end()) {
                    const xcb_window_t window = found->second;
                    bool& ours = watched[window];
                    if (!ours) {
                        if (WindowPid(c, window, pidAtom) == long(child)) {
                            ours = true;
                        } else {
                            xcb_damage_destroy(c, notify->damage);
                            damages.erase(found);
                            watched.erase(window);
                        }
                    }
                    if (ours) {
                        std::fprintf(out, "frame %lld %u\n", t, unsigned(window));
                        if (!painted) {
                            painted = true;
                            std::fprintf(out, "painted %lld %lld\n", t, CpuNs(child));
                        }
                        std::fflush(out);
                    }
                }
                xcb_flush(c);
            } else if (type == XCB_DESTROY_NOTIFY) {
                watched.erase(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
            }
            std::free(event);
        }
        if (xcb_connection_has_error(c)) {
            std::fprintf(stderr, "FrameClock: lost the display\n");
            kill(child, SIGTERM);
            waitpid(child, &status, 0);
            break;
        }
    }
    std::fprintf(out, "end %lld %d\n", Now(), status);
    std::fclose(out);
    xcb_disconnect(c);
    return 0;
}
