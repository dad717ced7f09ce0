#include "FileNames.h"

#include <QFile>
#include <QUrl>

namespace kadrix {

QString NameFromBytes(const QByteArray& bytes)
{
    return QFile::decodeName(bytes);
}

QByteArray BytesOfName(const QString& name)
{
    return QFile::encodeName(name);
}

QByteArray LocalFileBytes(const QUrl& url)
{
    return url.isLocalFile() ? QFile::encodeName(url.toLocalFile()) : QByteArray();
}

NameCase FileSystemNameCase()
{
    return NameCase::IgnoreCase;
}

} // namespace kadrix
