#include "EndSignals.h"

#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kadrix {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The handler only writes a byte into this pipe; the event loop reads it.
int wakeUp[2] = {-1, -1};
volatile std::sig_atomic_t signalled = 0;

extern "C" void OnEndSignal(int number)
{
    if (signalled) {
        std::signal(number, SIG_DFL);
        std::raise(number);
        return;
    }
    signalled = 1;
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(wakeUp[1], &byte, 1);
    errno = saved;
}

extern "C" void OnBrokenPipe(int) {}

bool NonBlockingPipe(int fds[2])
{
    if (pipe(fds) != 0)
        return false;
    for (int i = 0; i < 2; ++i) {
        fcntl(fds[i], F_SETFD, FD_CLOEXEC);
        fcntl(fds[i], F_SETFL, fcntl(fds[i], F_GETFL) | O_NONBLOCK);
    }
    return true;
}

} // namespace

void EndOnSignals(QObject* owner, std::function<void()> end)
{
    if (wakeUp[0] >= 0 || !NonBlockingPipe(wakeUp))
        return;
    auto* notifier = new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [notifier, end = std::move(end)] {
        char byte;
        while (read(wakeUp[0], &byte, 1) > 0) {
        }
        notifier->setEnabled(false);
        end();
    });
    struct sigaction action = {};
    action.sa_handler = OnEndSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int number : kSignals)
        sigaddset(&action.sa_mask, number);
    for (int number : kSignals) {
        struct sigaction before = {};
        if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(number, &action, nullptr);
    }
}

void SurviveBrokenPipes()
{
    struct sigaction before = {};
    // Left as it is where the one who started Kadrix chose otherwise.
    if (sigaction(SIGPIPE, nullptr, &before) != 0 || before.sa_handler != SIG_DFL)
        return;
    struct sigaction action = {};
    action.sa_handler = OnBrokenPipe;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

} // namespace kadrix
