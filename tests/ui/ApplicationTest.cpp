#include "Application.h"
#include "UiTest.h"

#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

using kadrix::Application;

namespace {

// What the error box showed, measured while it was up.
struct Shown {
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QRect frame;
    QRect screen;
};

Shown ShowError(const QByteArray& message)
{
    auto shown = std::make_shared<Shown>();
    kadrix::test::WhenModal<QMessageBox>([shown](QMessageBox* box) {
        shown->title = box->windowHandle()->title();
        shown->text = box->text();
        shown->format = box->textFormat();
        shown->frame = box->frameGeometry();
        shown->screen = box->screen()->availableGeometry();
        box->button(QMessageBox::Ok)->click();
    });
    Application::ShowError(message.toStdString());
    return *shown;
}

} // namespace

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void errorBoxShowsTheNameAsItReads_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("markup") << QByteArray("/tmp/<b>x</b>.txt");
        QTest::newRow("entity") << QByteArray("/tmp/a&lt;b.txt");
        QTest::newRow("tags and mark") << QByteArray("/tmp/<i>[*]</i> & <br>.txt");
    }
    void errorBoxShowsTheNameAsItReads()
    {
        QFETCH(QByteArray, name);
        const Shown shown = ShowError("Проблема с файлом: " + name);
        QCOMPARE(shown.format, Qt::PlainText);
        QCOMPARE(shown.text, "Проблема с файлом: " + QString::fromUtf8(name) + ".");
    }

    void errorBoxTitleIsTheApplicationTitleAsItIs_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << QStringLiteral("Kadrix: /tmp/a.txt");
        QTest::newRow("modified mark") << QStringLiteral("Kadrix: /tmp/a[*]b.txt");
        QTest::newRow("two marks") << QStringLiteral("Kadrix: [*][*]");
        QTest::newRow("mark at the end") << QStringLiteral("Kadrix: /tmp/[*]");
        QTest::newRow("half marks") << QStringLiteral("Kadrix: [*[*]*]");
    }
    void errorBoxTitleIsTheApplicationTitleAsItIs()
    {
        QFETCH(QString, title);
        Application::Instance()->SetTitle(title);
        QCOMPARE(ShowError("error").title, title);
    }

    // A recent entry can hold anything the settings file held: the box must
    // still fit on the screen, and say which file it was at both ends.
    void errorBoxFitsOnTheScreen_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("title");
        QTest::newRow("megabyte without blanks") << "/tmp/" + QByteArray(1 << 20, 'W') + "/end.txt" << QByteArray("Kadrix: ");
        QTest::newRow("megabyte of words") << "/tmp/" + QByteArray(1 << 20, 'W').replace("WWWWWWWWWW", "WWWWWWWWW ") + "/end.txt" << QByteArray("Kadrix: ");
        QTest::newRow("many lines") << "/tmp/" + QByteArray(200, 'x').replace("x", "line\n") + "end.txt" << QByteArray("Kadrix: ");
        QTest::newRow("long title") << QByteArray("/tmp/a.txt") << "Kadrix: /" + QByteArray(300, 'W');
    }
    void errorBoxFitsOnTheScreen()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, title);
        Application::Instance()->SetTitle(QString::fromUtf8(title));
        const Shown shown = ShowError("Проблема с файлом: " + name);
        QVERIFY2(shown.screen.contains(shown.frame),
                 qPrintable(QStringLiteral("box %1x%2 at %3,%4 on a screen of %5x%6")
                                .arg(shown.frame.width()).arg(shown.frame.height())
                                .arg(shown.frame.x()).arg(shown.frame.y())
                                .arg(shown.screen.width()).arg(shown.screen.height())));
        // The box breaks a word too long for a line wherever the font ends it.
        const QString text = QString(shown.text).remove(QLatin1Char('\n'));
        QVERIFY(text.startsWith(QStringLiteral("Проблема с файлом: /tmp/")));
        QVERIFY(text.endsWith(QStringLiteral("end.txt.")) || text.endsWith(QStringLiteral("a.txt.")));
        QVERIFY(shown.text.size() < 4000);
    }

    // As Qt hands on the X session manager's "die" at a log-out.
    void endOfTheSessionReplacesQtsClosingOfEveryWindow()
    {
        Application* app = Application::Instance();
        int ended = 0;
        app->OnSessionEnd([&] { ++ended; });
        QWidget window;
        window.show();
        QEvent quit(QEvent::Quit);
        QSpontaneKeyEvent::setSpontaneous(&quit);
        // sendEvent() would take the spontaneous mark off.
        app->notify(app, &quit);
        app->OnSessionEnd({});
        QCOMPARE(ended, 1);
        QVERIFY2(window.isVisible(), "Qt closed the windows itself");
    }
};

KADRIX_UI_TEST_MAIN(ApplicationTest)
#include "ApplicationTest.moc"
