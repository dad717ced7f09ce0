// The main window's stored place and font on a screen that Qt scales by 1.5
// (QT_SCALE_FACTOR, as Windows' at 144 pixels per inch): Windows stores them
// in the screen's own pixels at its own pixels per inch, every other system
// in Qt's logical pixels at 96.
#include "CaptionLabel.h"
#include "DesktopPlacement.h"
#include "MainFormSrc.h"
#include "SettingsStore.h"
#include "StoreFile.h"
#include "UiTest.h"

#include <QScreen>

#include <memory>

namespace {

#ifdef Q_OS_WIN
constexpr bool kScreenPixels = true;
#else
constexpr bool kScreenPixels = false;
#endif

const QString kSection = QStringLiteral("TMainForm");

kadrix::SettingsStore Store()
{
    return kadrix::SettingsStore(QStringLiteral("Orvanta"), kadrix::ApplicationName());
}

QString Stored(const QString& name)
{
    return Store().Read(kSection, name).value_or(QStringLiteral("<missing>"));
}

// The Windows form where the screen's own pixels are stored, else the other.
QString Form(const char* onWindows, const char* elsewhere)
{
    return QString::fromLatin1(kScreenPixels ? onWindows : elsewhere);
}

// The height of the font asked for, in Qt's logical pixels: what the font
// engine is asked to draw, fonts found or not (Qt for Windows' offscreen
// platform finds none under Wine).
qreal LogicalPixels(const QFont& font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return font.pointSizeF() * QGuiApplication::primaryScreen()->logicalDotsPerInchY() / 72;
}

} // namespace

class MainFormScaleTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> form;

    void Start()
    {
        form = std::make_unique<TMainForm>();
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qWarning("window not exposed");
    }
    void Quit()
    {
        form->close();
        form.reset();
    }

private slots:
    void init() { kadrix::test::ClearSettings(); }
    void cleanup()
    {
        form.reset();
        kadrix::test::ClearSettings();
    }

    void screenIsScaled()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.5);
        QCOMPARE(kadrix::StoredPixelsPerInch(), kScreenPixels ? 144 : 96);
    }

    void firstRunStoresThePlaceAndTheFontInTheStoredPixels()
    {
        Start();
        // 12 points: 16 logical pixels, 24 of the screen's.
        QCOMPARE(LogicalPixels(form->Label->font()), 16.0);
        QCOMPARE(form->LabelFont().Size(), 12);
        QCOMPARE(form->OuterRect(), TMainForm::kDesignedRect);
        Quit();
        QCOMPARE(Stored("PixelsPerInch"), Form("144", "96"));
        QCOMPARE(Stored("Label_FontHeight"), Form("-24", "-16"));
        QCOMPARE(Stored("Label_FontSize"), QStringLiteral("12"));
        QCOMPARE(Stored("NormPos"), Form("252,162,1068,372", "168,108,712,248"));
        // The screen's size in its own pixels on every system.
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QSize size = screen->size() * screen->devicePixelRatio();
        const QString suffix = QStringLiteral("NormPos(%1x%2)").arg(size.width()).arg(size.height());
        QCOMPARE(Stored(suffix), Stored("NormPos"));
    }

    void storedPlacementAppliesAtItsOwnPixelsPerInch_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QRect>("outer");      // logical; the designed one where it is ignored
        QTest::addColumn<QString>("storedAgain"); // NormPos after the close
        // The screen is 800 by 600 of its own pixels, 533 by 400 logical ones.
        const QRect placed(100, 50, 400, 140);
        if (kScreenPixels) {
            QTest::newRow("screen pixels") << QByteArray("PixelsPerInch=144\nNormPos=\"150,75,750,285\"") << placed
                                           << "150,75,750,285";
            // 100.67 logical pixels: placed at the nearest, stored as it was.
            QTest::newRow("odd screen pixel")
                << QByteArray("PixelsPerInch=144\nNormPos=\"151,75,751,285\"") << placed.translated(1, 0)
                << "151,75,751,285";
            QTest::newRow("logical pixels at 96, as stored before")
                << QByteArray("PixelsPerInch=96\nNormPos=\"100,50,500,190\"") << TMainForm::kDesignedRect
                << "252,162,1068,372";
        } else {
            QTest::newRow("logical pixels") << QByteArray("PixelsPerInch=96\nNormPos=\"100,50,500,190\"") << placed
                                            << "100,50,500,190";
            QTest::newRow("screen pixels at 144") << QByteArray("PixelsPerInch=144\nNormPos=\"150,75,750,285\"")
                                                  << TMainForm::kDesignedRect << "168,108,712,248";
        }
    }
    void storedPlacementAppliesAtItsOwnPixelsPerInch()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QRect, outer);
        QFETCH(QString, storedAgain);
        QVERIFY(kadrix::test::WriteStoreFile(Store().FileName(), "[TMainForm]\n" + stored + "\n"));
        Start();
        QCOMPARE(form->OuterRect(), outer);
        Quit();
        QCOMPARE(Stored("NormPos"), storedAgain);
    }

    void fontHeightIsInTheStoredPixels_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("size");       // points
        QTest::addColumn<qreal>("logical");  // the caption's font, in Qt's pixels
        QTest::addColumn<QString>("height"); // stored again
        QTest::newRow("height alone") << QByteArray("Label_FontHeight=-24") << (kScreenPixels ? 12 : 18)
                                      << qreal(kScreenPixels ? 16 : 24) << "-24";
        // At 144 per inch 13 points exactly, no whole number of logical
        // pixels; at 96 19.5 points, which the size read after it makes 20.
        QTest::newRow("odd height") << QByteArray("Label_FontHeight=-26") << (kScreenPixels ? 13 : 20)
                                    << (kScreenPixels ? 26 / 1.5 : 27.0) << Form("-26", "-27");
        QTest::newRow("size decides") << QByteArray("Label_FontHeight=-16\nLabel_FontSize=12") << 12 << 16.0
                                      << Form("-24", "-16");
    }
    void fontHeightIsInTheStoredPixels()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, size);
        QFETCH(qreal, logical);
        QFETCH(QString, height);
        QVERIFY(kadrix::test::WriteStoreFile(Store().FileName(), "[TMainForm]\n" + stored + "\n"));
        Start();
        QCOMPARE(form->LabelFont().Size(), size);
        QCOMPARE(LogicalPixels(form->Label->font()), logical);
        Quit();
        QCOMPARE(Stored("Label_FontHeight"), height);
    }
};

// Set here: Wine hands a Windows program none of Qt's variables. The
// offscreen platform's own screen, 800 by 600, would be narrower than the
// designed window at scale 1.5, which is then held to the screen: this one
// is as large as a screen at 144 per inch usually is. The platform's options
// are split at colons, so the file is named from its folder, where the
// tests run: a Windows path holds a colon after its drive.
int main(int argc, char** argv)
{
    qputenv("QT_SCALE_FACTOR", "1.5");
    QTemporaryDir config;
    QDir::setCurrent(config.path());
    QFile screens(QStringLiteral("screens.json"));
    if (!screens.open(QIODevice::WriteOnly) ||
        screens.write(R"({"screens": [{"name": "scaled", "x": 0, "y": 0, "width": 1920, "height": 1200}]})") < 0)
        qFatal("cannot write the offscreen platform's screens");
    screens.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=screens.json");
    return kadrix::test::RunUiTests<MainFormScaleTest>(argc, argv);
}
#include "MainFormScaleTest.moc"
