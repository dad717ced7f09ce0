#include "GoToWeb.h"
#include "FakeBrowser.h"
#include "UiTest.h"

#include <QProcess>

#include <optional>

using kadrix::test::FakeBrowser;

namespace {

const QString kAddress = QStringLiteral("someone@orvanta.example");

QStringList BrowserStartedOn(const QString& request)
{
    return FakeBrowser::FixedArguments() << request;
}

// GIO reads the desktop's application settings once per process, and the
// main test process has the fake browser registered: a case that needs other
// settings runs alone in a child process of this test.
bool InChild()
{
    return qEnvironmentVariableIsSet("GOTOWEBTEST_CHILD");
}

int RunInChild(const QString& testCase)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GOTOWEBTEST_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {testCase});
    if (!child.waitForFinished(60000))
        return -1;
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

} // namespace

class GoToWebTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::optional<FakeBrowser> browser;

    TGoToWeb MailTo(const QString& address)
    {
        TGoToWeb web;
        web.EMail = address;
        web.EMailSubject = QStringLiteral("Kadrix");
        web.BrowserState = gwMaximized;
        return web;
    }

private slots:
    void initTestCase()
    {
        kadrix::test::IsolateDesktopSettings(dir);
        if (!InChild()) {
            browser.emplace();
            QVERIFY(browser->Register());
        }
    }

    void init()
    {
        if (browser)
            browser->ForgetStarts();
    }

    void splitsTheRegisteredCommandLine_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QStringList>("arguments");
        const QString r = QStringLiteral("mailto:a@b?subject=Kadrix");
        QTest::newRow("program only") << "firefox" << QStringList{"firefox", r};
        QTest::newRow("placeholder") << "/usr/bin/firefox-esr %u" << QStringList{"/usr/bin/firefox-esr", r};
        QTest::newRow("fixed arguments") << "browser --new-window \"two words\" %U"
                                         << QStringList{"browser", "--new-window", "two words", r};
        QTest::newRow("quoted program") << "'/opt/my browser/run' -x %f"
                                        << QStringList{"/opt/my browser/run", "-x", r};
        QTest::newRow("escaped blank") << "my\\ browser \"a\\\"b\"" << QStringList{"my browser", "a\"b", r};
        QTest::newRow("every placeholder") << "b %f %F %u %U %i %c %k %% -p"
                                           << QStringList{"b", "-p", r};
        QTest::newRow("unbalanced quote") << "browser \"--open" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("placeholders only") << "%u %i" << QStringList{};
    }
    void splitsTheRegisteredCommandLine()
    {
        QFETCH(QString, commandLine);
        QFETCH(QStringList, arguments);
        QCOMPARE(TGoToWeb::LaunchArguments(commandLine, QStringLiteral("mailto:a@b?subject=Kadrix")), arguments);
    }

    void startsTheDefaultBrowserOnTheMailRequest_data()
    {
        QTest::addColumn<TBrowserState>("state");
        QTest::newRow("maximized") << gwMaximized;
        QTest::newRow("normal") << gwNormal;
    }
    void startsTheDefaultBrowserOnTheMailRequest()
    {
        QFETCH(TBrowserState, state);
        TGoToWeb web = MailTo(kAddress);
        web.BrowserState = state;
        QVERIFY(web.SendEMail());
        QTRY_COMPARE(browser->Starts().size(), 1);
        QCOMPARE(browser->Starts().first(), BrowserStartedOn("mailto:" + kAddress + "?subject=Kadrix"));
    }

    void startsTheBrowserAgainOnEachRequest()
    {
        const TGoToWeb web = MailTo(kAddress);
        QVERIFY(web.SendEMail());
        QVERIFY(web.SendEMail());
        QTRY_COMPARE(browser->Starts().size(), 2);
        for (const QStringList& start : browser->Starts())
            QCOMPARE(start, BrowserStartedOn("mailto:" + kAddress + "?subject=Kadrix"));
    }

    void handsOverTheRequestAsItStands_data()
    {
        // MARK stands for a file that exists only if a shell ran a command.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("subject");
        QTest::newRow("command separator") << "a;touch MARK;@b" << "Kadrix";
        QTest::newRow("command substitution") << "$(touch MARK)@b" << "Kadrix";
        QTest::newRow("backquotes") << "`touch MARK`@b" << "Kadrix";
        QTest::newRow("quotes and blanks") << "\"a b\" 'c@d" << "two words & more";
        QTest::newRow("placeholder lookalike") << "%u@b" << "%U";
        QTest::newRow("empty") << "" << "";
    }
    void handsOverTheRequestAsItStands()
    {
        QFETCH(QString, address);
        QFETCH(QString, subject);
        const QString mark = dir.filePath(QStringLiteral("ran"));
        address.replace(QStringLiteral("MARK"), mark);
        TGoToWeb web = MailTo(address);
        web.EMailSubject = subject;
        QVERIFY(web.SendEMail());
        QTRY_COMPARE(browser->Starts().size(), 1);
        QCOMPARE(browser->Starts().first(), BrowserStartedOn("mailto:" + address + "?subject=" + subject));
        QVERIFY(!QFile::exists(mark));
    }

    void startsNothingWithoutABrowser_data()
    {
        QTest::addColumn<bool>("staleEntry");
        QTest::newRow("nothing registered") << false;
        // The browser was removed but its registration stayed behind.
        QTest::newRow("program gone") << true;
    }
    void startsNothingWithoutABrowser()
    {
        if (!InChild()) {
            QCOMPARE(RunInChild(QStringLiteral("startsNothingWithoutABrowser:") + QTest::currentDataTag()), 0);
            return;
        }
        QFETCH(bool, staleEntry);
        if (staleEntry) {
            QVERIFY(FakeBrowser::WriteDesktopEntry(dir.filePath(QStringLiteral("gone.sh")) + " %u"));
            QVERIFY(FakeBrowser::WriteDefault(QStringLiteral("fakebrowser.desktop")));
        }
        QVERIFY(!MailTo(kAddress).SendEMail());
    }
};

KADRIX_UI_TEST_MAIN(GoToWebTest)
#include "GoToWebTest.moc"
