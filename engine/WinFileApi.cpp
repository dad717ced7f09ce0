// The only place where the engine talks to Windows about files.
#include "FileApi.h"

#include <windows.h>

namespace kadrix {
namespace {

HANDLE Win(FileApi::Handle handle) { return reinterpret_cast<HANDLE>(handle); }

class WinFileApi final : public FileApi {
public:
    Handle Open(const std::string& path) override
    {
        if (path.empty())
            return kNoHandle;
        // Other programs may go on reading and writing the file. Without
        // FILE_FLAG_BACKUP_SEMANTICS a directory does not open at all.
        const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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
    static WinFileApi api;
    return api;
}

} // namespace kadrix
