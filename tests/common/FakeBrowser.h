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

// A stand-in for an application the desktop may start on a web address: a
// shell script, registered in the test's XDG folders as the default handler
// of some types, that records the arguments of each start in a folder of its
// own. By default it is a web browser, registered as browsers register.
class FakeBrowser {
public:
    // The arguments the handler is registered with, before the placeholder.
    static QStringList FixedArguments() { return {QStringLiteral("--new-window"), QStringLiteral("two words")}; }

    // What a web browser is the default handler of.
    static QStringList BrowserTypes()
    {
        return {QStringLiteral("x-scheme-handler/https"), QStringLiteral("x-scheme-handler/http"),
                QStringLiteral("text/html")};
    }

    // name: the desktop entry's name; inTerminal: whether the entry asks for
    // a terminal (Terminal=true), as text-mode programs do.
    explicit FakeBrowser(const QString& name = QStringLiteral("fakebrowser"), bool inTerminal = false)
        : name_(name), inTerminal_(inTerminal)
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

    QString Program() const { return dir_.filePath(name_ + QStringLiteral(".sh")); }
    QString Records() const { return dir_.filePath(QStringLiteral("records")); }

    // Registers the handler as the default for each of types.
    bool Register(const QStringList& types = BrowserTypes()) const
    {
        const QString exec = Program() + QStringLiteral(" --new-window \"two words\" %u");
        return WriteDesktopEntry(name_, exec, types, inTerminal_) &&
               WriteDefault(name_ + QStringLiteral(".desktop"), types);
    }

    static bool WriteDesktopEntry(const QString& name, const QString& exec, const QStringList& types,
                                  bool inTerminal = false)
    {
        const QByteArray entry = "[Desktop Entry]\n"
                                 "Type=Application\n"
                                 "Name=" + name.toUtf8() + "\n"
                                 "Exec=" + exec.toUtf8() + "\n"
                                 "Terminal=" + (inTerminal ? "true" : "false") + "\n"
                                 "MimeType=" + types.join(QLatin1Char(';')).toUtf8() + ";\n";
        return WriteFile(DataHome() + QStringLiteral("/applications/") + name + QStringLiteral(".desktop"), entry);
    }

    // Adds desktopFile as the default application of each of types.
    static bool WriteDefault(const QString& desktopFile, const QStringList& types)
    {
        const QString path = ConfigHome() + QStringLiteral("/mimeapps.list");
        QByteArray text = QFile::exists(path) ? QByteArray() : QByteArray("[Default Applications]\n");
        for (const QString& type : types)
            text += type.toUtf8() + "=" + desktopFile.toUtf8() + "\n";
        QDir().mkpath(ConfigHome());
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(text) == text.size();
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

    QString name_;
    bool inTerminal_;
    QTemporaryDir dir_;
};

} // namespace kadrix::test
