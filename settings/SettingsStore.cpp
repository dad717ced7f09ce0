#include "SettingsStore.h"

#include "Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace kadrix {

QString DefCompanyName;

QString ApplicationName()
{
    QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    if (path.isEmpty())
        path = QFile::decodeName(QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()));
    return QFileInfo(path).completeBaseName();
}

namespace {
QString Key(const QString& section, const QString& name)
{
    return section + QLatin1Char('/') + name;
}
} // namespace

SettingsStore::SettingsStore() : SettingsStore(DefCompanyName, ApplicationName()) {}

SettingsStore::SettingsStore(const QString& company, const QString& application)
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, company, application))
{
    // By default QSettings also reads the company-wide file, the system-wide
    // ones (/etc/xdg, HKEY_LOCAL_MACHINE) and OrganizationDefaults: a value
    // found there would come back at every start and no save could remove
    // it. The program's settings are the user's own store and nothing else.
    settings_->setFallbacksEnabled(false);
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::FileName() const
{
    return settings_->fileName();
}

bool SettingsStore::CreateKey()
{
    const QFileInfo file(FileName());
    if (file.exists())
        return true;
    if (!QDir().mkpath(file.absolutePath()))
        return false;
    QFile create(file.absoluteFilePath());
    return create.open(QIODevice::WriteOnly | QIODevice::Append);
}

bool SettingsStore::Contains(const QString& section, const QString& name) const
{
    return settings_->contains(Key(section, name));
}

std::optional<QString> SettingsStore::Read(const QString& section, const QString& name) const
{
    const QString key = Key(section, name);
    if (!settings_->contains(key))
        return std::nullopt;
    const QVariant value = settings_->value(key);
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::UnknownType:
        return QString();
    case QMetaType::QByteArray:
        if (value.toByteArray().isEmpty())
            return QString();
        break;
    case QMetaType::QStringList:
        if (value.toStringList().isEmpty())
            return QString();
        break;
    default:
        break;
    }
    throw Error(QStringLiteral("Invalid data type for '%1'").arg(name).toStdString());
}

void SettingsStore::CheckWritable(const QString& section, const QString& name)
{
    if (writable_)
        return;
    if (!QDir().mkpath(QFileInfo(FileName()).absolutePath()))
        throw Error(QStringLiteral("Failed to create key %1").arg(section).toStdString());
    if (!settings_->isWritable())
        throw Error(QStringLiteral("Failed to set data for '%1'").arg(name).toStdString());
    writable_ = true;
    firstWritten_ = name;
}

void SettingsStore::Write(const QString& section, const QString& name, const QString& value)
{
    CheckWritable(section, name);
    pending_.push_back({Key(section, name), value});
}

void SettingsStore::EraseSection(const QString& section)
{
    CheckWritable(section, QString());
    pending_.push_back({section, std::nullopt});
}

void SettingsStore::Close()
{
    for (const Change& change : pending_) {
        if (change.value)
            settings_->setValue(change.key, *change.value);
        else
            settings_->remove(change.key);
    }
    pending_.clear();
    settings_->sync();
    if (settings_->status() == QSettings::AccessError)
        throw Error(QStringLiteral("Failed to set data for '%1'").arg(firstWritten_).toStdString());
}

} // namespace kadrix
