#pragma once

#include "FrameSchedule.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

namespace kadrix {

class FrameLogWriter;
class FrameTimer;
class RefreshClock;

// A record of every line shown, for those who need to know what the eye
// was shown and for how long: each line's number in its file, the refresh
// it was timed for, the refresh it went up on and when (where the window
// system reports it for the line's own picture), how many refreshes it
// stood, whether it missed its refresh, went up before it or was drawn late,
// and when the line was drawn, which every system can tell. A row is written
// once the line after it has gone up, by a thread of the log's own
// (FrameLogWriter): a pipe that is full or a reader that has gone never hold
// the window up.
class FrameLog : public QObject {
public:
    // Creates or empties the file; throws Error when it cannot.
    FrameLog(const QString& path, FrameTimer* timer, QObject* parent = nullptr);
    // Writes what is left and the totals, with the rows lost.
    ~FrameLog() override;

    // A tick is about to draw its line, and has: shown tells whether it
    // read one (the tick that finds the end of a file read nothing).
    void BeforeLine();
    void AfterLine(std::uint64_t lineNumber, bool shown);
    // How the window reaches the display (Compositor.h), said in the clock
    // line; a change of the window's (full screen) says it again before the
    // next row.
    void SetComposition(std::function<QString()> composition) { composition_ = std::move(composition); }
    void WindowChanged() { clockLineDue_ = true; }

    std::uint64_t Lines() const { return lines_; }
    std::uint64_t Missed() const { return missed_; }

private:
    struct Row {
        std::uint64_t frame = 0;
        std::uint64_t line = 0;
        FrameSchedule::Line schedule;
        std::optional<std::uint64_t> presented;
        std::optional<Nanoseconds> presentedAt;
        Nanoseconds drawnAt = 0;
        bool discarded = false;
        // Drawn later than the schedule took it to be: the next line waits.
        bool late = false;
        // A report of the window system is still to come.
        bool awaiting = false;
        // The clock line again, written before the row.
        QByteArray clockLine;
    };

    void FollowClock();
    void Presented(quint64 frame, quint64 msc, qint64 time);
    void Discarded(quint64 frame);
    Row* Find(std::uint64_t frame);
    void WriteReady(bool all);
    void Write(const Row& row, const Row* next);
    QByteArray ClockLine() const;

    std::unique_ptr<FrameLogWriter> writer_;
    FrameTimer* timer_;
    RefreshClock* clock_ = nullptr;
    Nanoseconds start_;
    std::deque<Row> rows_;
    std::uint64_t frames_ = 0;
    std::uint64_t lines_ = 0;
    std::uint64_t missed_ = 0;
    std::uint64_t early_ = 0;
    std::uint64_t late_ = 0;
    std::uint64_t unseen_ = 0;
    bool headed_ = false;
    bool clockLineDue_ = false;
    std::function<QString()> composition_;
    QByteArray clockName_; // of the clock the last clock line named
};

// A file the frame log must never be, and what it is, for the message.
struct NotTheLog {
    QString path;
    const char* what;
};

// Throws Error when the log at path is one of the files, by whatever name
// (a link, a hard link): emptied as it opens, the log would destroy it.
void RefuseLogOver(const QString& path, std::initializer_list<NotTheLog> files);

} // namespace kadrix
