#include "GoToWeb.h"

#include <QProcess>

#include <gio/gio.h>

#include <dlfcn.h>

namespace {

// GIO is loaded when a mail is first sent, not linked: linked, it and the six
// libraries it pulls in would be loaded before the window first shows, and
// stay resident, for a button most runs never press.
struct Gio {
    decltype(&g_app_info_get_default_for_type) defaultForType = nullptr;
    decltype(&g_app_info_get_commandline) commandLine = nullptr;
    decltype(&g_object_unref) unref = nullptr;
};

const Gio* LoadGio()
{
    static const Gio gio = [] {
        Gio g;
        // Kept loaded for the rest of the run.
        if (void* library = dlopen("libgio-2.0.so.0", RTLD_LAZY | RTLD_LOCAL)) {
            g.defaultForType = reinterpret_cast<decltype(g.defaultForType)>(
                dlsym(library, "g_app_info_get_default_for_type"));
            g.commandLine =
                reinterpret_cast<decltype(g.commandLine)>(dlsym(library, "g_app_info_get_commandline"));
            g.unref = reinterpret_cast<decltype(g.unref)>(dlsym(library, "g_object_unref"));
        }
        return g;
    }();
    return gio.defaultForType && gio.commandLine && gio.unref ? &gio : nullptr;
}

// The command line of the application registered for HTML documents in the
// desktop's default-applications settings, or nothing when there is none.
QString DefaultBrowserCommandLine()
{
    const Gio* gio = LoadGio();
    if (!gio)
        return {};
    GAppInfo* browser = gio->defaultForType("text/html", FALSE);
    if (!browser)
        return {};
    const char* commandLine = gio->commandLine(browser);
    const QString text = commandLine ? QString::fromUtf8(commandLine) : QString();
    gio->unref(browser);
    return text;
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
