#include "WebLink.h"

#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <cwchar>

namespace kadrix {
namespace {

// A program's path holds no quote, and the first word of a command line is
// read without backslash escapes: quotes around it are all it needs.
std::wstring QuoteProgram(const std::wstring& program)
{
    return L"\"" + program + L"\"";
}

std::wstring QuoteArgument(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    for (auto it = argument.begin();; ++it) {
        std::size_t backslashes = 0;
        while (it != argument.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == argument.end()) {
            // Before the closing quote every backslash is doubled.
            quoted.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
            quoted.push_back(L'"');
        } else {
            quoted.append(backslashes, L'\\');
            quoted.push_back(*it);
        }
    }
    quoted.push_back(L'"');
    return quoted;
}

} // namespace

std::wstring DefaultBrowserCommand()
{
    DWORD size = 0;
    if (::AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_COMMAND, L".html", L"open", nullptr, &size) != S_FALSE ||
        size == 0)
        return {};
    std::wstring command(size, L'\0');
    if (FAILED(::AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_COMMAND, L".html", L"open", command.data(), &size)))
        return {};
    command.resize(std::wcslen(command.c_str()));
    return command;
}

std::vector<std::wstring> LaunchArguments(const std::wstring& command, const std::wstring& request)
{
    // For an empty command the system would hand back this program's own name.
    if (command.find_first_not_of(L" \t") == std::wstring::npos)
        return {};
    int count = 0;
    LPWSTR* split = ::CommandLineToArgvW(command.c_str(), &count);
    if (!split)
        return {};
    std::vector<std::wstring> arguments;
    for (int i = 0; i < count; ++i) {
        std::wstring argument = split[i];
        std::erase(argument, L'"');
        if (!argument.starts_with(L'%'))
            arguments.push_back(std::move(argument));
    }
    ::LocalFree(split);
    if (arguments.empty() || arguments.front().empty())
        return {};
    arguments.push_back(request);
    return arguments;
}

std::wstring CommandLine(const std::vector<std::wstring>& arguments)
{
    std::wstring line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            line.push_back(L' ');
        line += i == 0 ? QuoteProgram(arguments[i]) : QuoteArgument(arguments[i]);
    }
    return line;
}

bool OpenInDefaultBrowser(const std::wstring& request, BrowserWindow window)
{
    const std::vector<std::wstring> arguments = LaunchArguments(DefaultBrowserCommand(), request);
    if (arguments.empty())
        return false;
    std::wstring line = CommandLine(arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = window == BrowserWindow::Maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

} // namespace kadrix
