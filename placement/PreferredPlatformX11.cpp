#include "PreferredPlatform.h"

namespace kadrix {

bool HasX11Platform()
{
    return true;
}

} // namespace kadrix
