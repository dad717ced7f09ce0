#include "DesktopPlacement.h"

namespace kadrix {

// As GetWindowPlacement gives the normal rectangle to a program that is
// aware of the screen's pixels per inch, which Qt makes Kadrix, and as a font
// chosen at 144 pixels per inch is 24 pixels high at 12 points.
bool StoresScreenPixels()
{
    return true;
}

} // namespace kadrix
