#pragma once

#include <QObject>

#include <cstdint>
#include <optional>

class QImage;
class QRect;

namespace kadrix {

// Pictures handed to the window system ahead of the refresh each is to go
// up on, where it takes them so (the X server's Present extension): a line's
// picture then goes up on its refresh however late the program wakes up
// before it, as long as the picture has reached the window system in time,
// and the window system says on which refresh each went up. The pictures
// fill a part of the window of their own, in front of what the window draws
// there.
class PictureQueue : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The part of the window the pictures fill, in the window's coordinates
    // (device-independent pixels), and the device pixels to one of those.
    virtual void Place(const QRect& area, qreal pixelRatio) = 0;
    // Puts picture up at once: it replaces what is shown (an area shown anew,
    // resized, or a change outside playback).
    virtual void ShowNow(const QImage& picture) = 0;
    // Hands picture over to go up on refresh msc (none: the next refresh);
    // returns its ticket for up().
    virtual std::uint64_t Queue(const QImage& picture, std::optional<std::uint64_t> msc) = 0;
    // Hands picture over again in place of the one of ticket, which has not
    // gone up yet, for the same refresh msc: it goes up for that line, and
    // the one it replaces is not reported. Returns its ticket.
    virtual std::uint64_t Requeue(std::uint64_t ticket, const QImage& picture, std::optional<std::uint64_t> msc) = 0;

signals:
    // The picture of ticket went up; shown false where it was replaced
    // before any refresh showed it.
    void up(quint64 ticket, bool shown);
    // The window system refused the pictures: the window draws them again,
    // and the queue's part of the window is gone.
    void failed();
};

} // namespace kadrix
