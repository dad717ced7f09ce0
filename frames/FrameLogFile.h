#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>
#include <string>

namespace kadrix {

// The frame log's file as the system has it: opened without waiting for a
// pipe's reader, written without waiting for one that does not read. Only
// the frame log's own thread writes it. (FrameLogFilePosix.cpp,
// FrameLogFileWin.cpp)
class FrameLogFile {
public:
    // Creates or empties a file; a pipe or a device is opened as it is, and
    // a pipe that has no reader yet is opened by Open() later. Throws Error
    // when it cannot be written.
    explicit FrameLogFile(const QString& path);
    ~FrameLogFile();
    FrameLogFile(const FrameLogFile&) = delete;
    FrameLogFile& operator=(const FrameLogFile&) = delete;

    // Opens a pipe that had no reader, if it has one now; true once open.
    bool Open();

    enum class Outcome {
        Written, // all of it
        Full,    // some or none of it: wait for room, write the rest
        Gone,    // the reader has gone, for good
        Failed   // an error of the system (a full disk): none of it stays
    };
    struct Result {
        Outcome outcome = Outcome::Written;
        std::size_t written = 0;
        std::string error; // what the system said, for Gone and Failed
    };
    // Writes text; a file that fails is cut back to where it was before, so
    // that it never ends in the middle of a row.
    Result Write(const QByteArray& text);

    // Waits at most milliseconds for room in a full pipe.
    void WaitForRoom(int milliseconds);

private:
    struct System;
    std::unique_ptr<System> system_;
};

// Whether two names are one file: the same device and inode (file index on
// Windows), whatever links lead to it. False where either is not there.
bool SameFile(const QString& a, const QString& b);

} // namespace kadrix
