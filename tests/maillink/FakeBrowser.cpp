// Stands in for the user's web browser: each start leaves one record in the
// folder "records" beside the program: the window state it was asked for on
// the first line, then its arguments as the C runtime splits them, one a line,
// in UTF-8.
#include "Utf8.h"

#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv)
{
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self, length);
    folder = folder.substr(0, folder.find_last_of(L'\\')) + L"\\records\\";
    ::CreateDirectoryW(folder.c_str(), nullptr);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    ::GetStartupInfoW(&startup);
    std::string record = (startup.dwFlags & STARTF_USESHOWWINDOW) ? std::to_string(startup.wShowWindow) : "default";
    record += '\n';
    for (int i = 1; i < argc; ++i)
        record += kadrix::test::Utf8(argv[i]) + '\n';

    // Readers see whole records only.
    const std::wstring name = folder + std::to_wstring(::GetCurrentProcessId());
    const HANDLE file = ::CreateFileW((name + L".tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    ::WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    ::CloseHandle(file);
    return ::MoveFileW((name + L".tmp").c_str(), (name + L".args").c_str()) ? 0 : 1;
}
