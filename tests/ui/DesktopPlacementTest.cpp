#include "DesktopPlacement.h"
#include "UiTest.h"

using kadrix::PlatformPlacesWindows;
using kadrix::PreferredPlatform;
using kadrix::WithTitleBarReachable;

// The platform chosen, and the rule for a restored rectangle whose title bar
// may be off the screens.
class DesktopPlacementTest : public QObject {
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

    void onlyWaylandCannotPlaceWindows_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("placesItself");
        QTest::newRow("xcb") << QStringLiteral("xcb") << true;
        QTest::newRow("windows") << QStringLiteral("windows") << true;
        QTest::newRow("offscreen") << QStringLiteral("offscreen") << true;
        QTest::newRow("wayland") << QStringLiteral("wayland") << false;
        QTest::newRow("wayland-egl") << QStringLiteral("wayland-egl") << false;
    }

    void onlyWaylandCannotPlaceWindows()
    {
        QFETCH(QString, platform);
        QFETCH(bool, placesItself);
        QCOMPARE(PlatformPlacesWindows(platform), placesItself);
    }

    void titleBarReachable_data()
    {
        QTest::addColumn<QRect>("outer");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("expected");
        const QList<QRect> one{QRect(0, 0, 1024, 768)};
        // A second monitor to the right of the first, taller, lower.
        const QList<QRect> two{QRect(0, 0, 1024, 768), QRect(1024, 100, 1280, 1024)};
        QTest::newRow("InTheMiddleStays") << QRect(168, 108, 544, 140) << one << QRect(168, 108, 544, 140);
        QTest::newRow("FlushInTheCornersStays")
            << QRect(480, 628, 544, 140) << one << QRect(480, 628, 544, 140);
        QTest::newRow("TitleBarAboveTheScreenComesDownToTheTop")
            << QRect(100, -86, 544, 140) << one << QRect(100, 0, 544, 140);
        QTest::newRow("TitleBarHalfAboveComesDown") << QRect(100, -10, 544, 140) << one << QRect(100, 0, 544, 140);
        QTest::newRow("LowerEdgeKeepsTheTitleBarOnly")
            << QRect(100, 740, 544, 140) << one << QRect(100, 740, 544, 140);
        QTest::newRow("BelowTheScreenComesUpByTheTitleBar")
            << QRect(100, 760, 544, 140) << one << QRect(100, 744, 544, 140);
        QTest::newRow("SliverOnTheLeftGetsAGrip")
            << QRect(-520, 100, 544, 140) << one << QRect(-496, 100, 544, 140);
        QTest::newRow("SliverOnTheRightGetsAGrip")
            << QRect(1000, 100, 544, 140) << one << QRect(976, 100, 544, 140);
        QTest::newRow("NarrowWindowWhollyInReach") << QRect(-20, 100, 30, 140) << one << QRect(0, 100, 30, 140);
        QTest::newRow("OverTheGapAboveTheLowerMonitorMovesTheLeastWay")
            << QRect(1400, 50, 544, 140) << two << QRect(1400, 100, 544, 140);
        QTest::newRow("AcrossTwoMonitorsWithTheTitleOnOneStays")
            << QRect(800, 20, 544, 140) << two << QRect(800, 20, 544, 140);
        QTest::newRow("NearestScreenWins") << QRect(900, -50, 544, 140) << two << QRect(900, 0, 544, 140);
    }

    void titleBarReachable()
    {
        QFETCH(QRect, outer);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, expected);
        QCOMPARE(WithTitleBarReachable(outer, 24, screens), expected);
    }
};

QTEST_GUILESS_MAIN(DesktopPlacementTest)
#include "DesktopPlacementTest.moc"
