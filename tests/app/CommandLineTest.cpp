#include "CommandLine.h"
#include "Error.h"
#include "FileNames.h"

#include <QtTest>

using kadrix::InfoText;
using kadrix::StartFile;

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void InfoOptionAnswers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("startsWith");
        QTest::newRow("help") << QStringList{"--help"} << "Usage: Kadrix ";
        QTest::newRow("short help") << QStringList{"-h"} << "Usage: Kadrix ";
        QTest::newRow("version") << QStringList{"--version"} << "Kadrix " KADRIX_VERSION "\n";
        QTest::newRow("help after a file") << QStringList{"a.txt", "--help"} << "Usage: Kadrix ";
        QTest::newRow("first of the two") << QStringList{"--version", "--help"} << "Kadrix ";
        QTest::newRow("no option") << QStringList{"a.txt"} << "";
        QTest::newRow("a file named --help") << QStringList{"--", "--help"} << "";
        QTest::newRow("nothing") << QStringList{} << "";
    }
    void InfoOptionAnswers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, startsWith);
        const auto text = InfoText(QStringList{"Kadrix"} + arguments);
        QCOMPARE(text.has_value(), !startsWith.isEmpty());
        if (text) {
            QVERIFY2(text->startsWith(startsWith), qPrintable(*text));
            QVERIFY(text->endsWith('\n'));
        }
    }

    void HelpNamesTheOptions()
    {
        const QString help = InfoText({"Kadrix", "--help"}).value();
        for (const char* word : {"--help", "--version", "--frame-log", "FILE", "-platform", "ignored", "F11", "Right",
                                 "Строка состояния"})
            QVERIFY2(help.contains(QString::fromUtf8(word)), word);
    }

    void StartFileIsAFullPath_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        // A path with no drive is no full path on Windows.
#ifdef Q_OS_WIN
        const QString absolute = QStringLiteral("C:/texts/a.txt");
#else
        const QString absolute = QStringLiteral("/texts/a.txt");
