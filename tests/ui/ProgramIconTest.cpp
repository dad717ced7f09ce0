#include "ProgramIcon.h"

#include <QImage>
#include <QPixmap>
#include <QtTest>

#include <cstdlib>

// The desktop's icons are drawn from an SVG; its 32-pixel rendering must show
// the same eye as the window's own icon, all but the smoothed edges.
class ProgramIconTest : public QObject {
    Q_OBJECT

private slots:
    void DesktopIconShowsTheWindowIcon()
    {
        const QImage own = kadrix::ProgramIcon().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(own.size(), QSize(32, 32));
        QImage drawn(QStringLiteral(KADRIX_DESKTOP_ICON_32));
        QVERIFY2(!drawn.isNull(), KADRIX_DESKTOP_ICON_32);
        QCOMPARE(drawn.size(), QSize(32, 32));
        QVERIFY(!drawn.hasAlphaChannel() || drawn.convertToFormat(QImage::Format_ARGB32).pixel(0, 0) >> 24 == 0xff);
        drawn = drawn.convertToFormat(QImage::Format_RGB32);

        // A pixel of another colour (black for white, blue for grey) is far
        // off; a half-covered edge pixel is not.
        int farOff = 0;
        QStringList where;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const QRgb a = own.pixel(x, y);
                const QRgb b = drawn.pixel(x, y);
                const int distance = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                                     std::abs(qBlue(a) - qBlue(b));
                if (distance > 200) {
                    ++farOff;
                    where << QStringLiteral("(%1,%2)").arg(x).arg(y);
                }
            }
        // About 70 of the 1024 pixels are lid, lash and iris edges.
        QVERIFY2(farOff <= 100, qPrintable(QStringLiteral("%1 pixels far off: %2").arg(farOff).arg(where.join(' '))));
    }
};

QTEST_MAIN(ProgramIconTest)
#include "ProgramIconTest.moc"
