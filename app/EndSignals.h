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

// A pipe whose reader has gone (a frame log read by head, standard error
// read by a program that ended) fails the write that meets it and does not
// end the program. A handler that does nothing, not an ignored signal, which
// the programs Kadrix starts (the browser) would inherit.
void SurviveBrokenPipes();

} // namespace kadrix
