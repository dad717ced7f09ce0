#include "CaptionLabel.h"
#include "FileNames.h"
#include "MRUManager.h"
#include "MainFormSrc.h"
#include "SettingsStore.h"
#include "StatusLine.h"
#include "StoreFile.h"
#include "FrameTimer.h"
#include "UiTest.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScopeGuard>
#include <QScreen>
#include <QUrl>

#include <cstdio>
#include <fstream>

#include <memory>

namespace {

const QString kSection = QStringLiteral("TMainForm");

QString StoreFile()
{
    return kadrix::SettingsStore(QStringLiteral("Orvanta"), kadrix::ApplicationName()).FileName();
}

QString Stored(const QString& section, const QString& name)
{
    return kadrix::SettingsStore(QStringLiteral("Orvanta"), kadrix::ApplicationName())
        .Read(section, name)
        .value_or(QStringLiteral("<missing>"));
}

QByteArray StoreFileContent()
{
    return kadrix::test::ReadStoreFile(StoreFile());
}

void WriteStoreFile(const QByteArray& content)
{
    QVERIFY(kadrix::test::WriteStoreFile(StoreFile(), content));
}

// The warnings about the settings logged while it lives; the others go on
// to the test's log.
struct WarningsCaught {
    static inline QStringList* caught = nullptr;
    static inline QtMessageHandler before = nullptr;
    QStringList texts;

    WarningsCaught()
    {
        caught = &texts;
        before = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (type == QtWarningMsg && caught && text.contains(QLatin1String("settings")))
                *caught << text;
            else if (before)
                before(type, context, text);
        });
    }
    ~WarningsCaught()
    {
        qInstallMessageHandler(before);
        caught = nullptr;
    }
};

} // namespace

class MainFormSettingsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<TMainForm> form;

    TMainForm& Start()
    {
        form = std::make_unique<TMainForm>();
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qWarning("window not exposed");
        return *form;
    }
    // The File menu's caption of a recent entry: a path wider than the menu
    // leaves room for is shortened there, as a temporary folder's may be
    // (Windows').
    QString MenuCaption(int index, const QString& name) const
    {
        const QFontMetrics metrics(form->File1->font());
        return kadrix::MRUManager::Caption(
            index, name, [&metrics](const QString& text) { return metrics.horizontalAdvance(text); },
            form->RecentNameRoom());
    }
    // Closes the window as the user would and destroys it, as at the end of
    // the program.
    void Quit()
    {
        form->close();
        form.reset();
    }
    QString NewFile(const QString& name, const QByteArray& bytes = "line\n")
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write(bytes);
        // As the system writes it, and so as the window shows it.
        return QDir::toNativeSeparators(path);
    }

