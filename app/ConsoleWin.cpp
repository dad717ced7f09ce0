#include "Console.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace kadrix {
namespace {

std::wstring Wide(std::string_view utf8)
{
    const int size = static_cast<int>(utf8.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    if (length > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

// A console takes text in UTF-16, whatever its code page; false for a handle
// that is no console.
bool WriteToConsole(HANDLE handle, const std::wstring& text)
{
    DWORD mode = 0;
    DWORD written = 0;
    return ::GetConsoleMode(handle, &mode) &&
           ::WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

// A file or a pipe takes the UTF-8 bytes, with Windows' line ends.
bool WriteBytes(HANDLE handle, std::string_view utf8)
{
    std::string bytes;
    for (const char c : utf8) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    DWORD written = 0;
    return ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

} // namespace

void TellUser(Answer answer, std::string_view utf8)
{
    const std::wstring text = Wide(utf8);
    // Given by whoever started the program: redirected to a file or a pipe,
    // or a console it shares.
    const HANDLE given = ::GetStdHandle(answer == Answer::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (given && given != INVALID_HANDLE_VALUE &&
        (WriteToConsole(given, text) || (::GetFileType(given) != FILE_TYPE_UNKNOWN && WriteBytes(given, utf8))))
        return;
    // Started from cmd or PowerShell, which give a program of the graphical
    // subsystem no handles: their console. Already attached to one, the call
    // fails with ERROR_ACCESS_DENIED, and that console is the one.
    if (::AttachConsole(ATTACH_PARENT_PROCESS) || ::GetLastError() == ERROR_ACCESS_DENIED) {
        const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE) {
            const bool written = WriteToConsole(console, text);
            ::CloseHandle(console);
            if (written)
                return;
        }
    }
    // Started from Explorer or a shortcut: nobody reads a console.
    std::wstring shown = text;
    while (!shown.empty() && (shown.back() == L'\n' || shown.back() == L'\r'))
        shown.pop_back();
    ::MessageBoxW(nullptr, shown.c_str(), L"Kadrix",
                  MB_OK | MB_SETFOREGROUND | (answer == Answer::Error ? MB_ICONERROR : MB_ICONINFORMATION));
}

} // namespace kadrix
