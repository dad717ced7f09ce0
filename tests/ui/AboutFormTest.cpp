#include "AboutFormSrc.h"
#include "ChildRun.h"
#include "FakeBrowser.h"
#include "MainFormSrc.h"
#include "ProgramIcon.h"
#include "UiTest.h"

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <optional>

using kadrix::test::FakeBrowser;
using kadrix::test::InChild;
using kadrix::test::RunInChild;
using kadrix::test::WhenModal;

namespace {

const QString kAddress = QStringLiteral(KADRIX_CONTACT_EMAIL);

// Sends a key to whatever has the focus in the form, as the keyboard would.
void Press(TAboutForm* form, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(form->focusWidget(), Qt::Key(key), modifiers);
}

} // namespace

class AboutFormTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::optional<FakeBrowser> browser;

private slots:
    void initTestCase()
    {
        kadrix::test::IsolateDesktopSettings(dir);
        // A child registers the handlers its case needs.
        if (!InChild()) {
            browser.emplace();
            QVERIFY(browser->Register());
        }
    }

    void init()
    {
        if (browser)
            browser->ForgetStarts();
    }

    void showsTheAboutText()
    {
        TAboutForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("О программе"));
        QCOMPARE(TAboutForm::ContactEMail(), kAddress);
        const QStringList lines{
            QStringLiteral("Это очень простая программа для иммитации 25го кадра"),
            QStringLiteral("Все ваши замечания и предложения направляйте по адресу"),
            kAddress,
            QString(),
            QString(),
            QStringLiteral("P.S.      Наверное не рекомендуется людям с серьезным расстройством психики"),
            QStringLiteral("P.P.S.   При написании программы не пострадало ни одно животное"),
        };
        QCOMPARE(form.Label1->text().split(QLatin1Char('\n')), lines);
        QVERIFY(form.Label1->wordWrap());
        QCOMPARE(form.Label1->alignment(), Qt::AlignLeft | Qt::AlignTop);
        QCOMPARE(form.Button1->text(), QStringLiteral("OK"));
        QCOMPARE(form.Button2->text(), QStringLiteral("Письмо !"));
        QCOMPARE(form.Image1->pixmap().toImage(), kadrix::ProgramIcon().toImage());

        QCOMPARE(form.GoToWeb.EMail, kAddress);
        QCOMPARE(form.GoToWeb.EMailSubject, QStringLiteral("Kadrix"));
        QCOMPARE(form.GoToWeb.BrowserState, gwMaximized);
    }

    void placesEachComponent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::newRow("Image1") << "Image1" << QRect(16, 16, 32, 32);
        QTest::newRow("Label1") << "Label1" << QRect(56, 16, 425, 121);
        QTest::newRow("Button1") << "Button1" << QRect(168, 144, 75, 25);
        QTest::newRow("Button2") << "Button2" << QRect(264, 144, 75, 25);
    }
    void placesEachComponent()
    {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        TAboutForm form;
        form.show();
        auto* component = form.findChild<QWidget*>(name);
        QVERIFY(component);
        QCOMPARE(component->geometry(), place);
    }

    void isAFixedDialogWithATitleAndNoButtons()
    {
        TAboutForm form;
        form.show();
        QCOMPARE(form.size(), QSize(499, 194));
        QCOMPARE(form.minimumSize(), form.size());
        QCOMPARE(form.maximumSize(), form.size());
        QCOMPARE(form.windowType(), Qt::Dialog);
        const Qt::WindowFlags flags = form.windowFlags();
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        for (Qt::WindowType button : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                      Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint,
                                      Qt::WindowContextHelpButtonHint})
            QVERIFY2(!flags.testFlag(button), qPrintable(QString::number(button, 16)));
    }

    void drawsOnTheWindowColourInOneFont()
    {
        TAboutForm form;
        QCOMPARE(form.font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(form.font().pixelSize(), 11);
        QVERIFY(!form.font().bold() && !form.font().italic());
        for (QWidget* control : std::initializer_list<QWidget*>{form.Label1, form.Button1, form.Button2})
            QCOMPARE(control->font(), form.font());

        const QColor window = form.palette().color(QPalette::Base);
        const QImage image = form.grab().toImage();
        QCOMPARE(image.pixelColor(2, 2), window);
        // The empty bottom right of the label shows the same colour.
        const QRect label = form.Label1->geometry();
        QCOMPARE(image.pixelColor(label.right() - 1, label.bottom() - 1), window);
    }

    void opensWithTheFocusOnOk()
    {
        TAboutForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), form.Button1);
    }

    void movesTheFocusBetweenTheButtons_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Tab") << int(Qt::Key_Tab) << Qt::KeyboardModifiers();
        QTest::newRow("Shift+Tab") << int(Qt::Key_Tab) << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("Backtab") << int(Qt::Key_Backtab) << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("Left") << int(Qt::Key_Left) << Qt::KeyboardModifiers();
        QTest::newRow("Right") << int(Qt::Key_Right) << Qt::KeyboardModifiers();
        QTest::newRow("Up") << int(Qt::Key_Up) << Qt::KeyboardModifiers();
        QTest::newRow("Down") << int(Qt::Key_Down) << Qt::KeyboardModifiers();
    }
    void movesTheFocusBetweenTheButtons()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        TAboutForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        Press(&form, key, modifiers);
        QCOMPARE(QApplication::focusWidget(), form.Button2);
        Press(&form, key, modifiers);
        QCOMPARE(QApplication::focusWidget(), form.Button1);
        QVERIFY(form.isVisible());
    }

    void enterOnOkClosesTheBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    }
    void enterOnOkClosesTheBox()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        TAboutForm form;
        WhenModal<TAboutForm>([&](TAboutForm* shown) { Press(shown, key, modifiers); });
        QCOMPARE(form.exec(), int(QDialog::Accepted));
        QCOMPARE(browser->Starts().size(), 0);
    }

    void enterOnTheMailButtonSendsAndStaysOpen()
    {
#ifdef Q_OS_WIN
        // The fake browser here is one of the Linux desktop's; Windows' is
        // registered and driven by weblink_tests and tests/e2e/windows.sh.
        QSKIP("the browser of Windows is tested under Wine by weblink_tests and tests/e2e/windows.sh");
#endif
        TAboutForm form;
        QSignalSpy finished(&form, &QDialog::finished);
        bool stayedOpen = false;
        WhenModal<TAboutForm>([&](TAboutForm* shown) {
            Press(shown, Qt::Key_Tab);
            Press(shown, Qt::Key_Return);
            Press(shown, Qt::Key_Return);
            stayedOpen = shown->isVisible() && finished.isEmpty() && shown->focusWidget() == shown->Button2;
            shown->close();
        });
        form.exec();
        QVERIFY(stayedOpen);
        const QStringList expected = FakeBrowser::FixedArguments() << "mailto:" + kAddress + "?subject=Kadrix";
        QTRY_COMPARE(browser->Starts().size(), 2);
        for (const QStringList& start : browser->Starts())
            QCOMPARE(start, expected);
    }

    // Whatever the desktop's defaults lead to, a browser, a program that
    // needs a terminal or nothing, the mail button leaves the box open; only
    // a browser starts.
    void mailButtonLeavesTheBoxOpenWhateverStarts_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<bool>("inTerminal");
        QTest::newRow("a browser") << true << false;
        QTest::newRow("a terminal program") << true << true;
        QTest::newRow("nothing registered") << false << false;
    }
    void mailButtonLeavesTheBoxOpenWhateverStarts()
    {
#ifdef Q_OS_WIN
        QSKIP("the browser of Windows is tested under Wine by weblink_tests and tests/e2e/windows.sh");
#endif
        if (!InChild()) {
            QCOMPARE(RunInChild(QStringLiteral("mailButtonLeavesTheBoxOpenWhateverStarts:") + QTest::currentDataTag()),
                     0);
            return;
        }
        QFETCH(bool, registered);
        QFETCH(bool, inTerminal);
        const FakeBrowser handler(QStringLiteral("handler"), inTerminal);
        if (registered)
            QVERIFY(handler.Register());
        TAboutForm form;
        QSignalSpy finished(&form, &QDialog::finished);
        bool stayedOpen = false;
        WhenModal<TAboutForm>([&](TAboutForm* shown) {
            shown->Button2->click();
            stayedOpen = shown->isVisible() && finished.isEmpty();
            shown->close();
        });
        form.exec();
        QVERIFY(stayedOpen);
        if (registered && !inTerminal) {
            QTRY_COMPARE(handler.Starts().size(), 1);
            QCOMPARE(handler.Starts().first(), FakeBrowser::FixedArguments() << "mailto:" + kAddress + "?subject=Kadrix");
        } else {
            // A start would have left its record by now.
            QTest::qWait(1000);
            QVERIFY(handler.Starts().isEmpty());
        }
    }

    void escapeLeavesTheBoxOpenAndTheCloseCommandEndsIt()
    {
        TAboutForm form;
        QSignalSpy finished(&form, &QDialog::finished);
        bool stayedOpen = false;
        WhenModal<TAboutForm>([&](TAboutForm* shown) {
            Press(shown, Qt::Key_Escape);
            Press(shown, Qt::Key_Tab);
            Press(shown, Qt::Key_Escape);
            stayedOpen = shown->isVisible() && finished.isEmpty();
            shown->close();
        });
        QCOMPARE(form.exec(), int(QDialog::Rejected));
        QVERIFY(stayedOpen);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!form.isVisible());
        QCOMPARE(browser->Starts().size(), 0);
    }

    void aboutCommandShowsAFreshCentredBoxEachTime()
    {
        TMainForm main;
        main.show();
        main.move(0, 0);
        const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();

        for (int showing = 1; showing <= 2; ++showing) {
            QPointer<TAboutForm> shownBox;
            bool heldWhileShown = false;
            QString focusWhenShown;
            QPoint centre;
            WhenModal<TAboutForm>([&](TAboutForm* shown) {
                shownBox = shown;
                heldWhileShown = AboutForm == shown;
                // The focus the box gets as its window becomes active.
                if (QWidget* focus = shown->focusWidget())
                    focusWhenShown = focus->objectName();
                centre = shown->frameGeometry().center();
                // Leave the focus elsewhere: the next showing starts afresh.
                Press(shown, Qt::Key_Tab);
                shown->close();
            });
            main.About1Click();
            QVERIFY2(heldWhileShown, qPrintable(QString::number(showing)));
            QVERIFY(shownBox.isNull());
            QCOMPARE(AboutForm, nullptr);
            QCOMPARE(focusWhenShown, QStringLiteral("Button1"));
            QVERIFY2((centre - screenCentre).manhattanLength() <= 2,
                     qPrintable(QStringLiteral("centre %1,%2").arg(centre.x()).arg(centre.y())));
            main.move(200, 300);
        }
    }
};

KADRIX_UI_TEST_MAIN(AboutFormTest)
#include "AboutFormTest.moc"
