#include "NameSources.h"
#include "FileNames.h"

#include <QUrl>

namespace kadrix {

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

} // namespace kadrix
