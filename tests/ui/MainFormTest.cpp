#include "CaptionLabel.h"
#include "ErrorReport.h"
#include "LabelFontDialog.h"
#include "MainFormSrc.h"
#include "FrameTimer.h"
#include "UiTest.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QScreen>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QWindow>

#include <climits>
#include <memory>

using kadrix::test::Captions;
using kadrix::test::ErrorBox;
using kadrix::test::ExpectErrorBox;

namespace {

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    // As the system writes it, and so as the window shows it.
    return QDir::toNativeSeparators(path);
}

} // namespace

class MainFormTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<TMainForm> form;

    const kadrix::PlaybackState& S() const { return form->PlaybackControl().State(); }

private slots:
    void init()
    {
        kadrix::test::ClearSettings();
        form = std::make_unique<TMainForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        form->setFocus();
    }
    void cleanup() { form.reset(); }

    void hasTheMenuTreeWithItsCaptionsAndNoShortcuts()
    {
        QCOMPARE(MainForm, form.get());
        QStringList top;
        for (const QAction* a : form->MainMenu->actions())
            top << a->text();
        QCOMPARE(top, (QStringList{"&Файл", "&Настройки", "?"}));
        QCOMPARE(Captions(form->File1->actions()),
                 (QStringList{"&Открыть ...", "-", "&Старт   <Пробел>", "С&тор    <Пробел>", "-", "&Выход"}));
        QCOMPARE(Captions(form->Config1->actions()),
                 (QStringList{"&По кругу", "&DOS->Win", "&Скорость", "&Шрифт ...", "&Цвет фона ..."}));
        QCOMPARE(Captions(form->Speed1->actions()), (QStringList{"&Увеличить   <+>", "У&меньшить  <->"}));
        QCOMPARE(Captions(form->N4->actions()), (QStringList{"&О программе"}));
        for (const QMenu* menu : form->MainMenu->findChildren<QMenu*>())
            for (const QAction* a : menu->actions())
                QVERIFY2(a->shortcut().isEmpty(), qPrintable(a->text()));
    }

    void startsWithNoFileAndTheDesignedLook()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Kadrix: "));
        QCOMPARE(kadrix::ApplicationTitle(), QStringLiteral("Kadrix: "));
        QVERIFY(!form->Start1->isEnabled());
        QVERIFY(!form->Stop1->isEnabled());
        QVERIFY(!form->MRU->isEnabled());
        QVERIFY(form->Wrap1->isCheckable() && form->Wrap1->isChecked());
        QVERIFY(form->OEMAnsi1->isCheckable() && !form->OEMAnsi1->isChecked());
        QVERIFY(!form->Timer->isActive());
        QCOMPARE(form->OuterRect(), QRect(168, 108, 544, 140));
        QCOMPARE(form->centralWidget(), form->Label);
        QCOMPARE(form->Label->Text(), QString());

        const QFont font = form->Label->font();
        QCOMPARE(font.family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(font.pixelSize(), 16);
        QVERIFY(font.bold() && !font.italic());
        QCOMPARE(form->Label->Background(), QApplication::palette().color(QPalette::Base));
        QCOMPARE(form->Label->TextColor(), QApplication::palette().color(QPalette::Text));
        QCOMPARE(form->LabelFont().Size(), 12);
        QCOMPARE(form->LabelColor(), kadrix::clWindow);
        QVERIFY(!form->windowIcon().isNull());
    }

    void playsAFileLineByLine()
    {
        const QString path = WriteFile(dir, "play.txt", "first\nsecond\n");
        form->OpenFile(path);
        QCOMPARE(form->windowHandle()->title(), "Kadrix: " + path);
        QCOMPARE(kadrix::ApplicationTitle(), "Kadrix: " + path);
        QVERIFY(form->Timer->isActive());
        QCOMPARE(form->Timer->interval(), 1000u);
        QVERIFY(!form->Start1->isEnabled() && form->Stop1->isEnabled());
        form->PlaybackControl().SetTimerInterval(10);
        QTRY_COMPARE(form->Label->Text(), QStringLiteral("first"));
        QTRY_COMPARE(form->Label->Text(), QStringLiteral("second"));
    }

    void titleShowsThePathAsItIs_data()
    {
        QTest::addColumn<QString>("name");
#ifdef Q_OS_WIN
        // No Windows file name holds "*", "<" or ">".
        QTest::newRow("brackets and entity") << QStringLiteral("a[1]b a&lt;b & c.txt");
#else
        QTest::newRow("modified marker") << QStringLiteral("a[*]b.txt");
        QTest::newRow("doubled marker") << QStringLiteral("[*][*]");
        QTest::newRow("markup") << QStringLiteral("<i>x<i> a&lt;b & c.txt");
#endif
    }
    void titleShowsThePathAsItIs()
    {
        QFETCH(QString, name);
        const QString path = WriteFile(dir, name, "line\n");
        form->OpenFile(path);
        // What the window system shows, after Qt's own title processing.
        QCOMPARE(form->windowHandle()->title(), "Kadrix: " + path);
        QCOMPARE(kadrix::ApplicationTitle(), "Kadrix: " + path);
    }

    void showsLinesAsUtf8OrElseAsWindowsCyrillic_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("dosToWin");
        QTest::addColumn<QString>("shown");
        const QByteArray dos("\x8F\xE0\xA8\xA2\xA5\xE2");
        QTest::newRow("utf-8") << QByteArray("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82") << false
                               << QStringLiteral("Привет");
        QTest::newRow("cp1251") << QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2") << false << QStringLiteral("Привет");
        QTest::newRow("cp866 with DOS->Win") << dos << true << QStringLiteral("Привет");
        QTest::newRow("cp866 without") << dos << false << QStringLiteral("ЏаЁўҐв");
        QTest::newRow("ascii") << QByteArray("plain text") << true << QStringLiteral("plain text");
        // Converted, these bytes are valid UTF-8 too (U+04B0), yet they are
        // Windows Cyrillic.
        QTest::newRow("cp866 that converts to UTF-8-like bytes")
            << QByteArray("\x92\xF8 = 36,6") << true << QStringLiteral("Т° = 36,6");
        QTest::newRow("cp866 frame") << QByteArray("\xDA\xC4\xC4\xBF \xB3\xB0\xB3") << true
                                     << QStringLiteral("+--+ |?|");
    }
    void showsLinesAsUtf8OrElseAsWindowsCyrillic()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, dosToWin);
        QFETCH(QString, shown);
        form->OpenFile(WriteFile(dir, "line.txt", bytes + "\n"));
        if (dosToWin)
            form->OEMAnsi1->trigger();
        QCOMPARE(form->OEMAnsi1->isChecked(), dosToWin);
        form->PlaybackControl().TimerTimer();
        QCOMPARE(form->Label->Text(), shown);
    }

    void keysWorkInEachStateWhereverTheFocusIs_data()
    {
        QTest::addColumn<int>("state"); // 0 no file, 1 playing, 2 paused
        QTest::addColumn<char>("key");
        QTest::addColumn<QString>("target"); // window, caption, menu bar
        QTest::addColumn<bool>("timer");
        QTest::addColumn<bool>("start");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<int>("interval");
        const QString window = QStringLiteral("window"), caption = QStringLiteral("caption"),
                      menuBar = QStringLiteral("menu bar");
        QTest::newRow("space, no file") << 0 << ' ' << window << false << false << false << 1000;
        QTest::newRow("space, playing") << 1 << ' ' << window << false << true << false << 1000;
        QTest::newRow("space, paused") << 2 << ' ' << window << true << false << true << 1000;
        QTest::newRow("space at the caption") << 1 << ' ' << caption << false << true << false << 1000;
        QTest::newRow("plus, playing") << 1 << '+' << window << true << false << true << 990;
        QTest::newRow("minus, paused") << 2 << '-' << window << false << true << false << 1010;
        QTest::newRow("plus, no file") << 0 << '+' << caption << false << false << false << 990;
        QTest::newRow("other key") << 1 << 'x' << window << true << false << true << 1000;
        // Where a menu closed with Escape leaves the keyboard.
        QTest::newRow("space at the menu bar") << 1 << ' ' << menuBar << false << true << false << 1000;
        QTest::newRow("plus at the menu bar") << 1 << '+' << menuBar << true << false << true << 990;
        QTest::newRow("minus at the menu bar") << 2 << '-' << menuBar << false << true << false << 1010;
    }
    void keysWorkInEachStateWhereverTheFocusIs()
    {
        QFETCH(int, state);
        QFETCH(char, key);
        QFETCH(QString, target);
        if (state > 0)
            form->OpenFile(WriteFile(dir, "keys.txt", "a\nb\n"));
        if (state == 2)
            form->Stop1->trigger();
        QWidget* to = target == "caption"    ? static_cast<QWidget*>(form->Label)
                      : target == "menu bar" ? static_cast<QWidget*>(form->MainMenu)
                                             : form.get();
        if (to == form->MainMenu) {
            form->MainMenu->setActiveAction(form->Config1->menuAction());
            QTRY_VERIFY(QApplication::activePopupWidget());
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
            QTRY_VERIFY(!QApplication::activePopupWidget());
        }
        QTest::keyClick(to, key);
        QTEST(form->Timer->isActive(), "timer");
        QTEST(form->Start1->isEnabled(), "start");
        QTEST(form->Stop1->isEnabled(), "stop");
        QTEST(int(S().Timer.Interval), "interval");
        QVERIFY2(!QApplication::activePopupWidget(), "no menu opened");
    }

    void menuCommandsReachPlayback()
    {
        form->OpenFile(WriteFile(dir, "menu.txt", "a\n"));
        form->Stop1->trigger();
        QVERIFY(!form->Timer->isActive() && form->Start1->isEnabled() && !form->Stop1->isEnabled());
        form->Start1->trigger();
        QVERIFY(form->Timer->isActive() && !form->Start1->isEnabled() && form->Stop1->isEnabled());
        form->Incr->trigger();
        QCOMPARE(form->Timer->interval(), 990u);
        form->Desc->trigger();
        form->Desc->trigger();
        QCOMPARE(form->Timer->interval(), 1010u);
        form->Wrap1->trigger();
        QVERIFY(!form->Wrap1->isChecked() && !S().Wrap1.Checked);
        form->Wrap1->trigger();
        QVERIFY(form->Wrap1->isChecked() && S().Wrap1.Checked);
    }

    void timerFollowsTheEngine()
    {
        form->OpenFile(WriteFile(dir, "timer.txt", "a\n"));
        QTest::qWait(300);
        form->Incr->trigger();
        QVERIFY2(form->Timer->remainingTime() > 900, "a new interval starts a new period");

        form->PlaybackControl().SetTimerInterval(0);
        QVERIFY2(!form->Timer->isActive(), "an interval of 0 never reaches the timer");
        QVERIFY(form->Stop1->isEnabled());

        form->PlaybackControl().SetTimerInterval(4'000'000'000u);
        QVERIFY(form->Timer->isActive());
        QCOMPARE(form->Timer->interval(), 4'000'000'000u);

        form->Stop1->trigger();
        form->PlaybackControl().SetTimerInterval(50);
        QVERIFY(!form->Timer->isActive());
        form->Start1->trigger();
        QCOMPARE(form->Timer->interval(), 50u);
    }

    void openDialogOffersTwoFiltersAndCancelChangesNothing()
    {
        bool checked = false;
        kadrix::test::WhenModal<QFileDialog>([&checked](QFileDialog* d) {
            QCOMPARE(d->nameFilters(), (QStringList{"Text files (*.txt)", "All files (*)"}));
            QCOMPARE(d->selectedNameFilter(), QStringLiteral("Text files"));
            QVERIFY(d->testOption(QFileDialog::HideNameFilterDetails));
            QCOMPARE(d->fileMode(), QFileDialog::AnyFile);
            QCOMPARE(d->acceptMode(), QFileDialog::AcceptOpen);
            checked = true;
            d->reject();
        });
        form->Open1Click();
        QVERIFY(checked);
        QCOMPARE(form->windowTitle(), QStringLiteral("Kadrix: "));
        QVERIFY(!form->Timer->isActive());
    }

    void openDialogReturnsATypedMissingNameWhichTheErrorBoxReports()
    {
        const QString good = WriteFile(dir, "good.txt", "shown\n");
        form->OpenFile(good);
        form->PlaybackControl().TimerTimer();
        const QString missing = dir.filePath("no such file.txt");

        std::shared_ptr<ErrorBox> box;
        kadrix::test::WhenModal<QFileDialog>([&](QFileDialog* d) {
            d->selectNameFilter(QStringLiteral("All files (*)"));
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            edit->setText(missing);
            box = ExpectErrorBox();
            QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
        });
        form->Open1->trigger();
        QTRY_VERIFY(box && !box->text.isEmpty());
        // The box breaks a path too long for a line wherever the font ends it.
        QCOMPARE(QString(box->text).remove(QLatin1Char('\n')), "Проблема с файлом: " + QDir::toNativeSeparators(missing) + ".");
        QCOMPARE(box->title, "Kadrix: " + good);
        QCOMPARE(box->icon, QMessageBox::Critical);
        QCOMPARE(box->buttons.size(), 1);

        QCOMPARE(form->windowTitle(), "Kadrix: " + good);
        QCOMPARE(form->Label->Text(), QStringLiteral("shown"));
        QVERIFY(!form->Timer->isActive() && !form->Start1->isEnabled() && !form->Stop1->isEnabled());

        // The dialog keeps its last name and filter for the rest of the run.
        bool checked = false;
        kadrix::test::WhenModal<QFileDialog>([&](QFileDialog* d) {
            QCOMPARE(d->selectedNameFilter(), QStringLiteral("All files"));
            QCOMPARE(d->selectedFiles().value(0), missing);
            checked = true;
            d->reject();
        });
        form->Open1Click();
        QVERIFY(checked);
    }

    void fontDialogReplacesTheWholeFontAndRemembersItsOwn()
    {
#ifdef Q_OS_WIN
        // Qt's offscreen platform for Windows reads fonts from a folder of
        // its own, which under Wine holds none: the picker has no face to pick.
        QSKIP("no fonts for the offscreen platform of Qt for Windows");
#endif
        bool firstChecked = false;
        kadrix::test::WhenModal<kadrix::LabelFontDialog>([&](kadrix::LabelFontDialog* d) {
            // Its own font at first; the picker can only select an installed
            // face, the font keeps the name asked for.
            QCOMPARE(d->Font().Name, QStringLiteral("MS Sans Serif"));
            const QFont start = d->Picker()->currentFont();
            QCOMPARE(start.pointSize(), 8);
            QVERIFY(!start.bold());
            QCOMPARE(d->ColorBox()->currentText(), QStringLiteral("Черный"));
            QFont chosen(QStringLiteral("DejaVu Serif"));
            chosen.setPointSize(20);
            chosen.setItalic(true);
            chosen.setUnderline(true);
            d->Picker()->setCurrentFont(chosen);
            d->ColorBox()->setCurrentIndex(d->ColorBox()->findText(QStringLiteral("Красный")));
            firstChecked = true;
            d->accept();
        });
        form->Font1->trigger();
        QVERIFY(firstChecked);
        const kadrix::FontProps font = form->LabelFont();
        QCOMPARE(font.Name, QStringLiteral("DejaVu Serif"));
        QCOMPARE(font.Size(), 20);
        QCOMPARE(font.Style, kadrix::fsItalic | kadrix::fsUnderline);
        QCOMPARE(font.Color, kadrix::RgbColor(255, 0, 0));
        QCOMPARE(form->Label->font().family(), QStringLiteral("DejaVu Serif"));
        QVERIFY(form->Label->font().italic() && !form->Label->font().bold());
        QCOMPARE(form->Label->TextColor(), QColor(255, 0, 0));

        // As after a restart with another stored font: the dialog still opens
        // on the font last chosen in it. Cancel changes nothing.
        kadrix::FontProps other;
        form->SetLabelFont(other);
        bool secondChecked = false;
        kadrix::test::WhenModal<kadrix::LabelFontDialog>([&](kadrix::LabelFontDialog* d) {
            QCOMPARE(d->Picker()->currentFont().family(), QStringLiteral("DejaVu Serif"));
            QCOMPARE(d->Picker()->currentFont().pointSize(), 20);
            QCOMPARE(d->ColorBox()->currentText(), QStringLiteral("Красный"));
            d->Picker()->setCurrentFont(QFont(QStringLiteral("DejaVu Sans Mono"), 30));
            secondChecked = true;
            d->reject();
        });
        form->Font1Click();
        QVERIFY(secondChecked);
        QCOMPARE(form->LabelFont(), other);
        QCOMPARE(form->FontDialog->Font().Name, QStringLiteral("DejaVu Serif"));
    }

    void dialogsAreBuiltWhenFirstRunAndKept()
    {
        QVERIFY(!form->OpenDialog && !form->FontDialog && !form->ColorDialog);
        QObject* seen[3] = {};
        kadrix::test::WhenModal<QFileDialog>([&](QFileDialog* d) { seen[0] = d; d->reject(); });
        form->Open1Click();
        kadrix::test::WhenModal<kadrix::LabelFontDialog>([&](kadrix::LabelFontDialog* d) { seen[1] = d; d->reject(); });
        form->Font1Click();
        kadrix::test::WhenModal<QColorDialog>([&](QColorDialog* d) { seen[2] = d; d->reject(); });
        form->Background1Click();
        QCOMPARE(seen[0], form->OpenDialog);
        QCOMPARE(seen[1], form->FontDialog);
        QCOMPARE(seen[2], form->ColorDialog);
        QVERIFY(seen[0] && seen[1] && seen[2]);

        kadrix::test::WhenModal<QFileDialog>([](QFileDialog* d) { d->reject(); });
        form->Open1Click();
        kadrix::test::WhenModal<kadrix::LabelFontDialog>([](kadrix::LabelFontDialog* d) { d->reject(); });
        form->Font1Click();
        kadrix::test::WhenModal<QColorDialog>([](QColorDialog* d) { d->reject(); });
        form->Background1Click();
        QCOMPARE(form->OpenDialog, seen[0]);
        QCOMPARE(form->FontDialog, seen[1]);
        QCOMPARE(form->ColorDialog, seen[2]);
    }

    void colourDialogStartsBlackThenRemembersTheLastChoice()
    {
        const QColor startBackground = form->Label->Background();
        kadrix::test::WhenModal<QColorDialog>([](QColorDialog* d) {
            QCOMPARE(d->currentColor(), QColor(Qt::black));
            // Centred across the screen, a third of the way down.
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            const QRect frame = d->frameGeometry();
            QVERIFY(qAbs(frame.center().x() - screen.center().x()) <= 1);
            QVERIFY(qAbs(frame.top() - (screen.height() - frame.height()) / 3) <= 1);
            d->setCurrentColor(QColor(0, 128, 255));
            d->reject();
        });
        form->Background1Click();
        QCOMPARE(form->Label->Background(), startBackground);
        QCOMPARE(form->LabelColor(), kadrix::clWindow);

        kadrix::test::WhenModal<QColorDialog>([](QColorDialog* d) {
            QCOMPARE(d->currentColor(), QColor(Qt::black)); // not what Cancel left
            d->setCurrentColor(QColor(0, 128, 255));
            d->accept();
        });
        form->Background1->trigger();
        QCOMPARE(form->Label->Background(), QColor(0, 128, 255));
        QCOMPARE(form->LabelColor(), kadrix::RgbColor(0, 128, 255));

        bool checked = false;
        kadrix::test::WhenModal<QColorDialog>([&checked](QColorDialog* d) {
            QCOMPARE(d->currentColor(), QColor(0, 128, 255));
            checked = true;
            d->reject();
        });
        form->Background1Click();
        QVERIFY(checked);
    }

    void ticksGoOnBehindModalDialogs()
    {
        form->OpenFile(WriteFile(dir, "behind.txt", "1\n2\n3\n"));
        form->PlaybackControl().SetTimerInterval(10);
        int ticks = 0;
        connect(form->Timer, &kadrix::FrameTimer::timeout, this, [&ticks] { ++ticks; });
        int ticksWhileOpen = 0;
        kadrix::test::WhenModal<QColorDialog>([&](QColorDialog* d) {
            const int before = ticks;
            QTRY_VERIFY(ticks >= before + 3);
            ticksWhileOpen = ticks - before;
            d->reject();
        });
        form->Background1Click();
        QVERIFY(ticksWhileOpen >= 3);
    }

    void exitAndTheCloseBoxCloseTheWindow()
    {
        form->Exit1->trigger();
        QVERIFY(!form->isVisible());
        form->show();
        QVERIFY(form->close());
        QVERIFY(!form->isVisible());
    }

    // An English Windows' ANSI code page has no Cyrillic, a Russian one no
    // "é" and neither any CJK.
    void openDialogOpensANameInAnyLetters()
    {
        const QString path = WriteFile(dir, QStringLiteral("Привет Résumé 東京.txt"), "line\n");
        kadrix::test::WhenModal<QFileDialog>([&](QFileDialog* d) {
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            // As the dialog gives names, with "/".
            edit->setText(QDir::fromNativeSeparators(path));
            QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
        });
        form->Open1->trigger();
        QTRY_COMPARE(form->windowTitle(), "Kadrix: " + path);
        QVERIFY(form->Timer->isActive());
    }

    void droppedFileOpens()
    {
        const QString path = WriteFile(dir, "dropped.txt", "dropped\n");
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = form->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &drop);
        QTRY_COMPARE(form->windowTitle(), "Kadrix: " + path);
        QVERIFY(form->Timer->isActive());
    }

    void droppedMissingFileShowsTheErrorBox()
    {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(dir.filePath("gone.txt"))});
        auto box = ExpectErrorBox();
        QDragEnterEvent enter(form->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        QDropEvent drop(form->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &drop);
        QTRY_VERIFY(!box->text.isEmpty());
        QCOMPARE(QString(box->text).remove(QLatin1Char('\n')), "Проблема с файлом: " + QDir::toNativeSeparators(dir.filePath("gone.txt")) + ".");
        QCOMPARE(form->windowTitle(), QStringLiteral("Kadrix: "));
    }
};

KADRIX_UI_TEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
