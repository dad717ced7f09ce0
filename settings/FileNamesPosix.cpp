#include "FileNames.h"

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

NameCase FileSystemNameCase()
{
    return NameCase::Exact;
}

} // namespace kadrix
