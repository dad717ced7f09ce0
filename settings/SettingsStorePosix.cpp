#include "SettingsStore.h"

namespace kadrix {

bool StoreIsAFile()
{
    return true;
}

} // namespace kadrix
