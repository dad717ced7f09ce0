/*
 * Checks the way of a request to the default browser on Windows: splitting the registered command,
 * quoting arguments into one command line, and real starts of a copied FakeBrowser.exe. The first
 * two groups call LaunchArguments and CommandLine without starting anything. For the real starts
 * the fixture makes the copy the handler of .html, and the tests compare the record files that it
 * writes. The registration lives in the registry outside the test's own folder, so two runs at
 * once would overwrite each other's.
 */
#include "WebLink.h"
#include "TempDir.h"
#include "Utf8.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <windows.h>
#include <shellapi.h>

using namespace kadrix;
using kadrix::test::Utf8;
using kadrix::test::Wide;

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::wstring>;

const std::wstring kRequest = L"mailto:a@b?subject=Kadrix";

// Readable failure messages: GoogleTest prints wide strings as escapes only.
std::vector<std::string> Printable(const Args& args)
{
    std::vector<std::string> out;
    for (const auto& a : args)
        out.push_back(Utf8(a));
    return out;
}

struct SplitCase {
    // Becomes part of the test's name, so it must be unique in the list and consist of letters and
    // digits.
    const char* name;
    std::wstring command;
    Args expected; // before the request; empty: nothing starts
};

// GoogleTest finds this through the namespace of SplitCase, so it has to stay beside the type;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class LaunchArgumentsOf : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LaunchArgumentsOf, SplitsTheCommandAsWindowsDoes)
{
    Args expected = GetParam().expected;
    // The request follows the expected arguments, except where the list is empty: there it must
    // not end up as the program to start.
    if (!expected.empty())
        expected.push_back(kRequest);
    EXPECT_EQ(Printable(LaunchArguments(GetParam().command, kRequest)), Printable(expected));
}

