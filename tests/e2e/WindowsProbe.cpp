// What a Windows user meets of a program, for the Windows end-to-end tests
// under Wine; every answer on standard output in UTF-8.
//
// usage:
//   WindowsProbe.exe setting PROGRAM NAME
//       the value of the setting NAME (longPathAware, ...) in the application
//       manifest of PROGRAM, as Windows reads it when the program starts
//   WindowsProbe.exe console PROGRAM [ARGUMENT...]
//       starts PROGRAM from a console of its own, as cmd starts a program of
//       the graphical subsystem (with no standard handles), and writes
//       "status N" and then what the console shows
//   WindowsProbe.exe explorer PROGRAM [ARGUMENT...]
//       starts PROGRAM with no console and no standard handles, as Explorer
//       does; writes the texts of the first window it shows ("window: TITLE",
//       then "CLASS: TEXT" for each control), presses its OK and writes
//       "status N"
//   WindowsProbe.exe texts TITLE
//       the texts of every visible window whose title starts with TITLE
//   WindowsProbe.exe click TITLE BUTTON
//       presses the button named BUTTON (as it reads, "&" included) in a
//       visible window whose title starts with TITLE
// The exit status is 0 when it did what was asked.
#include <windows.h>

#include <string>
#include <vector>

namespace {

HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);

void Say(const std::wstring& text)
{
    const std::wstring line = text + L"\n";
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, line.data(), int(line.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(std::size_t(size > 0 ? size : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, line.data(), int(line.size()), bytes.data(), size, nullptr, nullptr);
    DWORD written = 0;
    ::WriteFile(out, bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

// The command line of PROGRAM ARGUMENT..., quoted as the C runtime reads it
// back (no argument here holds a quote).
std::wstring CommandLine(int argc, wchar_t** argv)
{
    std::wstring line;
    for (int i = 0; i < argc; ++i) {
        std::wstring argument = argv[i];
        line += (i ? L" \"" : L"\"") + argument;
        // A backslash before the closing quote would escape it.
        for (auto c = argument.rbegin(); c != argument.rend() && *c == L'\\'; ++c)
            line += L'\\';
        line += L'"';
    }
    return line;
}

// Started with no standard handles and none inherited, as cmd and Explorer
// start a program of the graphical subsystem.
bool Start(int argc, wchar_t** argv, DWORD flags, PROCESS_INFORMATION* process)
{
    std::wstring line = CommandLine(argc, argv);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    return ::CreateProcessW(argv[0], line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup,
                            process);
}

DWORD Finish(const PROCESS_INFORMATION& process)
{
    DWORD status = 259;
    if (::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return status;
}

std::wstring TextOf(HWND window)
{
    DWORD_PTR length = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
        return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR got = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                               SMTO_ABORTIFHUNG, 5000, &got))
        return {};
    text.resize(got);
    return text;
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[256] = {};
    ::GetClassNameW(window, name, 256);
    return name;
}

std::vector<HWND> Children(HWND window)
{
    std::vector<HWND> children;
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    return children;
}

void SayTexts(HWND window)
{
    Say(L"window: " + TextOf(window));
    for (HWND child : Children(window))
        if (::IsWindowVisible(child))
            Say(ClassOf(child) + L": " + TextOf(child));
}

// Visible top-level windows, of one process or with a title that starts so.
std::vector<HWND> Windows(DWORD processId, const std::wstring& titleStart)
{
    struct Search {
        DWORD processId;
        std::wstring titleStart;
        std::vector<HWND> found;
    } search{processId, titleStart, {}};
    ::EnumWindows(
        [](HWND window, LPARAM data) {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            if (::IsWindowVisible(window) && (!s->processId || owner == s->processId) &&
                TextOf(window).compare(0, s->titleStart.size(), s->titleStart) == 0)
                s->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int Setting(const wchar_t* program, const wchar_t* name)
{
    ACTCTXW context{};
    context.cbSize = sizeof context;
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.lpSource = program;
    context.lpResourceName = MAKEINTRESOURCEW(1); // the manifest a program starts with
    const HANDLE handle = ::CreateActCtxW(&context);
    if (handle == INVALID_HANDLE_VALUE) {
        Say(L"no manifest that Windows reads");
        return 1;
    }
    wchar_t value[256] = {};
    SIZE_T written = 0;
    const bool found = ::QueryActCtxSettingsW(0, handle, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings",
                                              name, value, 256, &written);
    ::ReleaseActCtx(handle);
    Say(found ? value : L"<none>");
    return found ? 0 : 1;
}

int InConsole(int argc, wchar_t** argv)
{
    ::FreeConsole();
    if (!::AllocConsole()) {
        Say(L"no console");
        return 1;
    }
    const HANDLE screen = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    // Wide enough that only the program's own line ends start a line.
    ::SetConsoleScreenBufferSize(screen, COORD{1024, 300});
    PROCESS_INFORMATION process{};
    if (!Start(argc, argv, 0, &process)) {
        Say(L"cannot start it");
        return 1;
    }
    Say(L"status " + std::to_wstring(Finish(process)));
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(screen, &info))
        return 1;
    std::vector<std::wstring> lines;
    for (SHORT y = 0; y < info.dwSize.Y && y <= info.dwCursorPosition.Y; ++y) {
        std::wstring line(std::size_t(info.dwSize.X), L' ');
        DWORD read = 0;
        ::ReadConsoleOutputCharacterW(screen, line.data(), DWORD(line.size()), COORD{0, y}, &read);
        line.resize(read);
        while (!line.empty() && line.back() == L' ')
            line.pop_back();
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    for (const std::wstring& line : lines)
        Say(line);
    return 0;
}

int FromExplorer(int argc, wchar_t** argv)
{
    ::FreeConsole();
    PROCESS_INFORMATION process{};
    if (!Start(argc, argv, DETACHED_PROCESS, &process)) {
        Say(L"cannot start it");
        return 1;
    }
    for (int waited = 0; waited < 600; ++waited) {
        const std::vector<HWND> shown = Windows(process.dwProcessId, L"");
        if (!shown.empty()) {
            // A moment for the window to be filled.
            ::Sleep(500);
            SayTexts(shown.front());
            ::PostMessageW(shown.front(), WM_COMMAND, IDOK, 0);
            break;
        }
        if (::WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0) {
            Say(L"no window");
            break;
        }
    }
    Say(L"status " + std::to_wstring(Finish(process)));
    return 0;
}

int Texts(const wchar_t* titleStart)
{
    const std::vector<HWND> shown = Windows(0, titleStart);
    for (HWND window : shown)
        SayTexts(window);
    return shown.empty() ? 1 : 0;
}

int Click(const wchar_t* titleStart, const std::wstring& button)
{
    for (HWND window : Windows(0, titleStart)) {
        for (HWND child : Children(window)) {
            if (::IsWindowVisible(child) && ::IsWindowEnabled(child) && ClassOf(child) == L"Button" &&
                TextOf(child) == button) {
                ::PostMessageW(child, BM_CLICK, 0, 0);
                return 0;
            }
        }
    }
    return 1;
}

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"setting" && argc == 4)
        return Setting(argv[2], argv[3]);
    if (mode == L"console" && argc >= 3)
        return InConsole(argc - 2, argv + 2);
    if (mode == L"explorer" && argc >= 3)
        return FromExplorer(argc - 2, argv + 2);
    if (mode == L"texts" && argc == 3)
        return Texts(argv[2]);
    if (mode == L"click" && argc == 4)
        return Click(argv[2], argv[3]);
    Say(L"usage: WindowsProbe.exe setting|console|explorer|texts|click ...");
    return 2;
}
