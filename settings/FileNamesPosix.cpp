#include "FileNames.h"

#include <QDir>

namespace kadrix {

QString NameFromBytes(const QByteArray& bytes)
{
    return DecodeKeepingBytes(bytes);
}

QByteArray BytesOfName(const QString& name)
{
    return EncodeKeepingBytes(name);
}

QString NativeName(const QString& name)
{
    return name;
}

QString AbsoluteName(const QString& name, const QString& currentDir)
{
    return QDir::cleanPath(QDir(currentDir).absoluteFilePath(name));
}

NameCase FileSystemNameCase()
{
    return NameCase::Exact;
}

} // namespace kadrix
