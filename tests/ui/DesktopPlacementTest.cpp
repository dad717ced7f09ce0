#include "DesktopPlacement.h"
#include "UiTest.h"

using kadrix::WithTitleBarReachable;

// The rule for a restored rectangle whose title bar may be off the screens.
class DesktopPlacementTest : public QObject {
    Q_OBJECT

private slots:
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
