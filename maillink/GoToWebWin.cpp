#include "GoToWeb.h"

#include "WebLink.h"

QStringList TGoToWeb::LaunchArguments(const QString& commandLine, const QString& request)
{
    QStringList arguments;
    for (const std::wstring& argument : kadrix::LaunchArguments(commandLine.toStdWString(), request.toStdWString()))
        arguments << QString::fromStdWString(argument);
    return arguments;
}

bool TGoToWeb::SendEMail() const
{
    const QString request = QStringLiteral("mailto:") + EMail + QStringLiteral("?subject=") + EMailSubject;
    return kadrix::OpenInDefaultBrowser(request.toStdWString(), BrowserState == gwMaximized
                                                                    ? kadrix::BrowserWindow::Maximized
                                                                    : kadrix::BrowserWindow::Normal);
}
