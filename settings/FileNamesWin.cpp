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

NameCase FileSystemNameCase()
{
    return NameCase::IgnoreCase;
}

} // namespace kadrix
