#pragma once

#include <QString>
#include <QStringList>

enum TBrowserState { gwMaximized, gwNormal };

// Hands a mail request to the user's default web browser: on Windows the
// application registered for HTML documents; on freedesktop systems the
// default handler of https addresses, then of http ones, then of HTML
// documents, never one that needs a terminal.
class TGoToWeb {
public:
    QString EMail;
    QString EMailSubject;
    // The state the browser is asked to start in. Windows passes it on to
    // the browser's first window. Linux desktops give a program that starts
    // another one no say over the state of its first window, so on them both
    // states start the browser the way it starts itself.
    TBrowserState BrowserState = gwNormal;

    // Starts the browser on "mailto:" EMail "?subject=" EMailSubject. True when
    // the browser was started; false when none is registered (then nothing
    // starts) or it would not start. Each call starts the browser anew.
    bool SendEMail() const;

    // The program and arguments that open request with the browser whose
    // registered command line is commandLine: the command split as the
    // system splits one (a POSIX shell's words on Linux, the command-line
    // rules of Windows there), without its "%" placeholders and, on Windows,
    // without quote characters, then request as one argument.
    // Nothing goes through a shell, so the request cannot run anything.
    // Empty when the command cannot be split or names no program.
    static QStringList LaunchArguments(const QString& commandLine, const QString& request);
};