private slots:
    void init() { kadrix::test::ClearSettings(); }
    void cleanup()
    {
        kadrix::test::ClearSettings(); // a store made unwritable by a failed test
        form.reset();
    }

    void firstRunWritesEveryValueAndNoRecentList()
    {
        Start();
        QVERIFY(form->RecentItems.isEmpty());
        QCOMPARE(form->File1->actions().size(), 6);
        Quit();
        const QSize screen = QGuiApplication::primaryScreen()->size();
        const QString suffix = QStringLiteral("(%1x%2)").arg(screen.width()).arg(screen.height());
        const QList<std::pair<QString, QString>> expected{
            {"Flags", "0"},
            {"ShowCmd", "1"},
            {"PixelsPerInch", "96"},
            {"MinMaxPos" + suffix, "-1,-1,-1,-1"},
            {"MinMaxPos", "-1,-1,-1,-1"},
            {"NormPos" + suffix, "168,108,712,248"},
            {"NormPos", "168,108,712,248"},
            {"Visible", "0"},
            {"Label_FontCharset", "1"},
            {"Label_FontColor", "-2147483640"},
            {"Label_FontHeight", "-16"},
            {"Label_FontName", "MS Sans Serif"},
            {"Label_FontPitch", "fpDefault"},
            {"Label_FontSize", "12"},
            {"Label_FontStyle", "[fsBold]"},
            {"Timer_Interval", "1000"},
            {"Label_Color", "-2147483643"},
            {"Wrap1_Checked", "True"},
            {"StatusBar_Visible", "False"},
        };
        for (const auto& [name, value] : expected)
            QVERIFY2(Stored(kSection, name) == value, qPrintable(name + ": " + Stored(kSection, name)));
        QSettings settings(StoreFile(), QSettings::NativeFormat);
        settings.beginGroup(kSection);
        QCOMPARE(settings.childKeys().size(), expected.size());
        QVERIFY(!StoreFileContent().contains("MRUManager"));
    }

    void changedSettingsSurviveARestart()
    {
        Start();
        kadrix::FontProps font = form->LabelFont();
        font.Name = QStringLiteral("DejaVu Serif");
        font.SetSize(20);
        font.Style = kadrix::fsItalic | kadrix::fsStrikeOut;
        font.Color = kadrix::RgbColor(255, 0, 0);
        form->SetLabelFont(font);
        form->SetLabelColor(kadrix::RgbColor(0, 0, 128));
        form->Desc->trigger();
        form->Wrap1->trigger();
        form->OEMAnsi1->trigger();
        form->StatusBar1->trigger();
        form->SetOuterRect(QRect(200, 150, 600, 200));
        Quit();

        Start();
        QCOMPARE(form->LabelFont(), font);
        QCOMPARE(form->Label->font().family(), QStringLiteral("DejaVu Serif"));
        QVERIFY(form->Label->font().italic() && form->Label->font().strikeOut() && !form->Label->font().bold());
        QCOMPARE(form->Label->TextColor(), QColor(255, 0, 0));
        QCOMPARE(form->Label->Background(), QColor(0, 0, 128));
        QCOMPARE(form->PlaybackControl().State().Timer.Interval, 1010u);
        QVERIFY(!form->Wrap1->isChecked());
        QVERIFY2(!form->OEMAnsi1->isChecked(), "DOS->Win is not kept");
        QVERIFY(form->StatusBar1->isChecked() && form->StatusBar->isVisible());
        QCOMPARE(form->OuterRect(), QRect(200, 150, 600, 200));
        Quit();
        QCOMPARE(Stored(kSection, "NormPos"), QStringLiteral("200,150,800,350"));
    }

    void storedValuesLoadByTheirRules_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("expected");
        QTest::newRow("interval as letters") << QByteArray("Timer_Interval=abc") << "interval" << "1000";
        QTest::newRow("interval 0") << QByteArray("Timer_Interval=0") << "interval" << "1000";
        QTest::newRow("interval below a step") << QByteArray("Timer_Interval=5") << "interval" << "1000";
        QTest::newRow("interval negative") << QByteArray("Timer_Interval=-20") << "interval" << "1000";
        QTest::newRow("interval 250") << QByteArray("Timer_Interval=250") << "interval" << "250";
        QTest::newRow("interval with blanks") << QByteArray("Timer_Interval=\" 40 \"") << "interval" << "40";
        QTest::newRow("loop off in capitals") << QByteArray("Wrap1_Checked=FALSE") << "wrap" << "False";
        QTest::newRow("loop on in lower case") << QByteArray("Wrap1_Checked=true") << "wrap" << "True";
        QTest::newRow("loop nonsense") << QByteArray("Wrap1_Checked=maybe") << "wrap" << "True";
        QTest::newRow("styles with a blank") << QByteArray("Label_FontStyle=\"[fsItalic, fsUnderline]\"") << "style"
                                             << "italic underline";
        QTest::newRow("no style") << QByteArray("Label_FontStyle=[]") << "style" << "";
        QTest::newRow("styles typed without quotes") << QByteArray("Label_FontStyle=[fsBold,fsItalic]") << "style"
                                                     << "bold italic";
        QTest::newRow("face with a comma") << QByteArray("Label_FontName=Times, Bold") << "name" << "Times, Bold";
        QTest::newRow("size decides") << QByteArray("Label_FontHeight=-30\nLabel_FontSize=20") << "size"
                                      << "20 -27";
        QTest::newRow("height alone") << QByteArray("Label_FontHeight=-24") << "size" << "18 -24";
        QTest::newRow("height beyond reason") << QByteArray("Label_FontHeight=-2000000000")
                                              << "pixels" << "2048";
        QTest::newRow("height beyond 32 bits") << QByteArray("Label_FontHeight=-99999999999") << "size" << "0 0";
        QTest::newRow("fixed pitch") << QByteArray("Label_FontPitch=FPFIXED") << "pitch" << "2";
        QTest::newRow("unknown pitch") << QByteArray("Label_FontPitch=fpWobbly") << "pitch" << "0";
        QTest::newRow("face trimmed") << QByteArray("Label_FontName=\"  DejaVu Sans Mono \"") << "face"
                                      << "DejaVu Sans Mono";
        QTest::newRow("background") << QByteArray("Label_Color=65280") << "background" << "#00ff00";
        QTest::newRow("background not a number") << QByteArray("Label_Color=green") << "background" << "#000000";
        QTest::newRow("text colour of the scheme") << QByteArray("Label_FontColor=-2147483640") << "text colour"
                                                   << QApplication::palette().color(QPalette::Text).name();
    }
    void storedValuesLoadByTheirRules()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, what);
        WriteStoreFile("[TMainForm]\n" + stored + "\n");
        Start();
        const kadrix::FontProps& font = form->LabelFont();
        QString actual;
        if (what == "interval")
            actual = QString::number(form->PlaybackControl().State().Timer.Interval);
        else if (what == "wrap")
            actual = form->Wrap1->isChecked() ? "True" : "False";
        else if (what == "style")
            actual = QStringList{form->Label->font().bold() ? "bold" : "", form->Label->font().italic() ? "italic" : "",
                                 form->Label->font().underline() ? "underline" : ""}
                         .join(' ')
                         .simplified();
        else if (what == "size")
            actual = QStringLiteral("%1 %2").arg(font.Size()).arg(font.Height);
        else if (what == "pixels")
            actual = QString::number(form->Label->font().pixelSize());
        else if (what == "pitch")
            actual = QString::number(int(font.Pitch));
        else if (what == "name")
            actual = font.Name;
        else if (what == "face")
            actual = form->Label->font().family();
        else if (what == "background")
            actual = form->Label->Background().name();
        else if (what == "text colour")
            actual = form->Label->TextColor().name();
        QTEST(actual, "expected");
    }

    void placementOutlivesAMaximisedClose()
    {
        WriteStoreFile("[TMainForm]\nNormPos=\"200,150,800,350\"\n");
        Start();
        QCOMPARE(form->OuterRect(), QRect(200, 150, 600, 200));
        form->showMaximized();
        QTRY_VERIFY(form->isMaximized());
        Quit();
        QCOMPARE(Stored(kSection, "ShowCmd"), QStringLiteral("3"));
        QCOMPARE(Stored(kSection, "NormPos"), QStringLiteral("200,150,800,350"));
        Start();
        QVERIFY2(!form->isMaximized(), "the window opens in its normal state");
        QCOMPARE(form->OuterRect(), QRect(200, 150, 600, 200));
    }

    void placementOfAnotherScreenDensityIsIgnored()
    {
        WriteStoreFile("[TMainForm]\nPixelsPerInch=144\nNormPos=\"200,150,800,350\"\n");
        Start();
        QCOMPARE(form->OuterRect(), TMainForm::kDesignedRect);
    }

    void recentFilesStandAtTheEndOfTheFileMenu()
    {
        Start();
        QStringList paths;
        for (int i = 1; i <= 11; ++i) {
            paths << NewFile(QStringLiteral("file%1.txt").arg(i));
            form->OpenFile(paths.last());
        }
        QStringList expected{"-"};
        for (int i = 0; i < 10; ++i)
            expected << MenuCaption(i, paths[i + 1]);
        QCOMPARE(kadrix::test::Captions(form->RecentItems), expected);
        QCOMPARE(form->File1->actions().mid(0, 6).last(), form->Exit1);
        QCOMPARE(form->File1->actions().mid(6), form->RecentItems);
        for (const QAction* item : form->RecentItems)
            QVERIFY(item->isEnabled() && !item->isChecked() && item->shortcut().isEmpty());

        // The same file again moves its entry to the end.
        form->OpenFile(paths[3]);
        QCOMPARE(form->RecentItems.size(), 11);
        QCOMPARE(form->RecentItems.last()->text(), MenuCaption(9, paths[3]));
#ifdef Q_OS_WIN
        // Windows ignores letter case in names: the same file again.
        Quit();
        return;
#endif
        // A name in other letter case is another file here.
        const QString upper = dir.filePath(QStringLiteral("FILE4.TXT"));
        QFile::copy(paths[3], upper);
        form->OpenFile(upper);
        QCOMPARE(form->RecentItems.size(), 11);
        QCOMPARE(form->RecentItems.last()->text(), MenuCaption(9, upper));
        QCOMPARE(form->RecentItems[9]->text(), MenuCaption(8, paths[3]));

        Quit();
        QCOMPARE(Stored("TMainForm.MRUManager", "Item_9"), upper);
        QCOMPARE(Stored("TMainForm.MRUManager", "Item_8"), paths[3]);
        Start();
        QCOMPARE(form->RecentItems.size(), 11);
        QCOMPARE(form->RecentItems.last()->text(), MenuCaption(9, upper));
    }

    void choosingARecentEntryOpensItsFile()
    {
        const QString first = NewFile("first.txt", "from the recent list\n");
        const QString second = NewFile("second.txt");
        Start();
        form->OpenFile(first);
        form->OpenFile(second);
        form->RecentItems[1]->trigger(); // "&1<TAB>first.txt"
        QCOMPARE(form->windowTitle(), "Kadrix: " + first);
        QVERIFY(form->Timer->isActive());
        QCOMPARE(form->RecentItems.last()->text(), MenuCaption(1, first));
    }

    void recentEntryOfADeletedFileShowsTheErrorAndStays()
    {
        const QString gone = NewFile("gone.txt");
        const QString kept = NewFile("kept.txt");
        Start();
        form->OpenFile(gone);
        form->OpenFile(kept);
        QFile::remove(gone);
        auto box = kadrix::test::ExpectErrorBox();
        form->RecentItems[1]->trigger();
        // The box breaks a path too long for a line wherever the font ends it.
        QCOMPARE(QString(box->text).remove(QLatin1Char('\n')), "Проблема с файлом: " + gone + ".");
        QCOMPARE(kadrix::test::Captions(form->RecentItems),
                 (QStringList{"-", MenuCaption(0, gone), MenuCaption(1, kept)}));
        QCOMPARE(form->windowTitle(), "Kadrix: " + kept);
    }

    void placementThatIsNotTextIsReportedAndNothingIsSaved()
    {
        const QByteArray bad("[TMainForm]\nNormPos=@Rect(200 150 600 200)\nTimer_Interval=500\n");
        WriteStoreFile(bad);
        const QByteArray before = StoreFileContent();
        auto box = kadrix::test::ExpectErrorBox();
        Start();
        // No full stop after a quote, which sorts before it.
        QTRY_COMPARE(box->text, QStringLiteral("Invalid data type for 'NormPos'"));
        QCOMPARE(form->PlaybackControl().State().Timer.Interval, 1000u); // the properties were not loaded
        Quit();
        QCOMPARE(StoreFileContent(), before);
    }

    void handEditedPositionIsUsedAndLaterRunsStillSave()
    {
        WriteStoreFile("[TMainForm]\nNormPos=300,200,844,340\nTimer_Interval=500\n");
        Start();
        QCOMPARE(form->OuterRect(), QRect(300, 200, 544, 140));
        QCOMPARE(form->PlaybackControl().State().Timer.Interval, 500u);
        form->Desc->trigger();
        Quit();
        QCOMPARE(Stored(kSection, "Timer_Interval"), QStringLiteral("510"));
        QCOMPARE(Stored(kSection, "NormPos"), QStringLiteral("300,200,844,340"));
    }

    void storeThatCannotBeReadIsReportedAndNotOverwritten()
    {
        if (!kadrix::test::kStoreIsAFile)
            QSKIP("the store is a registry key here, not a file");
        // A folder where the file should be: unreadable to root as well.
        QDir().mkpath(StoreFile());
        auto box = kadrix::test::ExpectErrorBox();
        Start();
        QTRY_VERIFY(!box->text.isEmpty());
        // The box breaks a long path into lines.
        QCOMPARE(box->text.remove(u'\n'), "Failed to create key " + StoreFile() + ".");
        Quit();
        QVERIFY(QFileInfo(StoreFile()).isDir());
        QDir(StoreFile()).removeRecursively();
    }

    void sessionManagerRequestSavesWhileTheWindowStays()
    {
        Start();
        form->Desc->trigger();
        form->SaveSettings();
        QCOMPARE(Stored(kSection, "Timer_Interval"), QStringLiteral("1010"));
        QVERIFY(form->isVisible());
    }

    void ampersandInARecentPathShows()
    {
        const QString path = NewFile(QStringLiteral("R&D.txt"));
        Start();
        form->OpenFile(path);
        const QString caption = form->RecentItems.last()->text();
        QVERIFY2(caption.startsWith("&1\t") && caption.endsWith("R&&D.txt"), qPrintable(caption));
        QCOMPARE(caption, MenuCaption(0, path));
    }

    void longRecentPathIsCutToFitAndOpensWhole()
    {
#ifdef Q_OS_WIN
        QSKIP("a Windows path stops at 260 characters");
#endif
        // Some 4000 characters, near the longest path Linux takes.
        QString folder = dir.path();
        while (folder.size() < 3800)
            folder += QLatin1Char('/') + QString(200, u'd');
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/the end.txt");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("line\n");
        }
        Start();
        form->OpenFile(path);
        const QString caption = form->RecentItems.last()->text();
        QVERIFY2(caption.startsWith("&1\t" + dir.path().section(u'/', 0, 1) + u'/'), qPrintable(caption));
        QVERIFY2(caption.endsWith(QStringLiteral("/the end.txt")), qPrintable(caption));
        // Whole folders give way.
        QVERIFY2(caption.contains(QStringLiteral("/\u2026/")), qPrintable(caption));
        const int screen = form->screen()->availableGeometry().width();
        QVERIFY(QFontMetrics(form->File1->font()).horizontalAdvance(caption.mid(3)) <= screen / 2);
        QVERIFY2(form->File1->sizeHint().width() <= screen / 2,
                 qPrintable(QStringLiteral("%1 of %2").arg(form->File1->sizeHint().width()).arg(screen)));

        form->OpenFile(NewFile(QStringLiteral("other.txt")));
        form->RecentItems[1]->trigger();
        QCOMPARE(form->windowTitle(), "Kadrix: " + path);
        Quit();
        QCOMPARE(Stored("TMainForm.MRUManager", "Item_1"), path);
    }

    // A name in CP1251 bytes, as old archives have them: "При.txt".
    void nameThatIsNoUtf8OpensShowsAndComesBackFromTheRecentList()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows file names are UTF-16 text, never bytes of another code page");
