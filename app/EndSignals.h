#pragma once

#include <functional>

class QObject;

namespace kadrix {

// The signals with which a desktop ends a program at log-out or shut-down
// (SIGTERM, SIGHUP) and Ctrl-C (SIGINT) call end from the event loop, never
// from the signal handler, so that the program ends as when its window is
// closed. A second one before the program has ended ends it at once, as the
// signal would have. A signal ignored when the program started (nohup) stays
// ignored. Systems without such signals have nothing to do (EndSignalsPosix.cpp,
// EndSignalsWin.cpp).
void EndOnSignals(QObject* owner, std::function<void()> end);

} // namespace kadrix
