// The line source's file calls on Windows.
#include "FileApi.h"

#include <string>
#include <windows.h>

namespace kadrix {
namespace {

HANDLE Win(FileApi::Handle handle) { return reinterpret_cast<HANDLE>(handle); }

// Windows names files in UTF-16; the engine has them in UTF-8. The ANSI calls
// would go through the ANSI code page, which lacks most of the world's
// letters (an English Windows has no Cyrillic), so the wide ones are used.
// Empty for bytes that are no UTF-8: they name no file.
std::wstring Wide(const std::string& utf8)
{
    const int size = static_cast<int>(utf8.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), length);
    return wide;
}

class FileApiWin final : public FileApi {
public:
    Handle Open(const std::string& path) override
    {
        const std::wstring name = Wide(path);
        if (name.empty())
            return kNoHandle;
        // Other programs may go on reading and writing the file. Without
        // FILE_FLAG_BACKUP_SEMANTICS a directory does not open at all.
        const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return kNoHandle;
        // A console, a pipe or another device would keep ReadFile waiting.
        if (::GetFileType(file) != FILE_TYPE_DISK) {
            ::CloseHandle(file);
            return kNoHandle;
        }
        return reinterpret_cast<Handle>(file);
    }

    long Read(Handle handle, unsigned char* buffer, std::size_t size) override
    {
        DWORD got = 0;
        if (!::ReadFile(Win(handle), buffer, static_cast<DWORD>(size), &got, nullptr))
            return -1;
        return static_cast<long>(got);
    }

    bool SeekToStart(Handle handle) override
    {
        // The answer is the new position, which must be the first byte.
        return ::SetFilePointer(Win(handle), 0, nullptr, FILE_BEGIN) == 0;
    }

    bool Close(Handle handle) override { return ::CloseHandle(Win(handle)) != 0; }
};

} // namespace

FileApi& SystemFileApi()
{
    static FileApiWin api;
    return api;
}

} // namespace kadrix
