#include "SettingsStore.h"

#include "Error.h"
#include "FileNames.h"
#include "IniText.h"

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
    // Qt knows the program's file only once the application object exists.
    if (!QCoreApplication::instance())
        return QString();
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

namespace {
QString Key(const QString& section, const QString& name)
{
    return section + QLatin1Char('/') + name;
}

QString KnownApplicationName()
{
    const QString name = ApplicationName();
    // Without it Qt would hand out the store the company's programs share.
    if (name.isEmpty())
        throw Error("The settings are opened before the application object exists");
    return name;
}
} // namespace

SettingsStore::SettingsStore() : SettingsStore(DefCompanyName, KnownApplicationName()) {}

SettingsStore::SettingsStore(const QString& company, const QString& application)
{
    Open(company, application);
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::FileName() const
{
    return location_;
}

bool SettingsStore::MakeFolder() const
{
    // Opening the registry key for writing creates it.
    if (!StoreIsAFile())
        return settings_->isWritable();
    return !location_.isEmpty() && QDir().mkpath(QFileInfo(location_).absolutePath());
}

bool SettingsStore::CreateKey()
{
    // Only the folder: the file comes with the first save, whole. An empty
    // one made here would be all that is left of a run that never saved.
    return MakeFolder();
}

bool SettingsStore::Readable() const
{
    // QSettings reads the file as it opens it, and takes one it cannot read
    // for an empty one.
    return settings_ ? settings_->status() != QSettings::AccessError : readable_;
}

bool SettingsStore::Contains(const QString& section, const QString& name) const
{
    return settings_ && settings_->contains(Key(section, name));
}

std::optional<QString> SettingsStore::Read(const QString& section, const QString& name) const
{
    const QString key = Key(section, name);
    if (!settings_ || !settings_->contains(key))
        return std::nullopt;
    // From the registry Qt reads REG_SZ and REG_EXPAND_SZ as text, REG_DWORD
    // and REG_QWORD as numbers and REG_MULTI_SZ as a list, so those are told
    // apart; REG_BINARY and REG_NONE it reads as text too.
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
    case QMetaType::QVariantList:
        if (value.toList().isEmpty())
            return QString();
        // In a file every value is text; the format only took a comma in it
        // for a list. The registry's lists are lists.
        if (StoreIsAFile()) {
            QFile file(FileName());
            if (file.open(QIODevice::ReadOnly))
                if (const auto text = IniValueText(file.readAll(), section, name))
                    return text;
        }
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
    if (!MakeFolder())
        throw Error(QStringLiteral("Failed to create key %1").arg(section).toStdString());
    if (!Writable())
        throw Error(QStringLiteral("Failed to set data for '%1'").arg(name).toStdString());
    writable_ = true;
    firstWritten_ = name;
}

void SettingsStore::Write(const QString& section, const QString& name, const QString& value)
{
    CheckWritable(section, name);
    pending_.push_back({Key(section, name), value});
}

void SettingsStore::WriteName(const QString& section, const QString& name, const QString& fileName)
{
    CheckWritable(section, name);
    pending_.push_back({Key(section, name), HasRawBytes(fileName) ? QVariant(BytesOfName(fileName)) : QVariant(fileName)});
}

std::optional<QString> SettingsStore::ReadName(const QString& section, const QString& name) const
{
    const QString key = Key(section, name);
    if (settings_ && settings_->contains(key)) {
        const QVariant value = settings_->value(key);
        if (value.typeId() == QMetaType::QByteArray && !value.toByteArray().isEmpty())
            return NameFromBytes(value.toByteArray());
    }
    return Read(section, name);
}

void SettingsStore::EraseSection(const QString& section)
{
    CheckWritable(section, QString());
    pending_.push_back({section, std::nullopt});
}

void SettingsStore::Close()
{
    WriteOut();
    pending_.clear();
}

void SettingsStore::ApplyPending(QSettings& settings) const
{
    for (const Change& change : pending_) {
        if (change.value)
            settings.setValue(change.key, *change.value);
        else
            settings.remove(change.key);
    }
}

void SettingsStore::FailToWrite() const
{
    throw Error(QStringLiteral("Failed to set data for '%1'").arg(firstWritten_).toStdString());
}

} // namespace kadrix
