#include "DesktopPlacement.h"

namespace kadrix {

// Qt's own figures are all there is.
std::optional<QSize> NativeScreenSize()
{
    return std::nullopt;
}

} // namespace kadrix
