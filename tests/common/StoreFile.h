#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include "RegistryStore.h"
#endif

namespace kadrix::test {

// On Windows the store is the registry key that path names, written from and
// read back as a text of the file's format (RegistryStore.h).
#ifdef Q_OS_WIN
inline constexpr bool kStoreIsAFile = false;

inline bool WriteStoreFile(const QString& path, const QByteArray& content)
{
    return registry::Write(path, content);
}

inline QByteArray ReadStoreFile(const QString& path)
{
    return registry::Read(path);
}

inline bool RemoveStore(const QString& path)
{
    return registry::Remove(path);
}
#else
inline constexpr bool kStoreIsAFile = true;


// Writes a settings file by hand, as a user or another version might.
inline bool WriteStoreFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return false;
    file.flush();
    // QSettings rereads a file only when its size or time changed.
    static int writes = 0;
    return file.setFileTime(QDateTime::currentDateTime().addSecs(++writes), QFileDevice::FileModificationTime);
}

inline QByteArray ReadStoreFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool RemoveStore(const QString& path)
{
    return !QFileInfo::exists(path) || QFile::remove(path);
}
#endif

} // namespace kadrix::test
