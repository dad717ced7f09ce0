/*
 * Passes text from the caller to a file through a queue and a thread. Row() and Note() append
 * under the mutex and wake the thread; Run() takes one item at a time and lets Put() write it with
 * the mutex free, so that a slow file does not hold the callers. Finish() sets finishing, upon
 * which the thread empties the queue, writes the closing line and sets done. If that takes too
 * long, stop makes it give up what is left.
 */
#include "FrameLogWriter.h"

#include "FrameLogFile.h"

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>

namespace kadrix {
namespace {

using namespace std::chrono_literals;

// How often a pipe without a reader, or a full one, is looked at again.
constexpr auto kRetry = 50ms;
// How long the end of the run waits for a reader that does not read, and
// then for the thread to see that it is to stop.
constexpr auto kFinishWait = 1000ms;
constexpr auto kStopWait = 500ms;

} // namespace

// The mutex guards the queue, its counts, lastLine, finishing and done. stop and lost are atomic
// because Put() and Lost() read them without it. path and file are set before the thread starts.
struct FrameLogWriter::Shared {
    struct Item {
        QByteArray text;
        bool row = false;
    };

    QString path;
    std::unique_ptr<FrameLogFile> file;

    std::mutex mutex;
    std::condition_variable wake;     // the thread: something to do
    std::condition_variable finished; // the writer: the thread is done
    std::deque<Item> queue;
    // Counts rows without notes, so that notes take no room from them.
    std::size_t queuedRows = 0;
    std::uint64_t rows = 0;
    std::function<QByteArray(std::uint64_t)> lastLine;
    bool finishing = false;
    bool done = false;
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> lost{0};

    // The thread's own.
    bool gone = false;
    std::set<std::string> said;

    void Say(const std::string& text)
    {
        // A full disk that fails row after row with the same message is reported once.
        if (said.insert(text).second)
            qWarning("Kadrix: %s", text.c_str());
    }

    // Writes the whole text, waiting for a reader or for room while the
    // writer has not asked to stop; false when it did not.
    bool Put(QByteArray text)
    {
        // A reader gone is final: later items fail here without touching the file. After a failed
        // write the next item is tried afresh.
        while (!gone) {
            if (!file->Open()) {
                if (stop)
                    return false;
                std::this_thread::sleep_for(kRetry);
                continue;
            }
            const FrameLogFile::Result result = file->Write(text);
            switch (result.outcome) {
            case FrameLogFile::Outcome::Written:
                return true;
            case FrameLogFile::Outcome::Full:
                if (stop)
                    return false;
                // Drops what the pipe took: of 60 bytes with 20 written, the last 40 are tried
                // again.
                text.remove(0, qsizetype(result.written));
                file->WaitForRoom(int(std::chrono::milliseconds(kRetry).count()));
                continue;
            case FrameLogFile::Outcome::Gone:
                gone = true;
                Say("the frame log " + path.toStdString() + " lost its reader (" + result.error +
                    "): the rows from here on are lost");
                return false;
            case FrameLogFile::Outcome::Failed:
                Say("cannot write the frame log " + path.toStdString() + ": " + result.error +
                    ": the rows it does not take are lost");
                return false;
            }
        }
        return false;
    }

    void Run()
    {
        for (;;) {
            Item item;
            bool last = false;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stop || finishing || !queue.empty(); });
                // Leaves before taking an item, so that the rows still queued are counted as lost
                // below.
                if (stop)
                    break;
                if (!queue.empty()) {
                    item = std::move(queue.front());
                    queue.pop_front();
                    queuedRows -= item.row ? 1 : 0;
                } else {
                    // The queue is empty and finishing keeps new rows out, so this is the closing
                    // line. lastLine runs with the mutex held and must not call Row() or Note(),
                    // which would lock it again.
                    last = true;
                    item.text = lastLine ? lastLine(lost) : QByteArray();
                }
            }
            if (!item.text.isEmpty() && !Put(item.text) && item.row)
                ++lost;
            if (last)
                break;
        }
        std::uint64_t given = 0;
        {
            std::lock_guard lock(mutex);
            // Zero unless stop cut the run short with rows still queued.
            lost += queuedRows;
            queue.clear();
            queuedRows = 0;
            given = rows;
        }
        if (lost)
            qWarning("Kadrix: %llu of the %llu rows of the frame log %s were lost", qulonglong(lost.load()),
                     qulonglong(given), qPrintable(path));
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        finished.notify_all();
    }
};

FrameLogWriter::FrameLogWriter(const QString& path, std::unique_ptr<FrameLogFile> file)
    : shared_(std::make_shared<Shared>())
{
    shared_->path = path;
    shared_->file = std::move(file);
    // The thread holds a reference of its own, which keeps Shared alive after a detach.
    thread_ = std::thread([shared = shared_] { shared->Run(); });
}

FrameLogWriter::~FrameLogWriter()
{
    Finish({});
}

void FrameLogWriter::Row(QByteArray text)
{
    Shared& s = *shared_;
    {
        std::lock_guard lock(s.mutex);
        ++s.rows;
        // With 4096 rows waiting, the next one is dropped here rather than making the caller wait;
        // it still counts among the rows given.
        if (s.finishing || s.queuedRows >= kMostQueued) {
            ++s.lost;
            return;
        }
        s.queue.push_back({std::move(text), true});
        ++s.queuedRows;
    }
    s.wake.notify_one();
}

// Notes have no limit on their number and do not count as lost.
void FrameLogWriter::Note(QByteArray text)
{
    Shared& s = *shared_;
    {
        std::lock_guard lock(s.mutex);
        if (s.finishing)
            return;
        s.queue.push_back({std::move(text), false});
    }
    s.wake.notify_one();
}

void FrameLogWriter::Finish(const std::function<QByteArray(std::uint64_t)>& lastLine)
{
    // An earlier call has joined or detached the thread, so a second one, such as the
    // destructor's, does nothing.
    if (!thread_.joinable())
        return;
    Shared& s = *shared_;
    bool done = false;
    {
        std::unique_lock lock(s.mutex);
        s.lastLine = lastLine;
        s.finishing = true;
        s.wake.notify_one();
        // The wait gives up the mutex, which the thread needs to empty the queue and set done.
        done = s.finished.wait_for(lock, kFinishWait, [&s] { return s.done; });
        if (!done) {
            // Put() sees this the next time it finds no reader or no room, at steps of about
            // kRetry, well within kStopWait unless a write itself is held.
            s.stop = true;
            s.wake.notify_one();
            done = s.finished.wait_for(lock, kStopWait, [&s] { return s.done; });
        }
    }
    // A thread that a write holds (Windows' pipes) goes with the program.
    if (done)
        thread_.join();
    else
        thread_.detach();
}

std::uint64_t FrameLogWriter::Lost() const
{
    return shared_->lost;
}

} // namespace kadrix
