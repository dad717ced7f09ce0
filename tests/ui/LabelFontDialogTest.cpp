#include "LabelFontDialog.h"
#include "UiTest.h"

#include <QFontDatabase>
#include <QFontDialog>
#include <QLibraryInfo>
#include <QTranslator>

#include <algorithm>

using kadrix::FontProps;
using kadrix::LabelFontDialog;

// The dialog opens on the font last chosen in it, style included, with Qt's
// Russian translation loaded as the program loads it: the translated style
// names ("Полужирный") are no names of the styles a face lists ("Bold", "Book").
class LabelFontDialogTest : public QObject {
    Q_OBJECT

    QTranslator translator_;

    // What the picker shows when the dialog is up, OK pressed at once.
    static QFont ShownThenOk(LabelFontDialog& dialog)
    {
        QFont shown;
        kadrix::test::WhenModal<LabelFontDialog>([&](LabelFontDialog* d) {
            shown = d->Picker()->currentFont();
            d->accept();
        });
        if (!dialog.Execute())
            qWarning("the dialog was not accepted");
        return shown;
    }

private slots:
    void initTestCase()
    {
#ifdef Q_OS_WIN
        // Qt's offscreen platform for Windows reads fonts from a folder of
        // its own, which under Wine holds none.
        QSKIP("no fonts for the offscreen platform of Qt for Windows");
#endif
        QVERIFY2(translator_.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)),
                 "Qt's Russian translation is not installed");
        QCoreApplication::installTranslator(&translator_);
        QCOMPARE(QCoreApplication::translate("QFontDatabase", "Bold"), QStringLiteral("Полужирный"));
    }

    void opensOnTheStyleLastChosen_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("style"); // as the face lists it, chosen in the picker
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        struct Face {
            const char* family;
            const char* regular;
            const char* italic;
        };
        const Face faces[] = {
            {"DejaVu Sans", "Book", "Oblique"},
            {"DejaVu Serif", "Book", "Italic"},
            {"DejaVu Sans Mono", "Book", "Oblique"},
            {"Nimbus Sans", "Regular", "Italic"},
            {"Nimbus Roman", "Regular", "Italic"},
        };
        const QStringList families = QFontDatabase::families();
        for (const Face& face : faces) {
            // As the picker lists the face: with its foundry where two have
            // one of that name. Nimbus comes with Ghostscript's fonts, where
            // they are installed.
            const QString name = QString::fromLatin1(face.family);
            const auto listed = std::find_if(families.begin(), families.end(), [&](const QString& family) {
                return family == name || family.startsWith(name + QLatin1String(" ["));
            });
            if (listed == families.end())
                continue;
            const QString family = *listed;
            const QString italic = QString::fromLatin1(face.italic);
            const QStringList styles{QString::fromLatin1(face.regular), QStringLiteral("Bold"), italic,
                                     QStringLiteral("Bold ") + italic};
            for (const QString& style : styles)
                QTest::addRow("%s %s", face.family, qPrintable(style))
                    << family << style << style.startsWith(QLatin1String("Bold")) << style.endsWith(italic);
        }
    }

    void opensOnTheStyleLastChosen()
    {
        QFETCH(QString, family);
        QFETCH(QString, style);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QVERIFY2(QFontDatabase::styles(family).contains(style), qPrintable(QFontDatabase::styles(family).join(", ")));
        LabelFontDialog dialog;
        kadrix::test::WhenModal<LabelFontDialog>([&](LabelFontDialog* d) {
            d->Picker()->setCurrentFont(QFontDatabase::font(family, style, 24));
            d->accept();
        });
        QVERIFY(dialog.Execute());
        const FontProps chosen = dialog.Font();
        QCOMPARE(chosen.Name, family);
        QCOMPARE(chosen.Size(), 24);
        QCOMPARE(chosen.Style, (bold ? kadrix::fsBold : 0u) | (italic ? kadrix::fsItalic : 0u));

        // Opened again, and again after OK: the same face, size and style.
        for (int opening = 2; opening <= 3; ++opening) {
            const QFont shown = ShownThenOk(dialog);
            QCOMPARE(shown.family(), family);
            QCOMPARE(shown.pointSize(), 24);
            QCOMPARE(shown.styleName(), style);
            QCOMPARE(dialog.Font(), chosen);
        }
    }

    // A font the dialog was handed, as after a restart with a stored one:
    // the picker shows the face's own style for it.
    void opensOnAStoredStyle_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<unsigned>("style");
        QTest::addColumn<QString>("shown");
        QTest::newRow("DejaVu Serif, no style") << "DejaVu Serif" << 0u << "Book";
        QTest::newRow("DejaVu Serif, bold") << "DejaVu Serif" << unsigned(kadrix::fsBold) << "Bold";
        QTest::newRow("DejaVu Sans, bold and italic")
            << "DejaVu Sans" << unsigned(kadrix::fsBold | kadrix::fsItalic) << "Bold Oblique";
        QTest::newRow("DejaVu Sans Mono, italic") << "DejaVu Sans Mono" << unsigned(kadrix::fsItalic) << "Oblique";
    }

    void opensOnAStoredStyle()
    {
        QFETCH(QString, family);
        QFETCH(unsigned, style);
        QFETCH(QString, shown);
        LabelFontDialog dialog;
        FontProps font;
        font.Name = family;
        font.SetSize(18);
        font.Style = style;
        dialog.SetFont(font);
        const QFont seen = ShownThenOk(dialog);
        QCOMPARE(seen.family(), family);
        QCOMPARE(seen.styleName(), shown);
        QCOMPARE(dialog.Font().Style, style);
    }
};

KADRIX_UI_TEST_MAIN(LabelFontDialogTest)
#include "LabelFontDialogTest.moc"
