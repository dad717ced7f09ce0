#include "GoToWeb.h"

#include <QProcess>

#include <gio/gio.h>

#include <memory>

namespace {

struct GObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};

// The command line of the application registered for HTML documents in the
// desktop's default-applications settings, or nothing when there is none.
QString DefaultBrowserCommandLine()
{
    const std::unique_ptr<GAppInfo, GObjectDeleter> browser(
        g_app_info_get_default_for_type("text/html", FALSE));
    if (!browser)
        return {};
    const char* commandLine = g_app_info_get_commandline(browser.get());
    return commandLine ? QString::fromUtf8(commandLine) : QString();
}

} // namespace

QStringList TGoToWeb::LaunchArguments(const QString& commandLine, const QString& request)
{
    gchar** argv = nullptr;
    if (!g_shell_parse_argv(commandLine.toUtf8().constData(), nullptr, &argv, nullptr))
        return {};
    QStringList arguments;
    for (gchar** arg = argv; *arg; ++arg)
        if (**arg != '%')
            arguments << QString::fromUtf8(*arg);
    g_strfreev(argv);
    if (arguments.isEmpty())
        return {};
    arguments << request;
    return arguments;
}

bool TGoToWeb::SendEMail() const
{
    const QString commandLine = DefaultBrowserCommandLine();
    if (commandLine.isEmpty())
        return false;
    QStringList arguments = LaunchArguments(
        commandLine, QStringLiteral("mailto:") + EMail + QStringLiteral("?subject=") + EMailSubject);
    if (arguments.isEmpty())
        return false;
    const QString program = arguments.takeFirst();
    return QProcess::startDetached(program, arguments);
}
