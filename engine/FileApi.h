#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kadrix {

// The few file calls the line source needs. Production code always uses
// SystemFileApi(); tests hand InFile a fake to reach read errors, refused
// seeks and internal failures that a real disk will not produce on demand.
class FileApi {
public:
    // Wide enough for a file descriptor and for a Windows HANDLE.
    using Handle = std::intptr_t;
    static constexpr Handle kNoHandle = -1;

    virtual ~FileApi() = default;

    // Opens an existing regular file for reading only; kNoHandle when that is
    // not possible. Must never block, whatever kind of object the path names.
    // The path is the file system's bytes on POSIX systems and UTF-8 on
    // Windows, whose names are UTF-16.
    virtual Handle Open(const std::string& path) = 0;
    // Bytes read (0 at the end of the file), or -1 on an error.
    virtual long Read(Handle handle, unsigned char* buffer, std::size_t size) = 0;
    // Moves to the first byte; false when the system refuses.
    virtual bool SeekToStart(Handle handle) = 0;
    // The file's size in bytes now, -1 when the system does not tell.
    virtual std::int64_t Size(Handle handle)
    {
        (void)handle;
        return -1;
    }
    // False when the system refuses; the handle is given up either way.
    virtual bool Close(Handle handle) = 0;
};

FileApi& SystemFileApi();

} // namespace kadrix