#endif
        const QByteArray bytes = QFile::encodeName(dir.path()) + "/\xcf\xf0\xe8.txt";
        {
            std::ofstream file(bytes.constData());
            file << "line\n";
        }
        // Qt removes a folder by the text of its names, so it cannot remove
        // this one: the test does, whatever happens.
        const auto removeFile = qScopeGuard([&] { std::remove(bytes.constData()); });
        const QString name = kadrix::NameFromBytes(bytes);
        const QString shown = dir.path() + QStringLiteral("/При.txt");
        Start();
        form->OpenFile(name);
        QCOMPARE(form->windowTitle(), "Kadrix: " + shown);
        QCOMPARE(form->RecentItems.last()->text(), MenuCaption(0, shown));
        QVERIFY(form->RecentItems.last()->text().endsWith(QStringLiteral("/При.txt")));
        Quit();
        QVERIFY(StoreFileContent().contains("Item_0=@ByteArray("));

        Start();
        form->RecentItems.last()->trigger();
        QCOMPARE(form->windowTitle(), "Kadrix: " + shown);
        QVERIFY(form->Timer->isActive());
        form.reset();

        // And dropped from a file manager, which sends the bytes percent-encoded.
        Start();
        QMimeData mime;
        mime.setUrls({QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"))});
        const QPoint at = form->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &drop);
        QTRY_COMPARE(form->windowTitle(), "Kadrix: " + shown);
    }

    // A store that cannot be written, told once whatever ends the run or
    // asks for the save: in the error box where someone is there to close
    // it, else on standard error. The window closes all the same, and the
    // retry as it is destroyed tells nothing more.
    void storeThatCannotBeWrittenIsToldOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<int>("warnings");
        QTest::addColumn<bool>("visible");
        QTest::newRow("Выход") << "exit" << 1 << 0 << false;
        QTest::newRow("end of the session") << "end" << 0 << 1 << false;
        QTest::newRow("end of the session while the box of Выход is up") << "end in box" << 1 << 1 << false;
        QTest::newRow("session manager that lets it ask the user") << "save, may ask" << 1 << 0 << true;
        QTest::newRow("session manager that does not") << "save, may not ask" << 0 << 1 << true;
    }
    void storeThatCannotBeWrittenIsToldOnce()
    {
        if (!kadrix::test::kStoreIsAFile)
            QSKIP("the store is a registry key here, not a file");
        QFETCH(QString, how);
        QFETCH(bool, visible);
        Start();
        QDir().mkpath(StoreFile()); // a folder where the file should be
        WarningsCaught warnings;
        bool saved = true;
        int boxes = kadrix::test::ErrorBoxesDuring(
            [&] {
                if (how == "exit" || how == "end in box")
                    form->Exit1->trigger();
                else if (how == "end")
                    saved = form->EndSession();
                else
                    form->SaveSettings([&] { return how == "save, may ask"; });
            },
            [&] {
                if (how == "end in box")
                    saved = form->EndSession();
            });
        QCOMPARE(form->isVisible(), visible);
        boxes += kadrix::test::ErrorBoxesDuring([&] { form.reset(); });
        QTEST(boxes, "boxes");
        QTEST(int(warnings.texts.size()), "warnings");
        for (const QString& text : warnings.texts)
            QCOMPARE(text, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                               ": the settings were not saved in " + StoreFile() + ": Failed to set data for 'Flags'");
        QCOMPARE(saved, !how.startsWith("end"));
        QVERIFY(QFileInfo(StoreFile()).isDir());
        QDir(StoreFile()).removeRecursively();
    }

    void endOfTheSessionSavesAndClosesTheWindow()
    {
        Start();
        form->Desc->trigger();
        WarningsCaught warnings;
        QCOMPARE(kadrix::test::ErrorBoxesDuring([&] { QVERIFY(form->EndSession()); }), 0);
        QVERIFY(!form->isVisible());
        QCOMPARE(Stored(kSection, "Timer_Interval"), QStringLiteral("1010"));
        QCOMPARE(Stored(kSection, "Visible"), QStringLiteral("0"));
        form.reset();
        QVERIFY(warnings.texts.isEmpty());
    }
};

KADRIX_UI_TEST_MAIN(MainFormSettingsTest)
#include "MainFormSettingsTest.moc"
