#include "FileNames.h"

#include <QDir>

namespace kadrix {

QString NameFromBytes(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

QByteArray BytesOfName(const QString& name)
{
    return NativeName(name).toUtf8();
}

QString NativeName(const QString& name)
{
    return QDir::toNativeSeparators(name);
}

QString AbsoluteName(const QString& name, const QString& currentDir)
{
    // Qt's path functions drop the prefix and resolve ".." in it, and
    // without it Windows drops a dot or a blank at the end of a name.
    if (name.startsWith(QLatin1String("\\\\?\\")))
        return name;
    return QDir::cleanPath(QDir(currentDir).absoluteFilePath(name));
}

NameCase FileSystemNameCase()
{
    return NameCase::IgnoreCase;
}

} // namespace kadrix
