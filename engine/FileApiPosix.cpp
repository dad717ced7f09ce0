// The line source's file calls on POSIX systems.
#include "FileApi.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kadrix {
namespace {

int Fd(FileApi::Handle handle) { return static_cast<int>(handle); }

class FileApiPosix final : public FileApi {
public:
    Handle Open(const std::string& path) override
    {
        if (path.empty())
            return kNoHandle;
        // O_NONBLOCK keeps open() itself from waiting on a FIFO without a
        // writer or on a device; anything but a regular file is then refused.
        int fd;
        do {
            fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return kNoHandle;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return kNoHandle;
        }
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0)
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        return Handle{fd};
    }

    long Read(Handle handle, unsigned char* buffer, std::size_t size) override
    {
        ssize_t n;
        do {
            n = ::read(Fd(handle), buffer, size);
        } while (n < 0 && errno == EINTR);
        return n < 0 ? -1 : static_cast<long>(n);
    }

    bool SeekToStart(Handle handle) override
    {
        return ::lseek(Fd(handle), 0, SEEK_SET) == 0;
    }

    bool Close(Handle handle) override
    {
        // After EINTR the descriptor is already released on Linux, so a retry
        // could close somebody else's file.
        return ::close(Fd(handle)) == 0 || errno == EINTR;
    }
};

} // namespace

FileApi& SystemFileApi()
{
    static FileApiPosix api;
    return api;
}

} // namespace kadrix
