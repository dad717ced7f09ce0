#include "SettingsStore.h"

#include <QSettings>

#include <windows.h>

#include <string>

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

SystemValue SystemValueKind(const QString& storePath, const QString& section, const QString& name)
{
    // QSettings names the store "\HKEY_CURRENT_USER\Software\<company>\<program>".
    const QString root = QStringLiteral("\\HKEY_CURRENT_USER\\");
    if (!storePath.startsWith(root, Qt::CaseInsensitive))
        return SystemValue::AsQtReadsIt;
    const std::wstring path = (storePath.mid(root.size()) + QLatin1Char('\\') + section).toStdWString();
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return SystemValue::AsQtReadsIt;
    DWORD type = REG_NONE;
    DWORD size = 0;
    const std::wstring value = name.toStdWString();
    const LSTATUS status = ::RegQueryValueExW(key, value.c_str(), nullptr, &type, nullptr, &size);
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return SystemValue::AsQtReadsIt;
    if (size == 0)
        return SystemValue::NoData;
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_MULTI_SZ: // a list, which Qt tells apart
    case REG_DWORD:    // numbers, which Qt tells apart
    case REG_QWORD:
        return SystemValue::AsQtReadsIt;
    default:
        return SystemValue::NotText;
    }
}

} // namespace kadrix
