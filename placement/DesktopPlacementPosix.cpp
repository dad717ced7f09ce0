#include "DesktopPlacement.h"

namespace kadrix {

// Qt's logical pixels, as the settings file has always held them.
bool StoresScreenPixels()
{
    return false;
}

} // namespace kadrix
