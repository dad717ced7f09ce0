#include "Application.h"

#include <QWidget>
#include <QtTest>
#include <QtTest/qtestspontaneevent.h>

class ApplicationTest : public QObject {
    Q_OBJECT

public:
    explicit ApplicationTest(kadrix::Application& app) : app_(app) {}

private slots:
    // As Qt hands on the X session manager's "die" at a log-out.
    void endOfTheSessionReplacesQtsClosingOfEveryWindow()
    {
        int ended = 0;
        app_.OnSessionEnd([&] { ++ended; });
        QWidget window;
        window.show();
        QEvent quit(QEvent::Quit);
        QSpontaneKeyEvent::setSpontaneous(&quit);
        // sendEvent() would take the spontaneous mark off.
        app_.notify(&app_, &quit);
        app_.OnSessionEnd({});
        QCOMPARE(ended, 1);
        QVERIFY2(window.isVisible(), "Qt closed the windows itself");
    }

    // Whatever the program file is called (this test's own is not), X11
    // desktops find its desktop entry by the window's class, Wayland ones by
    // the app id, the entry's file name
    // (data/CMakeLists.txt names it so).
    void namesTheWindowAfterTheDesktopEntry()
    {
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Kadrix"));
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral(KADRIX_APP_ID));
    }

private:
    kadrix::Application& app_;
};

int main(int argc, char** argv)
{
    kadrix::Application app(argc, argv);
    ApplicationTest tests(app);
    return QTest::qExec(&tests, argc, argv);
}

#include "ApplicationTest.moc"
