#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class QWidget;

namespace kadrix {

class PictureQueue;

// The refreshes of the screen a window is on, as its window system tells of
// them: each refresh's number, counted up from wherever the window system
// starts, and its time in nanoseconds of the steady clock. A clock lives on
// the GUI thread and reads the window system where that never makes the GUI
// wait.
class RefreshClock : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Asks to be told of refresh msc when it comes, of the latest refresh at
    // once when msc has come already, and of the next refresh for 0. Each
    // asking is answered by one refreshed(); asking again before the answer
    // came may be answered by that one answer only.
    virtual void NotifyAt(std::uint64_t msc) = 0;
    // Tells at once, through refreshed(), of every refresh the window system
    // has told of that was not handed on yet.
    virtual void Drain() {}

    // A line is about to be drawn, and has been drawn: where the window
    // system reports what it showed, presented() or discarded() follow for
    // frame (the caller's number for the line), up being the refresh the line
    // is meant to go up on.
    virtual void BeforeDrawing(std::uint64_t frame) { (void)frame; }
    virtual void AfterDrawing(std::uint64_t frame, std::uint64_t up)
    {
        (void)frame;
        (void)up;
    }
    virtual bool ReportsPresentation() const { return false; }
    // Where the window system takes pictures ahead, each for its refresh:
    // the queue they go to (owned by the clock), else none.
    virtual PictureQueue* Pictures() { return nullptr; }

    // What the clock is, for the frame log.
    virtual QString Name() const = 0;

signals:
    void refreshed(quint64 msc, qint64 time);
    // The frame went up on refresh msc at time.
    void presented(quint64 frame, quint64 msc, qint64 time);
    // The frame was replaced before any refresh showed it.
    void discarded(quint64 frame);
};

// The clock of the window system window is shown by, or none where it tells
// of no refreshes (or before the window is created).
std::unique_ptr<RefreshClock> MakeRefreshClock(QWidget* window);

} // namespace kadrix
