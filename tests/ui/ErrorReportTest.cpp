#include "ErrorReport.h"
#include "UiTest.h"

#include <QMessageBox>
#include <QScreen>
#include <QWindow>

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
    kadrix::ShowError(message.toStdString());
    return *shown;
}

} // namespace

class ErrorReportTest : public QObject {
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
        kadrix::SetApplicationTitle(title);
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
        kadrix::SetApplicationTitle(QString::fromUtf8(title));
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

    void errorBoxAddsAFullStopAfterALetterOrDigit_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("text");
        QTest::newRow("letter") << QByteArray("Problem") << QStringLiteral("Problem.");
        QTest::newRow("cyrillic") << QByteArray("Проблема") << QStringLiteral("Проблема.");
        QTest::newRow("digit") << QByteArray("error 5") << QStringLiteral("error 5.");
        QTest::newRow("slash") << QByteArray("dir/") << QStringLiteral("dir/.");
        QTest::newRow("full stop") << QByteArray("Done.") << QStringLiteral("Done.");
        QTest::newRow("exclamation") << QByteArray("Stop!") << QStringLiteral("Stop!");
        QTest::newRow("blank") << QByteArray("space ") << QStringLiteral("space ");
        QTest::newRow("bracket") << QByteArray("(x)") << QStringLiteral("(x)");
        QTest::newRow("empty") << QByteArray() << QString();
        // A name in CP1251 bytes, which are no UTF-8, in a UTF-8 message.
        QTest::newRow("name in CP1251") << QByteArray("Проблема с файлом: /тексты/\xcf\xf0\xe8.txt")
                                        << QStringLiteral("Проблема с файлом: /тексты/При.txt.");
    }
    void errorBoxAddsAFullStopAfterALetterOrDigit()
    {
        QFETCH(QByteArray, message);
        QTEST(kadrix::ErrorText(message.toStdString()), "text");
    }

    void errorBoxTitleIsCutAt255Characters()
    {
        QCOMPARE(kadrix::ErrorTitle(QString(300, u'x')), QString(255, u'x'));
        QCOMPARE(kadrix::ErrorTitle(QStringLiteral("Kadrix: ")), QStringLiteral("Kadrix: "));
    }
};

KADRIX_UI_TEST_MAIN(ErrorReportTest)
#include "ErrorReportTest.moc"
