#include "Compositor.h"

namespace kadrix {

void BypassCompositor(QWidget*, bool) {}

QString CompositionOf(QWidget*)
{
    return {};
}

} // namespace kadrix
