#include "EndSignals.h"

namespace kadrix {

// Windows ends a GUI program at log-out by closing its windows, which saves.
void EndOnSignals(QObject*, std::function<void()>) {}

// A write into a pipe without a reader fails there; no signal comes.
void SurviveBrokenPipes() {}

} // namespace kadrix
