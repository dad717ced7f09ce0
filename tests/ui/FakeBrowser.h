#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

namespace kadrix::test {

// Points the desktop's system-wide folders of applications and settings at an
// empty folder, so that only what a test registers in its own XDG_DATA_HOME
// and XDG_CONFIG_HOME counts. GIO reads these variables once per process:
// call this before anything asks it for an application.
inline void IsolateDesktopSettings(const QTemporaryDir& dir)
{
    const QString empty = dir.filePath(QStringLiteral("system"));
    QDir().mkpath(empty);
    qputenv("XDG_DATA_DIRS", QFile::encodeName(empty));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(empty));
}

// Writes text into a new file, creating its folder; false when that fails.
inline bool WriteFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// A stand-in for the user's web browser: a shell script, registered in the
// test's XDG folders as the default application for HTML documents, that
// records the arguments of each start in a file of its own.
class FakeBrowser {
public:
    // The arguments the browser is registered with, before the placeholder.
    static QStringList FixedArguments() { return {QStringLiteral("--new-window"), QStringLiteral("two words")}; }

    FakeBrowser()
    {
        QDir().mkpath(Records());
        const QByteArray script = "#!/bin/sh\n"
                                  "record=$(mktemp '" + QFile::encodeName(Records()) + "/start.XXXXXX') || exit 1\n"
                                  "for arg in \"$@\"; do printf '%s\\n' \"$arg\"; done > \"$record\"\n"
                                  // Readers see whole records only.
                                  "mv \"$record\" \"$record.args\"\n";
        if (!WriteFile(Program(), script))
            qFatal("cannot write the fake browser");
        QFile::setPermissions(Program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString Program() const { return dir_.filePath(QStringLiteral("fakebrowser.sh")); }
    QString Records() const { return dir_.filePath(QStringLiteral("records")); }

    // Registers the browser as the default for text/html.
    bool Register() const
    {
        const QString exec = Program() + QStringLiteral(" --new-window \"two words\" %u");
        return WriteDesktopEntry(exec) && WriteDefault(QStringLiteral("fakebrowser.desktop"));
    }

    static bool WriteDesktopEntry(const QString& exec)
    {
        const QByteArray entry = "[Desktop Entry]\n"
                                 "Type=Application\n"
                                 "Name=Fake browser\n"
                                 "Exec=" + exec.toUtf8() + "\n"
                                 "MimeType=text/html;\n";
        return WriteFile(DataHome() + QStringLiteral("/applications/fakebrowser.desktop"), entry);
    }

    static bool WriteDefault(const QString& desktopFile)
    {
        return WriteFile(ConfigHome() + QStringLiteral("/mimeapps.list"),
                         "[Default Applications]\ntext/html=" + desktopFile.toUtf8() + "\n");
    }

    // The arguments of every start recorded so far, in no particular order.
    QList<QStringList> Starts() const
    {
        QList<QStringList> starts;
        const QDir records(Records());
        for (const QString& name : records.entryList({QStringLiteral("*.args")}, QDir::Files)) {
            QFile file(records.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QStringList args = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            args.removeLast(); // after the last line's end
            starts << args;
        }
        return starts;
    }

    void ForgetStarts() const
    {
        QDir records(Records());
        for (const QString& name : records.entryList(QDir::Files))
            records.remove(name);
    }

private:
    static QString DataHome() { return qEnvironmentVariable("XDG_DATA_HOME"); }
    static QString ConfigHome() { return qEnvironmentVariable("XDG_CONFIG_HOME"); }

    QTemporaryDir dir_;
};

} // namespace kadrix::test
