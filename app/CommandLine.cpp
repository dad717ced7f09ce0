#include "CommandLine.h"

#include "Console.h"
#include "Error.h"
#include "FileNames.h"

#include <QFile>
#include <QtGlobal>

namespace kadrix {

namespace {

const char kUsage[] = "Usage: Kadrix [QT-OPTION...] [--frame-log LOG] [--] [FILE]\n";

const char kHelp[] =
    "Shows a text file one line at a time in a large caption.\n"
    "\n"
    "FILE opens at start as if chosen with Файл > Открыть; a relative name is\n"
    "taken from the current folder. Kadrix plays one file at a time: names after\n"
    "the first are ignored. A file that cannot be opened is reported in the error\n"
    "box. Put \"--\" before a FILE whose name starts with \"-\".\n"
    "\n"
    "Keys in the window: space pauses and resumes, \"+\" and \"-\" change the pace\n"
    "by 10 ms; while paused, Right shows the next line, Left the one before and\n"
    "Home the first; F11 shows the caption alone on the whole screen, and F11 or\n"
    "Esc leaves it. Настройки > Строка состояния shows the pace, the line, the\n"
    "state and the share of the file read at the foot of the window.\n"
    "\n"
    "  -h, --help         print this help and exit\n"
    "      --version      print the version and exit\n"
    "      --frame-log LOG\n"
    "                     write a row to LOG for every line shown: its number in\n"
    "                     the file, the display refresh it was timed for, the\n"
    "                     refresh it went up on and when (where the window system\n"
    "                     reports it), how many refreshes it stood, and whether it\n"
    "                     missed its refresh; its clock lines say how the window\n"
    "                     reached the display (composited or not)\n"
    "\n"
    "Qt's own options work as well, such as -platform xcb or -style fusion.\n";

const QString kEndOfOptions = QStringLiteral("--");

} // namespace

QString UsageText()
{
    return QString::fromUtf8(kUsage) + QStringLiteral("Try \"Kadrix --help\" for more.\n");
}

std::optional<QString> InfoText(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == kEndOfOptions)
            break;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return QString::fromUtf8(kUsage) + QString::fromUtf8(kHelp);
        if (argument == QLatin1String("--version"))
            return QStringLiteral("Kadrix " KADRIX_VERSION "\n");
    }
    return std::nullopt;
}

bool AnswerInfoOption(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    const std::optional<QString> text = InfoText(arguments);
    if (!text)
        return false;
    TellUser(Answer::Output, text->toStdString());
    return true;
}

std::optional<QString> TakeFrameLog(QStringList& arguments, const QString& currentDir)
{
    const QString option = QStringLiteral("--frame-log");
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == kEndOfOptions)
            break;
        QString name;
        if (argument == option) {
            if (i + 1 >= arguments.size() || arguments[i + 1] == kEndOfOptions)
                throw UsageError("--frame-log needs the name of a file to write");
            name = arguments[i + 1];
            arguments.remove(i, 2);
        } else if (argument.startsWith(option + QLatin1Char('='))) {
            name = argument.mid(option.size() + 1);
            arguments.remove(i);
        } else {
            continue;
        }
        if (name.isEmpty())
            throw UsageError("--frame-log needs the name of a file to write");
        // One log a run: which of two was meant, only the user knows.
        for (qsizetype j = i; j < arguments.size() && arguments[j] != kEndOfOptions; ++j)
            if (arguments[j] == option || arguments[j].startsWith(option + QLatin1Char('=')))
                throw UsageError("--frame-log is given more than once");
        return AbsoluteName(name, currentDir);
    }
    return std::nullopt;
}

// "/?" is how Windows asks a program for help; no Windows name holds a "?",
// and on Linux it would be a file "?" in the root folder.
void RefuseUnknownOptions(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == kEndOfOptions)
            return;
        // A lone "-" is a name, as it is for most programs.
        if ((argument.startsWith(QLatin1Char('-')) && argument.size() > 1) || argument == QLatin1String("/?"))
            throw UsageError(QStringLiteral("unknown option %1").arg(argument).toStdString());
    }
}

std::optional<QString> StartFile(const QStringList& arguments, const QString& currentDir)
{
    QStringList names = arguments.mid(1);
    names.removeOne(kEndOfOptions);
    if (names.isEmpty())
        return std::nullopt;
    if (names.size() > 1)
        qWarning("Kadrix plays one file at a time; ignored: %s", qPrintable(names.mid(1).join(QLatin1Char(' '))));
    // The title and the recent list hold full paths, as the Open dialog gives.
    // An empty name stays empty, for the error box to show.
    const QString& name = names.first();
    if (name.isEmpty())
        return name;
    return AbsoluteName(name, currentDir);
}

} // namespace kadrix
