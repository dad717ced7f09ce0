/*
 * Checks that TGoToWeb hands a mailto request to the registered browser as one argument, and
 * reports failure when no usable browser is registered. The parent run registers one shared
 * FakeBrowser in initTestCase, and tests read back the records its starts leave, polling because
 * the browser is a separate process. Tests that need another registration call RunInChild with
 * their own name; the child run has no shared browser and does the registering itself.
 */
#include "GoToWeb.h"
#include "ChildRun.h"
#include "FakeBrowser.h"
#include "UiTest.h"

#include <map>
#include <optional>

using kadrix::test::FakeBrowser;
using kadrix::test::InChild;
using kadrix::test::RunInChild;

namespace {

const QString kAddress = QStringLiteral("someone@orvanta.example");

// The record expected of a start: the fixed arguments, then the whole request as one last element,
// so a request split at a blank would not compare equal.
QStringList BrowserStartedOn(const QString& request)
{
    return FakeBrowser::FixedArguments() << request;
}

} // namespace

class GoToWebTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Set by initTestCase in the parent run only. Tests that use it must not be run in a child.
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
        // QtTest calls init before every data row as well, so a row can expect exactly one start
        // whatever ran before it.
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
        // Placeholders vanish wherever they stand and %% shrinks to one percent sign. The request
        // goes to the end, after -p, not to the place where %u stood.
        QTest::newRow("every placeholder") << "b %f %F %u %U %i %c %k %% -p"
                                           << QStringList{"b", "%", "-p", r};
        // Read from the left, %%u is an escaped percent sign and a plain u, so it stays as the
        // argument %u, while the separate %u is dropped.
        QTest::newRow("a percent sign") << "b --zoom=100%% %%u %u" << QStringList{"b", "--zoom=100%", "%u", r};
        // An empty list means that nothing can be started. The open quote spoils the whole line,
        // although a program name comes before it.
        QTest::newRow("unbalanced quote") << "browser \"--open" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
        // With the placeholders gone no program is left, and the request must not move up into its
        // place.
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
        // The expected record holds no window state, so these rows check that either state starts
        // the browser with the same arguments.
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
        // The two browsers may leave their records in either order; both have to hold the same
        // arguments, so the order does not matter.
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
        // These codes are in the request, not in the registered command, so they must arrive
        // unexpanded.
        QTest::newRow("placeholder lookalike") << "%u@b" << "%U";
        // Still a valid request, "mailto:?subject=", which has to start the browser.
        QTest::newRow("empty") << "" << "";
    }
    void handsOverTheRequestAsItStands()
    {
        QFETCH(QString, address);
        QFETCH(QString, subject);
        const QString mark = dir.filePath(QStringLiteral("ran"));
        // Replaced before the request is built, so a command that did run would create exactly the
        // file looked for at the end.
        address.replace(QStringLiteral("MARK"), mark);
        TGoToWeb web = MailTo(address);
        web.EMailSubject = subject;
        QVERIFY(web.SendEMail());
        QTRY_COMPARE(browser->Starts().size(), 1);
        QCOMPARE(browser->Starts().first(), BrowserStartedOn("mailto:" + address + "?subject=" + subject));
        QVERIFY(!QFile::exists(mark));
    }

    // Which handler the desktop's defaults lead to. Each column names what is
    // registered for its type: a browser, an editor, an editor that runs in a
    // terminal (as vim does), or nothing; "started" is the one expected to
    // start, empty for none.
    void startsTheBrowserNeverATerminal_data()
    {
        QTest::addColumn<QString>("https");
        QTest::addColumn<QString>("http");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("started");
        QTest::newRow("browser for https, editor for HTML") << "browser" << "" << "editor" << "browser";
        QTest::newRow("browser for http, editor for HTML") << "" << "browser" << "editor" << "browser";
        QTest::newRow("https before http") << "browser" << "editor" << "" << "browser";
        QTest::newRow("only an editor for HTML") << "" << "" << "editor" << "editor";
        QTest::newRow("terminal editor for HTML only") << "" << "" << "vim" << "";
        QTest::newRow("terminal handler for https, browser for HTML") << "vim" << "vim" << "browser" << "browser";
        QTest::newRow("nothing registered") << "" << "" << "" << "";
    }
    void startsTheBrowserNeverATerminal()
    {
        if (!InChild()) {
            // The child is asked for this function and the current row only, written as
            // function:tag; a result of 0 counts as a pass.
            QCOMPARE(RunInChild(QStringLiteral("startsTheBrowserNeverATerminal:") + QTest::currentDataTag()), 0);
            return;
        }
        QFETCH(QString, https);
        QFETCH(QString, http);
        QFETCH(QString, html);
        QFETCH(QString, started);
        // try_emplace builds each FakeBrowser inside its map node, with no copy or move. The last
        // argument is true for the handler that runs in a terminal.
        std::map<QString, FakeBrowser> handlers;
        handlers.try_emplace(QStringLiteral("browser"), QStringLiteral("browser"), false);
        handlers.try_emplace(QStringLiteral("editor"), QStringLiteral("editor"), false);
        handlers.try_emplace(QStringLiteral("vim"), QStringLiteral("vim"), true);
        // Grouped by handler, since one Register call takes the whole list: with vim for both
        // https and http, vim is registered once with two types.
        std::map<QString, QStringList> types;
        // The order must match that of FakeBrowser::BrowserTypes(), which is indexed with the same
        // i below.
        const QStringList names{https, http, html};
        for (int i = 0; i < names.size(); ++i)
            if (!names[i].isEmpty())
                types[names[i]] << FakeBrowser::BrowserTypes()[i];
        for (const auto& [name, registered] : types)
            QVERIFY(handlers.at(name).Register(registered));

        // The result has to be false exactly in the rows where nothing is expected to start.
        QCOMPARE(MailTo(kAddress).SendEMail(), !started.isEmpty());
        if (!started.isEmpty()) {
            QTRY_COMPARE(handlers.at(started).Starts().size(), 1);
            QCOMPARE(handlers.at(started).Starts().first(), BrowserStartedOn("mailto:" + kAddress + "?subject=Kadrix"));
        } else {
            // A start would have left its record by now.
            QTest::qWait(1000);
        }
        // Covers handlers without a registration in this row too.
        for (const auto& [name, handler] : handlers)
            if (name != started)
                QVERIFY2(handler.Starts().isEmpty(), qPrintable(name + " was started"));
    }

    // A percent sign of the browser's own arguments is "%%" in its desktop
    // entry, and reaches it as one.
    void passesThePercentSignsOfTheRegisteredCommand()
    {
        if (!InChild()) {
            QCOMPARE(RunInChild(QStringLiteral("passesThePercentSignsOfTheRegisteredCommand")), 0);
            return;
        }
        const FakeBrowser zoomed(QStringLiteral("zoomed"));
        const QStringList types = FakeBrowser::BrowserTypes();
        // Written directly instead of through Register, so that the command can carry its own %%.
        // The default then names the entry with its .desktop suffix.
        QVERIFY(FakeBrowser::WriteDesktopEntry(QStringLiteral("zoomed"), zoomed.Program() + " --zoom=100%% %u", types));
        QVERIFY(FakeBrowser::WriteDefault(QStringLiteral("zoomed.desktop"), types));
        QVERIFY(MailTo(kAddress).SendEMail());
        QTRY_COMPARE(zoomed.Starts().size(), 1);
        // This command has none of the usual fixed arguments, so BrowserStartedOn does not fit
        // here.
        QCOMPARE(zoomed.Starts().first(), (QStringList{"--zoom=100%", "mailto:" + kAddress + "?subject=Kadrix"}));
    }

    // The browser was removed but its registration stayed behind.
    void startsNothingWhenTheBrowserIsGone()
    {
        if (!InChild()) {
            QCOMPARE(RunInChild(QStringLiteral("startsNothingWhenTheBrowserIsGone")), 0);
            return;
        }
        const QStringList types = FakeBrowser::BrowserTypes();
        // Entry and default are both in place, but gone.sh is not created, so SendEMail has to
        // come back false because of the program alone.
        QVERIFY(FakeBrowser::WriteDesktopEntry(QStringLiteral("fakebrowser"),
                                               dir.filePath(QStringLiteral("gone.sh")) + " %u", types));
        QVERIFY(FakeBrowser::WriteDefault(QStringLiteral("fakebrowser.desktop"), types));
        QVERIFY(!MailTo(kAddress).SendEMail());
    }
};

KADRIX_UI_TEST_MAIN(GoToWebTest)
#include "GoToWebTest.moc"
