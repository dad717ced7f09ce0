#include "GoToWeb.h"

#include <QProcess>

#include <optional>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <dlfcn.h>

namespace {

// GIO is loaded when a mail is first sent, not linked: linked, it and the six
// libraries it pulls in would be loaded before the window first shows, and
// stay resident, for a button most runs never press.
struct Gio {
    decltype(&g_app_info_get_default_for_type) defaultForType = nullptr;
    decltype(&g_app_info_get_commandline) commandLine = nullptr;
    decltype(&g_desktop_app_info_get_boolean) getBoolean = nullptr;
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
            g.getBoolean =
                reinterpret_cast<decltype(g.getBoolean)>(dlsym(library, "g_desktop_app_info_get_boolean"));
            g.unref = reinterpret_cast<decltype(g.unref)>(dlsym(library, "g_object_unref"));
        }
        return g;
    }();
    return gio.defaultForType && gio.commandLine && gio.getBoolean && gio.unref ? &gio : nullptr;
}

// The command line of the user's web browser, or nothing when there is none.
// Desktops register the browser as the handler of web addresses; the
// application for HTML documents comes last, since it is as often an editor.
// A handler that runs in a terminal is passed over: started without one, it
// has nowhere to show itself.
QString DefaultBrowserCommandLine()
{
    const Gio* gio = LoadGio();
    if (!gio)
        return {};
    for (const char* type : {"x-scheme-handler/https", "x-scheme-handler/http", "text/html"}) {
        GAppInfo* handler = gio->defaultForType(type, FALSE);
        if (!handler)
            continue;
        // Every application GIO finds on a freedesktop system comes from a
        // desktop entry.
        const bool inTerminal = gio->getBoolean(reinterpret_cast<GDesktopAppInfo*>(handler), "Terminal");
        const char* commandLine = inTerminal ? nullptr : gio->commandLine(handler);
        const QString text = commandLine ? QString::fromUtf8(commandLine) : QString();
        gio->unref(handler);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// An argument of a desktop entry's Exec line as it is passed: "%%" stands
// for "%", and one of field codes alone (%u, %f, ...) is left out, the
// request going last instead; nothing then.
std::optional<QString> ExecArgument(const QString& argument)
{
    static const QString kCodes = QStringLiteral("fFuUdDnNickvm");
    QString text;
    bool codesOnly = !argument.isEmpty();
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const bool escape = argument[i] == u'%' && i + 1 < argument.size();
        if (escape && argument[i + 1] == u'%') {
            text += u'%';
            codesOnly = false;
            ++i;
        } else if (escape && kCodes.contains(argument[i + 1])) {
            text += argument.mid(i, 2);
            ++i;
        } else {
            text += argument[i];
            codesOnly = false;
        }
    }
    if (codesOnly)
        return std::nullopt;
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
        if (const auto argument = ExecArgument(QString::fromUtf8(*arg)))
            arguments << *argument;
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
