#include "SettingsStore.h"

namespace kadrix {

bool StoreIsAFile()
{
    return false;
}

} // namespace kadrix
