#include "SettingsStore.h"

namespace kadrix {

bool StoreIsAFile()
{
    return true;
}

SystemValue SystemValueKind(const QString&, const QString&, const QString&)
{
    return SystemValue::AsQtReadsIt;
}

} // namespace kadrix
