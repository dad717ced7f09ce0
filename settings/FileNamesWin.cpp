#include "FileNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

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

QStringList ProgramArguments(int, char**)
{
    // Qt reads them from GetCommandLineW() and leaves out the options it took.
    return QCoreApplication::arguments();
}

QByteArray LocalFileBytes(const QUrl& url)
{
    return url.isLocalFile() ? BytesOfName(url.toLocalFile()) : QByteArray();
}

NameCase FileSystemNameCase()
{
    return NameCase::IgnoreCase;
}

} // namespace kadrix
