/*
 * Opens and writes the log through a descriptor that does not block. The constructor opens it at
 * once, save for a pipe without a reader, which Open() tries again. Write() returns Full with the
 * count taken where it would have to wait, and WaitForRoom() does the waiting. For a regular file
 * the end of the last whole text is kept, and a failed write is cut back to it.
 */
#include "FrameLogFile.h"

#include "Error.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kadrix {

struct FrameLogFile::System {
    QByteArray path;
    int fd = -1;
    bool regular = false;
    off_t end = 0; // of what was written whole
};

namespace {

// Never blocking: a pipe's reader that stops reading must not hold the
// writer for ever, nor one that is not there yet the start.
constexpr int kFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

[[noreturn]] void Refuse(const QString& path, int error)
{
    throw Error("Cannot write the frame log " + path.toStdString() + ": " + std::strerror(error));
}

} // namespace

FrameLogFile::FrameLogFile(const QString& path) : system_(std::make_unique<System>())
{
    System& s = *system_;
    s.path = QFile::encodeName(path);
    struct stat status = {};
    // Opened this way, a pipe that nobody reads gives ENXIO; fd then stays -1, which tells Open()
    // to try again.
    if (stat(s.path.constData(), &status) == 0 && S_ISFIFO(status.st_mode)) {
        s.fd = open(s.path.constData(), kFlags);
        // No reader yet: one may come.
        if (s.fd < 0 && errno != ENXIO)
            Refuse(path, errno);
        return;
    }
    s.fd = open(s.path.constData(), kFlags | O_CREAT | O_TRUNC, 0666);
    if (s.fd < 0)
        Refuse(path, errno);
    // Pipes and devices cannot be cut back, so end is kept for regular files alone.
    s.regular = fstat(s.fd, &status) == 0 && S_ISREG(status.st_mode);
}

FrameLogFile::~FrameLogFile()
{
    if (system_->fd >= 0)
        close(system_->fd);
}

bool FrameLogFile::Open()
{
    System& s = *system_;
    if (s.fd < 0)
        s.fd = open(s.path.constData(), kFlags);
    return s.fd >= 0;
}

FrameLogFile::Result FrameLogFile::Write(const QByteArray& text)
{
    System& s = *system_;
    Result result;
    while (result.written < std::size_t(text.size())) {
        const ssize_t n = write(s.fd, text.constData() + result.written, std::size_t(text.size()) - result.written);
        if (n > 0) {
            result.written += std::size_t(n);
            continue;
        }
        // A write of nothing sets no errno; taken for EIO, it ends the loop.
        const int error = n < 0 ? errno : EIO;
        if (error == EINTR)
            continue;
        if (error == EAGAIN || error == EWOULDBLOCK) {
            result.outcome = Outcome::Full;
            return result;
        }
        // EPIPE comes back only where SIGPIPE is ignored or blocked; by default the signal ends
        // the program.
        result.outcome = error == EPIPE ? Outcome::Gone : Outcome::Failed;
        result.error = std::strerror(error);
        // Half a row would end the file; the next write starts where it did.
        if (s.regular && ftruncate(s.fd, s.end) == 0)
            lseek(s.fd, s.end, SEEK_SET);
        return result;
    }
    // Moved on by whole texts: with end at 500, a row that fails after 20 bytes leaves the file at
    // 500.
    if (s.regular)
        s.end += off_t(result.written);
    return result;
}

void FrameLogFile::WaitForRoom(int milliseconds)
{
    // The result is not needed: the next Write tells room, a full pipe and a lost reader apart.
    pollfd room = {system_->fd, POLLOUT, 0};
    poll(&room, 1, milliseconds);
}

bool SameFile(const QString& a, const QString& b)
{
    struct stat first = {};
    struct stat second = {};
    return stat(QFile::encodeName(a).constData(), &first) == 0 &&
           stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

} // namespace kadrix
