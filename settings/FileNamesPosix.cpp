#include "FileNames.h"

#include <QDir>
#include <QUrl>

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

QStringList ProgramArguments(int argc, char** argv)
{
    // QCoreApplication::arguments() would take bytes that are no UTF-8 for
    // text and lose them.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << NameFromBytes(argv[i]);
    return arguments;
}

QByteArray LocalFileBytes(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    // The decoded path would take bytes that are no UTF-8 for text and lose
    // them: the percent-encoded one holds them as they are.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

NameCase FileSystemNameCase()
{
    return NameCase::Exact;
}

} // namespace kadrix
