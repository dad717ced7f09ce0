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