#endif
        QTest::newRow("absolute") << QStringList{absolute} << absolute;
        QTest::newRow("relative") << QStringList{"a.txt"} << "/home/u/a.txt";
        QTest::newRow("in a subfolder") << QStringList{"texts/a.txt"} << "/home/u/texts/a.txt";
        QTest::newRow("dot-dot") << QStringList{"../v/./a.txt"} << "/home/v/a.txt";
        QTest::newRow("after --") << QStringList{"--", "-a.txt"} << "/home/u/-a.txt";
        QTest::newRow("named like an option") << QStringList{"-x"} << "/home/u/-x";
        QTest::newRow("spaces and Cyrillic") << QStringList{"мои тексты/б.txt"} << "/home/u/мои тексты/б.txt";
        QTest::newRow("empty stays empty") << QStringList{""} << "";
        // As main() makes it of bytes that are no UTF-8: they must come through.
        QTest::newRow("CP1251 bytes") << QStringList{kadrix::DecodeKeepingBytes("../\xcf\xf0\xe8.txt")}
                                      << kadrix::DecodeKeepingBytes("/home/\xcf\xf0\xe8.txt");
    }
    void StartFileIsAFullPath()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QCOMPARE(StartFile(QStringList{"Kadrix"} + arguments, "/home/u"), std::optional<QString>(file));
    }

    void NoNameNoFile()
    {
        QCOMPARE(StartFile({"Kadrix"}, "/home/u"), std::nullopt);
        QCOMPARE(StartFile({"Kadrix", "--"}, "/home/u"), std::nullopt);
    }

    // The frame log's option is taken out of the arguments, so that what is
    // left names the file to play.
    void FrameLogIsTakenOut_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("none") << QStringList{"a.txt"} << "" << QStringList{"a.txt"};
        QTest::newRow("before the file") << QStringList{"--frame-log", "f.log", "a.txt"} << "/home/u/f.log"
                                         << QStringList{"a.txt"};
        // A path from the root: "/tmp/f.log" on Linux, "C:/tmp/f.log" on Windows.
        const QString rooted = QDir::rootPath() + "tmp/f.log";
        QTest::newRow("after the file") << QStringList{"a.txt", "--frame-log", rooted} << rooted
                                        << QStringList{"a.txt"};
        QTest::newRow("with =") << QStringList{"--frame-log=logs/f.log", "a.txt"} << "/home/u/logs/f.log"
                                << QStringList{"a.txt"};
        QTest::newRow("a file after --") << QStringList{"--", "--frame-log"} << ""
                                         << QStringList{"--", "--frame-log"};
        QTest::newRow("the log named like an option") << QStringList{"--frame-log", "-x", "a.txt"} << "/home/u/-x"
                                                      << QStringList{"a.txt"};
    }
    void FrameLogIsTakenOut()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, log);
        QFETCH(QStringList, left);
        QStringList all = QStringList{"Kadrix"} + arguments;
        const std::optional<QString> taken = kadrix::TakeFrameLog(all, "/home/u");
        QCOMPARE(taken.value_or(QString()), log);
        QCOMPARE(all, QStringList{"Kadrix"} + left);
    }

    void FrameLogWithoutANameIsAMistake_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("last") << QStringList{"a.txt", "--frame-log"};
        QTest::newRow("before --") << QStringList{"--frame-log", "--", "a.txt"};
        QTest::newRow("empty after =") << QStringList{"--frame-log="};
    }
    void FrameLogWithoutANameIsAMistake()
    {
        QFETCH(QStringList, arguments);
        QStringList all = QStringList{"Kadrix"} + arguments;
        QVERIFY_THROWS_EXCEPTION(kadrix::UsageError, kadrix::TakeFrameLog(all, "/home/u"));
    }

    // What Qt and the frame log left: an option Kadrix does not know is a
    // mistake said with the usage, not a file to open.
    void UnknownOptionIsAMistake_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("option"); // empty: no mistake
        QTest::newRow("misspelt --version") << QStringList{"--verison"} << "--verison";
        QTest::newRow("short") << QStringList{"-v"} << "-v";
        QTest::newRow("long") << QStringList{"--bogus"} << "--bogus";
        QTest::newRow("after a file") << QStringList{"a.txt", "--bogus"} << "--bogus";
        QTest::newRow("with a value") << QStringList{"--speed=10", "a.txt"} << "--speed=10";
        QTest::newRow("Windows' help") << QStringList{"/?"} << "/?";
        QTest::newRow("a file") << QStringList{"a.txt"} << "";
        QTest::newRow("a path from the root") << QStringList{"/texts/a.txt"} << "";
        QTest::newRow("a lone dash") << QStringList{"-"} << "";
        QTest::newRow("a name after --") << QStringList{"--", "-a.txt"} << "";
        QTest::newRow("an option's name after --") << QStringList{"--", "--bogus"} << "";
        QTest::newRow("nothing") << QStringList{} << "";
    }
    void UnknownOptionIsAMistake()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, option);
        try {
            kadrix::RefuseUnknownOptions(QStringList{"Kadrix"} + arguments);
            QVERIFY2(option.isEmpty(), qPrintable(option + " was taken"));
        } catch (const kadrix::UsageError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), "unknown option " + option);
        }
    }

    void UsageSaysHowToAskForHelp()
    {
        const QString usage = kadrix::UsageText();
        QVERIFY2(usage.startsWith("Usage: Kadrix [QT-OPTION...] [--frame-log LOG] [--] [FILE]\n"), qPrintable(usage));
        QVERIFY2(usage.contains("--help") && usage.endsWith('\n'), qPrintable(usage));
        QVERIFY(InfoText({"Kadrix", "--help"})->startsWith(usage.section('\n', 0, 0)));
    }

    // One log a run: which of two was meant is not for Kadrix to guess.
    void FrameLogGivenTwiceIsAMistake_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("twice") << QStringList{"--frame-log", "a.log", "--frame-log", "b.log", "a.txt"};
        QTest::newRow("once with =") << QStringList{"--frame-log=a.log", "a.txt", "--frame-log", "b.log"};
        QTest::newRow("both with =") << QStringList{"--frame-log=a.log", "--frame-log=b.log"};
        QTest::newRow("the same name") << QStringList{"--frame-log", "a.log", "--frame-log", "a.log"};
    }
    void FrameLogGivenTwiceIsAMistake()
    {
        QFETCH(QStringList, arguments);
        QStringList all = QStringList{"Kadrix"} + arguments;
        QVERIFY_THROWS_EXCEPTION(kadrix::Error, kadrix::TakeFrameLog(all, "/home/u"));
    }

    // After "--" it is a file's name.
    void FrameLogAfterTheEndOfOptionsIsAFile()
    {
        QStringList all{"Kadrix", "--frame-log", "a.log", "--", "--frame-log"};
        QCOMPARE(kadrix::TakeFrameLog(all, "/home/u"), std::optional<QString>("/home/u/a.log"));
        QCOMPARE(all, (QStringList{"Kadrix", "--", "--frame-log"}));
    }

    void OnlyTheFirstNameOpens()
    {
        QTest::ignoreMessage(QtWarningMsg, "Kadrix plays one file at a time; ignored: b.txt c.txt");
        QCOMPARE(StartFile({"Kadrix", "a.txt", "b.txt", "c.txt"}, "/home/u"), std::optional<QString>("/home/u/a.txt"));
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
