#include "PreferredPlatform.h"
#include "UiTest.h"

using kadrix::PreferredPlatform;

// The platform asked for at start: X11 wherever there is an X server, unless
// the user chose one.
class PreferredPlatformTest : public QObject {
    Q_OBJECT

private slots:
    void preferredPlatform_data()
    {
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("waylandDisplay");
        QTest::addColumn<QByteArray>("userPlatform");
        QTest::addColumn<QByteArrayList>("arguments");
        QTest::addColumn<QByteArray>("expected"); // empty: Qt's own choice
        const QByteArrayList none;
        QTest::newRow("X11Session") << QByteArray(":0") << QByteArray() << QByteArray() << none << QByteArray("xcb");
        QTest::newRow("WaylandSessionWithXWayland")
            << QByteArray(":0") << QByteArray("wayland-0") << QByteArray() << none << QByteArray("xcb;wayland");
        QTest::newRow("WaylandWithoutXWayland")
            << QByteArray() << QByteArray("wayland-0") << QByteArray() << none << QByteArray();
        QTest::newRow("NoDisplayAtAll") << QByteArray() << QByteArray() << QByteArray() << none << QByteArray();
        QTest::newRow("UsersEnvironmentWins")
            << QByteArray(":0") << QByteArray("wayland-0") << QByteArray("wayland") << none << QByteArray();
        QTest::newRow("UsersOptionWins") << QByteArray(":0") << QByteArray("wayland-0") << QByteArray()
                                         << QByteArrayList{"-platform", "wayland"} << QByteArray();
        QTest::newRow("UsersLongOptionWins") << QByteArray(":0") << QByteArray() << QByteArray()
                                             << QByteArrayList{"--platform", "offscreen"} << QByteArray();
        QTest::newRow("FileNamedLikeAnOptionValueIsAFile")
            << QByteArray(":0") << QByteArray() << QByteArray() << QByteArrayList{"wayland"} << QByteArray("xcb");
    }

    void preferredPlatform()
    {
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, waylandDisplay);
        QFETCH(QByteArray, userPlatform);
        QFETCH(QByteArrayList, arguments);
        QFETCH(QByteArray, expected);
        QCOMPARE(PreferredPlatform(display, waylandDisplay, userPlatform, arguments).value_or(QByteArray()),
                 expected);
    }
};

KADRIX_UI_TEST_MAIN(PreferredPlatformTest)
#include "PreferredPlatformTest.moc"
