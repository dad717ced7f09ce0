#include "SettingsStore.h"

#include <QSettings>

namespace kadrix {

bool StoreIsAFile()
{
    return false;
}

// The store is the registry key, which has no folder.
QString UserSettingsFolder()
{
    return QString();
}

void KeepQtSettingsInUserFolder() {}

void SettingsStore::Open(const QString& company, const QString& application)
{
    settings_ = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, company, application);
    // By default QSettings also reads HKEY_LOCAL_MACHINE and the company's
    // own key: a value found there would come back at every start and no
    // save could remove it. The program's settings are the user's own store
    // and nothing else.
    settings_->setFallbacksEnabled(false);
    location_ = settings_->fileName();
}

bool SettingsStore::Writable() const
{
    return settings_->isWritable();
}

void SettingsStore::WriteOut()
{
    ApplyPending(*settings_);
    settings_->sync();
    if (settings_->status() == QSettings::AccessError)
        FailToWrite();
}

} // namespace kadrix
