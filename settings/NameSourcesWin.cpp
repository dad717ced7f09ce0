#include "NameSources.h"
#include "FileNames.h"

#include <QCoreApplication>
#include <QUrl>

namespace kadrix {

QStringList ProgramArguments(int, char**)
{
    // Qt reads them from GetCommandLineW() and leaves out the options it took.
    return QCoreApplication::arguments();
}

QByteArray LocalFileBytes(const QUrl& url)
{
    return url.isLocalFile() ? BytesOfName(url.toLocalFile()) : QByteArray();
}

} // namespace kadrix
