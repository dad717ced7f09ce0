#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace kadrix {

class FrameLogFile;

// Writes the frame log from a thread of its own, so that a pipe that is full
// or a reader that has stopped reading never holds the window or playback
// up: the rows wait in a queue of their own, and the rows it has no room for
// are dropped and counted as lost, as are those the file does not take. A
// reader gone or a write that fails is said on standard error once.
class FrameLogWriter {
public:
    FrameLogWriter(const QString& path, std::unique_ptr<FrameLogFile> file);
    // Finish() with no last line, if it was not called.
    ~FrameLogWriter();
    FrameLogWriter(const FrameLogWriter&) = delete;
    FrameLogWriter& operator=(const FrameLogWriter&) = delete;

    // A row of the log.
    void Row(QByteArray text);
    // A line of the log's own (its head), dropped only when nothing can be
    // written.
    void Note(QByteArray text);

    // Writes what is queued, then the line lastLine makes of the number of
    // rows lost, and says on standard error how many were lost, if any. It
    // waits a moment at most for a reader that does not read: whatever is
    // left then is lost.
    void Finish(const std::function<QByteArray(std::uint64_t lost)>& lastLine);

    // The rows lost so far.
    std::uint64_t Lost() const;

    // The rows the queue holds at most.
    static constexpr std::size_t kMostQueued = 4096;

private:
    struct Shared;
    // Shared with the thread, which may outlive the writer where the system
    // lets a write wait (Windows' pipes).
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

} // namespace kadrix
