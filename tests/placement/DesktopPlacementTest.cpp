/*
 * Table tests for placing a restored window. PlatformPlacesWindows judges by the platform's name,
 * OnSomeScreen turns stored edges into a rectangle that fits the screens, and
 * WithTitleBarReachable shifts a window until its title bar can be grasped. Screens are passed in
 * as plain rectangles, so no display is needed and a main without a GUI is enough.
 */
#include "DesktopPlacement.h"
#include "UiTest.h"

#include <limits>

using kadrix::OnSomeScreen;
using kadrix::PlatformPlacesWindows;
using kadrix::WithTitleBarReachable;

// Where a restored rectangle may stand: on the screens, with its title bar
// where the mouse can take it.
class DesktopPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void onlyWaylandCannotPlaceWindows_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("placesItself");
        QTest::newRow("xcb") << QStringLiteral("xcb") << true;
        QTest::newRow("windows") << QStringLiteral("windows") << true;
        QTest::newRow("offscreen") << QStringLiteral("offscreen") << true;
        QTest::newRow("wayland") << QStringLiteral("wayland") << false;
        // A name with a suffix has to count as Wayland too.
        QTest::newRow("wayland-egl") << QStringLiteral("wayland-egl") << false;
    }

    void onlyWaylandCannotPlaceWindows()
    {
        QFETCH(QString, platform);
        QFETCH(bool, placesItself);
        QCOMPARE(PlatformPlacesWindows(platform), placesItself);
    }

    // Rectangles that a damaged file can hold, or whose monitor is gone: the
    // window never grows beyond the screens, some screen shows it, and no
    // word overflows the arithmetic.
    void onSomeScreen_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("expected"); // null: none, the designed rectangle stays
        const QList<QRect> one{QRect(0, 0, 1024, 768)};
        const QList<QRect> two{QRect(0, 0, 1024, 768), QRect(1024, 0, 1280, 1024)};
        const int least = std::numeric_limits<int>::min();
        const int most = std::numeric_limits<int>::max();
        // The input holds edges, the result a corner and a size: 310 - 10 = 300 wide, 220 - 20 =
        // 200 high.
        QTest::newRow("Plain") << 10 << 20 << 310 << 220 << one << QRect(10, 20, 300, 200);
        // Left 3000 is off the screen, so it moves to 1024 - 544 = 480, flush with the right edge.
        // Top 100 fits and stays.
        QTest::newRow("LostMonitorMovesOntoThePrimaryScreen")
            << 3000 << 100 << 3544 << 240 << one << QRect(480, 100, 544, 140);
        // Only 24 by 68 pixels are on the screen, which is enough here to leave the window alone.
        QTest::newRow("PartlyVisibleStaysWhereItWas")
            << 1000 << 700 << 1544 << 840 << one << QRect(1000, 700, 544, 140);
        QTest::newRow("NoScreenKeepsTheDesign") << 10 << 20 << 310 << 220 << QList<QRect>() << QRect();
        QTest::newRow("Huge") << 0 << 0 << 2000000000 << 2000000000 << one << QRect(0, 0, 1024, 768);
        // The width is 2^32 - 1, more than an int holds; it is cut to the screen's 1024.
        QTest::newRow("WholeRangeWide") << least << 0 << most << 100 << one << QRect(0, 0, 1024, 100);
        QTest::newRow("WholeRangeTall") << 0 << least << 100 << most << one << QRect(0, 0, 100, 768);
        QTest::newRow("WholeRangeBothWays") << least << least << most << most << one << QRect(0, 0, 1024, 768);
        // Both sides are 2147483647 - 2147483000 = 647, which fits, so only the corner moves, to
        // 1024 - 647 = 377 and 768 - 647 = 121.
        QTest::newRow("FarCorner") << 2147483000 << 2147483000 << most << most << one << QRect(377, 121, 647, 647);
        QTest::newRow("LowestCorner") << least << least << least + 1 << least + 1 << one << QRect(0, 0, 1, 1);
        // The height of 20 - 220 = -200 is raised to 1.
        QTest::newRow("BottomAboveTop") << 10 << 220 << 310 << 20 << one << QRect(10, 220, 300, 1);
        // The limit is the box around all screens: 1024 + 1280 = 2304 wide and 1024 high, as the
        // taller screen.
        QTest::newRow("HugeOverTwoScreens") << 0 << 0 << 2000000000 << 2000000000 << two << QRect(0, 0, 2304, 1024);
        // 7900 by 8990 is cut to that same box, but the corner already lies on the second screen
        // and stays, although the window reaches past the edge.
        QTest::newRow("OnTheSecondScreenOnlyCut") << 1100 << 10 << 9000 << 9000 << two << QRect(1100, 10, 2304, 1024);
    }

    void onSomeScreen()
    {
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, right);
        QFETCH(int, bottom);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, expected);
        // A missing result becomes the null rectangle that the row without screens expects.
        QCOMPARE(OnSomeScreen({left, top, right, bottom}, screens).value_or(QRect()), expected);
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
        // 768 - 740 = 28 pixels are left, enough for a title bar of 24.
        QTest::newRow("LowerEdgeKeepsTheTitleBarOnly")
            << QRect(100, 740, 544, 140) << one << QRect(100, 740, 544, 140);
        // The lowest top allowed is 768 - 24 = 744.
        QTest::newRow("BelowTheScreenComesUpByTheTitleBar")
            << QRect(100, 760, 544, 140) << one << QRect(100, 744, 544, 140);
        // Only 544 - 520 = 24 pixels show. At -496 there are 48, and the next row leaves the same
        // 48 on the right, 1024 - 976.
        QTest::newRow("SliverOnTheLeftGetsAGrip")
            << QRect(-520, 100, 544, 140) << one << QRect(-496, 100, 544, 140);
        QTest::newRow("SliverOnTheRightGetsAGrip")
            << QRect(1000, 100, 544, 140) << one << QRect(976, 100, 544, 140);
        // A window of 30 is narrower than that grip, so its whole width has to be on the screen.
        QTest::newRow("NarrowWindowWhollyInReach") << QRect(-20, 100, 30, 140) << one << QRect(0, 100, 30, 140);
        // Going down 50 reaches the second screen; the first would take 1400 - 976 = 424 to the
        // left.
        QTest::newRow("OverTheGapAboveTheLowerMonitorMovesTheLeastWay")
            << QRect(1400, 50, 544, 140) << two << QRect(1400, 100, 544, 140);
        // The first screen shows 1024 - 800 = 224 pixels of the title bar, well over 48.
        QTest::newRow("AcrossTwoMonitorsWithTheTitleOnOneStays")
            << QRect(800, 20, 544, 140) << two << QRect(800, 20, 544, 140);
        // The first screen is 50 pixels down, the second 150.
        QTest::newRow("NearestScreenWins") << QRect(900, -50, 544, 140) << two << QRect(900, 0, 544, 140);
    }

    void titleBarReachable()
    {
        QFETCH(QRect, outer);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, expected);
        // 24 is the title bar height behind the expected values above.
        QCOMPARE(WithTitleBarReachable(outer, 24, screens), expected);
    }
};

QTEST_GUILESS_MAIN(DesktopPlacementTest)
#include "DesktopPlacementTest.moc"
