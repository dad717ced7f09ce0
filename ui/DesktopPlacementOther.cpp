#include "DesktopPlacement.h"

namespace kadrix {

// Qt's own figures are all there is.
std::optional<QSize> NativeScreenSize()
{
    return std::nullopt;
}

bool HasX11Platform()
{
    return false;
}

} // namespace kadrix