// Placeholders are dropped, quoted or not, and the request is put at the end: EveryPlaceholder
// comes out as web.exe, -p, request.
INSTANTIATE_TEST_SUITE_P(
    , LaunchArgumentsOf,
    ::testing::Values(
        SplitCase{"ProgramOnly", L"iexplore.exe", {L"iexplore.exe"}},
        SplitCase{"QuotedProgramAndPlaceholder", L"\"C:\\Program Files\\Web\\web.exe\" -osint -url \"%1\"",
                  {L"C:\\Program Files\\Web\\web.exe", L"-osint", L"-url"}},
        SplitCase{"EveryPlaceholder", L"web.exe %1 %L %* \"%u\" -p", {L"web.exe", L"-p"}},
        SplitCase{"FixedArgumentWithBlanks", L"web.exe --profile \"two words\" %1", {L"web.exe", L"--profile", L"two words"}},
        // A quote escaped by a backslash stays in the argument; quotes are dropped.
        SplitCase{"EscapedQuoteDropped", L"web.exe a\\\"b \"c\\\"d\"", {L"web.exe", L"ab", L"cd"}},
        SplitCase{"BackslashesKept", L"\"C:\\web\\web.exe\" C:\\dir\\ \\\\server\\share", {L"C:\\web\\web.exe", L"C:\\dir\\", L"\\\\server\\share"}},
        SplitCase{"UnbalancedQuoteRunsToTheEnd", L"web.exe \"--open now", {L"web.exe", L"--open now"}},
        SplitCase{"Empty", L"", {}},
        SplitCase{"OnlyBlanks", L"  \t ", {}},
        SplitCase{"PlaceholdersOnly", L"%1 %*", {}},
        SplitCase{"EmptyProgram", L"\"\" -x", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A round trip: CommandLine joins the list, and CommandLineToArgvW, the splitter of Windows
// itself, has to give the same list back.
TEST(CommandLine, HandsEveryArgumentOverAsItStands)
{
    // The first element is an ordinary path because Windows splits the program name by simpler
    // rules, in which a backslash escapes nothing. Among the rest, the empty argument survives
    // only as a pair of quotes, and "trailing blank\" needs quotes for its blank and then a
    // doubled backslash, or the closing quote would be escaped.
    const Args arguments{L"C:\\Program Files\\Web\\web.exe",
                         L"plain",
                         L"two words",
                         L"",
                         L"quote\"inside",
                         L"\"",
                         L"trailing\\",
                         L"trailing blank\\",
                         L"backslash\\\"quote",
                         L"\\\\server\\share\\",
                         L"tab\tand\nnewline",
                         L"a&b|c<d>e^f%PATH%!g!",
                         L"mailto:\"a b\"@c?subject=\\\\"};
    int count = 0;
    LPWSTR* split = ::CommandLineToArgvW(CommandLine(arguments).c_str(), &count);
    ASSERT_NE(split, nullptr);
    // Copies the strings, which lie in the same block as the array and are gone after LocalFree.
    const Args back(split, split + count);
    ::LocalFree(split);
    EXPECT_EQ(Printable(back), Printable(arguments)) << Utf8(CommandLine(arguments));
}

// A fake browser registered for HTML documents. The registration goes
// straight into HKEY_CLASSES_ROOT, which Wine keeps for the whole machine
// (a Windows user's own classes would not need it), and is undone after.
class OpenInDefaultBrowserTest : public ::testing::Test {
protected:
    static constexpr const wchar_t* kHtml = L".html";
    static constexpr const wchar_t* kProgId = L"Kadrix.FakeBrowser";

    // Reads the present default of .html before a test can replace it through Register.
    void SetUp() override
    {
        wchar_t self[MAX_PATH];
        // The call fills self and returns its length. Both arguments are evaluated before the
        // string reads any character, so their order does not matter.
        const fs::path tests(std::wstring(self, ::GetModuleFileNameW(nullptr, self, MAX_PATH)));
        fs::create_directories(BrowserFolder());
        // FakeBrowser.exe has to lie beside the test program; otherwise copy_file throws and the
        // test fails here. The blank in the target folder makes the quotes around the program
        // matter.
        fs::copy_file(tests.parent_path() / "FakeBrowser.exe", Program());
        wchar_t before[256] = {};
        // In bytes, as the registry counts, not in characters.
        DWORD size = sizeof before;
        if (::RegGetValueW(HKEY_CLASSES_ROOT, kHtml, nullptr, RRF_RT_REG_SZ, nullptr, before, &size) == ERROR_SUCCESS)
            htmlBefore_ = before;
    }
    void TearDown() override
    {
        ::RegDeleteTreeW(HKEY_CLASSES_ROOT, kProgId);
        if (htmlBefore_)
            SetDefault(kHtml, *htmlBefore_);
    }

    fs::path BrowserFolder() const { return dir.Path() / "my browser"; }
    fs::path Program() const { return BrowserFolder() / "FakeBrowser.exe"; }

    // The null value name stands for the key's default value, and a missing key is created. The
    // size is in bytes and includes the closing null: five characters take (5 + 1) * 2 = 12.
    static bool SetDefault(const std::wstring& key, const std::wstring& value)
    {
        return ::RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, value.c_str(),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    // The class of HTML documents, with command as its open command.
    static bool Register(const std::wstring* command)
    {
        ::RegDeleteTreeW(HKEY_CLASSES_ROOT, kProgId);
        // The class has been deleted first, so that with a null command no open command of an
        // earlier registration is left.
        return SetDefault(kHtml, kProgId) && SetDefault(kProgId, L"Fake browser document") &&
               (!command || SetDefault(std::wstring(kProgId) + L"\\shell\\open\\command", *command));
    }
    // The two fixed arguments must agree with those in StartedOn.
    bool RegisterFakeBrowser() const
    {
        const std::wstring command = L"\"" + Program().wstring() + L"\" --new-window \"two words\" \"%1\"";
        return Register(&command);
    }

    // Every start so far: the window state asked for, then the arguments.
    std::vector<Args> Starts() const
    {
        std::vector<Args> starts;
        std::error_code ec;
        // Before the first start there is no such folder; with ec that gives an empty range
        // instead of an exception.
        for (const auto& entry : fs::directory_iterator(BrowserFolder() / "records", ec)) {
            // The browser writes to a .tmp file and renames it when done, so a record still being
            // written is passed over.
            if (entry.path().extension() != ".args")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            Args record;
            for (std::string line; std::getline(in, line);)
                record.push_back(Wide(line));
            starts.push_back(record);
        }
        return starts;
    }
    // Gives up after 20 seconds and returns what there is, so callers check the size themselves. A
    // count of 0 skips the polling and leaves only the final 200 ms.
    std::vector<Args> WaitForStarts(std::size_t count) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Starts().size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Whatever else was to start has had time to show up too.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return Starts();
    }
    static Args StartedOn(const std::wstring& state, const std::wstring& request)
    {
        return {state, L"--new-window", L"two words", request};
    }

    TempDir dir;
    // Empty when SetUp read no default for .html; TearDown then writes none back.
    std::optional<std::wstring> htmlBefore_;
};

TEST_F(OpenInDefaultBrowserTest, StartsTheRegisteredBrowserInTheAskedState)
{
    ASSERT_TRUE(RegisterFakeBrowser());
    EXPECT_EQ(Utf8(DefaultBrowserCommand()),
              Utf8(L"\"" + Program().wstring() + L"\" --new-window \"two words\" \"%1\""));

    ASSERT_TRUE(OpenInDefaultBrowser(L"mailto:someone@orvanta.example?subject=Kadrix", BrowserWindow::Maximized));
    const auto first = WaitForStarts(1);
    ASSERT_EQ(first.size(), 1u);
    // SW_SHOWMAXIMIZED
    EXPECT_EQ(Printable(first[0]), Printable(StartedOn(L"3", L"mailto:someone@orvanta.example?subject=Kadrix")));

    ASSERT_TRUE(OpenInDefaultBrowser(L"mailto:x@y?subject=Kadrix", BrowserWindow::Normal));
    // The first record is still there, so two are awaited. A directory listing has no fixed order,
    // hence the search for the second start instead of an index.
    const auto both = WaitForStarts(2);
    ASSERT_EQ(both.size(), 2u);
    const bool normalFound = std::any_of(both.begin(), both.end(), [](const Args& start) {
        return start == StartedOn(L"1", L"mailto:x@y?subject=Kadrix"); // SW_SHOWNORMAL
    });
    EXPECT_TRUE(normalFound);
}

struct RequestCase {
    const char* name;
    std::wstring request; // MARK: a file that exists only if something else ran
};

void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

// Inherits the fixture, so every request gets a fresh folder, browser copy and registration.
class OpenInDefaultBrowserRequest : public OpenInDefaultBrowserTest,
                                    public ::testing::WithParamInterface<RequestCase> {};

TEST_P(OpenInDefaultBrowserRequest, HandsTheRequestOverAsOneArgumentAndStartsNothingElse)
{
    ASSERT_TRUE(RegisterFakeBrowser());
    const std::wstring mark = (dir.Path() / "ran").wstring();
    std::wstring request = GetParam().request;
    // Searches from the beginning after each replacement, so the path put in must not contain MARK
    // itself.
    for (std::size_t at; (at = request.find(L"MARK")) != std::wstring::npos;)
        request.replace(at, 4, mark);

    ASSERT_TRUE(OpenInDefaultBrowser(request, BrowserWindow::Maximized));
    const auto starts = WaitForStarts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(Printable(starts[0]), Printable(StartedOn(L"3", request)));
    EXPECT_FALSE(fs::exists(mark));
}

// The requests hold characters that cmd, the splitter or the placeholder handling would act on. A
// %1 is dropped from the registered command but has to survive in the request.
INSTANTIATE_TEST_SUITE_P(
    , OpenInDefaultBrowserRequest,
    ::testing::Values(
        RequestCase{"CommandSeparators", L"mailto:a&cmd /c echo x>MARK&@b?subject=Kadrix"},
        RequestCase{"PipeAndRedirection", L"mailto:a|cmd /c type nul >MARK|@b?subject=<Kadrix>"},
        RequestCase{"QuotesAndBlanks", L"mailto:\"a b\" & cmd /c echo > \"MARK\" & \"@c?subject=two words"},
        RequestCase{"BackslashesBeforeQuotes", L"mailto:a\\\"&cmd /c echo>MARK&\\\"@b?subject=x\\"},
        RequestCase{"VariablesAndCarets", L"mailto:%COMSPEC%^ /c^ echo>MARK@b?subject=%1 !PATH!"},
        RequestCase{"Cyrillic", L"mailto:\u0430\u0434\u0440\u0435\u0441@b?subject=\u041a\u0430\u0434\u0440\u0438\u043a\u0441"},
        RequestCase{"EmptyAddressAndSubject", L"mailto:?subject="}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenInDefaultBrowserTest, StartsNothingWithoutABrowser)
{
    struct Case {
        const char* name;
        std::wstring command; // empty: HTML documents have no open command
    };
    // The class has no open command, the command names a file that is not created, or no program
    // is left once the placeholder is dropped.
    const Case cases[] = {
        {"no open command", L""},
        {"program gone", L"\"" + (BrowserFolder() / "gone.exe").wstring() + L"\" \"%1\""},
        {"placeholders only", L"\"%1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Null leaves the open command out, whereas an empty string would register an empty one.
        ASSERT_TRUE(Register(c.command.empty() ? nullptr : &c.command));
        EXPECT_FALSE(OpenInDefaultBrowser(kRequest, BrowserWindow::Maximized));
    }
    // One look covers all the cases, as nothing clears the records between them.
    EXPECT_TRUE(WaitForStarts(0).empty());
}

} // namespace
