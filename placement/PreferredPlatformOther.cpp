#include "PreferredPlatform.h"

namespace kadrix {

bool HasX11Platform()
{
    return false;
}

} // namespace kadrix
