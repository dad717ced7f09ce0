/*
 * Turns the lines a window draws into the rows and totals of a log. BeforeLine and AfterLine go
 * around a draw: the second queues a Row with the schedule's plan, and the refresh clock's signals
 * later fill in what became of it, found by its frame number. WriteReady takes rows off the front
 * of the queue in the order they were drawn, and Write makes text and counts of them. The
 * destructor empties that queue before it makes the totals from the counts.
 */
#include "FrameLog.h"

#include "Error.h"
#include "FrameLogFile.h"
#include "FrameLogWriter.h"
#include "FrameTimer.h"
#include "RefreshClock.h"

#include <QDir>

namespace kadrix {
namespace {

// Rows held back for the window system's reports at most: one that never
// comes (the window was closed) must not hold the log up.
constexpr std::size_t kMostWaiting = 16;

// The dash keeps an unknown value's column in place, so that the tabs still line up with the head.
QByteArray Number(const std::optional<std::uint64_t>& value)
{
    return value ? QByteArray::number(qulonglong(*value)) : QByteArrayLiteral("-");
}

const char kHead[] =
    "# Kadrix frame log: a row for every line shown.\n"
    "# line: its number in the file; scheduled: the display refresh it was timed for\n"
    "# (- where no refresh clock led); presented: the refresh it went up on, and\n"
    "# time_ms when, in milliseconds from the start of the log, as the window system\n"
    "# reports it for the line's own picture (- where it does not); refreshes: how\n"
    "# many refreshes it stood, by the reports, else by the schedule; mark: missed,\n"
    "# it went up after its refresh; early, before it; discarded, the window system\n"
    "# replaced it before any refresh showed it; late, it was drawn so late that it\n"
    "# might have missed its refresh, and the next line waited a refresh more, lest\n"
    "# it replace this one unseen; drawn_ms: when it was drawn, in milliseconds from\n"
    "# the start of the log.\n";

} // namespace

// Must run before a FrameLog is built on path. A log that does not exist yet passes, since
// SameFile is false for it.
void RefuseLogOver(const QString& path, std::initializer_list<NotTheLog> files)
{
    for (const NotTheLog& file : files)
        if (!file.path.isEmpty() && SameFile(path, file.path))
            throw Error("the frame log " + QDir::toNativeSeparators(path).toStdString() + " is " + file.what + ", which it would overwrite");
}

// The file is opened here, on the caller's thread, so that its Error reaches the caller. The timer
// is not owned and is read again in the destructor, so it must outlive the log.
FrameLog::FrameLog(const QString& path, FrameTimer* timer, QObject* parent)
    : QObject(parent),
      writer_(std::make_unique<FrameLogWriter>(path, std::make_unique<FrameLogFile>(path))),
      timer_(timer),
      start_(SteadyNow())
{
    writer_->Note(kHead);
}

FrameLog::~FrameLog()
{
    // Rows still waiting for a report go out with what is known. This comes before the totals
    // because Write does the counting.
    WriteReady(true);
    QByteArray totals = "# " + QByteArray::number(qulonglong(lines_)) + " lines, " +
                        QByteArray::number(qulonglong(missed_)) + " missed their refresh, " +
                        QByteArray::number(qulonglong(early_)) + " early, " + QByteArray::number(qulonglong(late_)) +
                        " late, " + QByteArray::number(qulonglong(unseen_)) + " never shown";
    // The period is in nanoseconds: 16,666,667 gives 16.667 ms and 60.00 Hz.
    if (const Nanoseconds period = timer_->Schedule().Period())
        totals += "; refresh period " + QByteArray::number(double(period) / 1e6, 'f', 3) + " ms (" +
                  QByteArray::number(1e9 / double(period), 'f', 2) + " Hz)";
    // The rows the log lost are known only once those before the totals
    // have been written.
    writer_->Finish([totals](std::uint64_t lost) {
        QByteArray line = totals;
        // The 12 is the length of " never shown", so the lost rows are told right after it and
        // before the refresh period.
        if (lost)
            line.insert(line.indexOf(" never shown") + 12, ", " + QByteArray::number(qulonglong(lost)) + " rows lost");
        return line + '\n';
    });
}

// The timer's clock may change between lines, so it is asked for around each draw. An unchanged
// clock returns early: connected twice, it would deliver its reports twice.
void FrameLog::FollowClock()
{
    RefreshClock* clock = timer_->Clock();
    if (clock == clock_)
        return;
    clock_ = clock;
    if (clock_) {
        connect(clock_, &RefreshClock::presented, this, &FrameLog::Presented);
        connect(clock_, &RefreshClock::discarded, this, &FrameLog::Discarded);
    }
}

void FrameLog::BeforeLine()
{
    FollowClock();
    // This is the number AfterLine gives the line if one is shown. A tick that shows none leaves
    // frames_ alone, and the next one uses the number again.
    if (clock_ && clock_->ReportsPresentation())
        clock_->BeforeDrawing(frames_ + 1);
}

void FrameLog::AfterLine(std::uint64_t lineNumber, bool shown)
{
    if (!shown)
        return;
    Row row;
    row.frame = ++frames_;
    row.line = lineNumber;
    row.schedule = timer_->Line();
    row.drawnAt = SteadyNow();
    // Asked before FrameSchedule::Finished moves the schedule's last line on, after which the same
    // moment no longer counts as late. With a line planned for refresh 100, a draw that ends when
    // 100 counts as come is late, as 101 is the soonest left.
    row.late = timer_->Schedule().LateAt(row.drawnAt);
    FollowClock();
    // A clock may be found, or find out what the window system tells, once
    // the first lines are up: the rows from then on say so.
    const QByteArray clockName = clock_ ? clock_->Name().toUtf8() : QByteArrayLiteral("timer only");
    if (!headed_) {
        headed_ = true;
        clockName_ = clockName;
        writer_->Note(ClockLine() + "\nline\tscheduled\tpresented\ttime_ms\trefreshes\tmark\tdrawn_ms\n");
    } else if (clockLineDue_ || clockName != clockName_) {
        clockName_ = clockName;
        row.clockLine = ClockLine();
    }
    // Cleared for the first row too: the head has just told the composition, so a window change
    // before it asks for no second clock line.
    clockLineDue_ = false;
    row.awaiting = clock_ && clock_->ReportsPresentation();
    // Queued before the clock is told of the drawing, so that a report given during that call
    // would find its row.
    rows_.push_back(row);
    if (row.awaiting)
        clock_->AfterDrawing(row.frame, row.schedule.up.value_or(0));
    WriteReady(false);
}

// AfterLine compares the clock's name alone, so a change of composition is told again only after
// WindowChanged().
QByteArray FrameLog::ClockLine() const
{
    QByteArray line = "# clock: " + (clock_ ? clock_->Name().toUtf8() : QByteArrayLiteral("timer only"));
    const QString composition = composition_ ? composition_() : QString();
    if (!composition.isEmpty())
        line += "; " + composition.toUtf8();
    return line;
}

// Null for a row already written, as one pushed out by kMostWaiting is: its report then comes too
// late and is dropped. The pointer holds until WriteReady takes the row off the queue.
FrameLog::Row* FrameLog::Find(std::uint64_t frame)
{
    for (Row& row : rows_)
        if (row.frame == frame)
            return &row;
    return nullptr;
}

// A report can free two rows, this one and the one before it, which needs to know when this one
// went up.
void FrameLog::Presented(quint64 frame, quint64 msc, qint64 time)
{
    if (Row* row = Find(frame)) {
        row->presented = msc;
        row->presentedAt = time;
        row->awaiting = false;
        WriteReady(false);
    }
}

void FrameLog::Discarded(quint64 frame)
{
    if (Row* row = Find(frame)) {
        row->discarded = true;
        row->awaiting = false;
        WriteReady(false);
    }
}

void FrameLog::WriteReady(bool all)
{
    // A row is ready once its report and the next row's are in: the next
    // line's refresh ends it.
    while (!rows_.empty()) {
        const Row& row = rows_.front();
        const Row* next = rows_.size() > 1 ? &rows_[1] : nullptr;
        // Rows leave from the front alone, so a report that comes out of turn waits for those
        // before it. With 17 rows queued the front one goes without its report, so that the queue
        // falls back to 16.
        const bool ready = !row.awaiting && next && !next->awaiting;
        if (!ready && !all && rows_.size() <= kMostWaiting)
            return;
        Write(row, next);
        // Taken off after Write, which still reads the row and its neighbour in the queue.
        rows_.pop_front();
    }
}

void FrameLog::Write(const Row& row, const Row* next)
{
    // The refresh reported, or the one planned where there is no report. A line up on 1000 with
    // the next on 1003 stood 3 refreshes; with the next on 1000 too it stood 0 and counts as never
    // shown. A next number below this one's, as when a clock counts afresh, leaves the value
    // unknown.
    auto upOf = [](const Row& r) { return r.presented ? r.presented : r.schedule.up; };
    std::optional<std::uint64_t> stood;
    if (row.discarded)
        stood = 0;
    else if (next && !next->awaiting && upOf(row) && upOf(*next) && *upOf(*next) >= *upOf(row))
        stood = *upOf(*next) - *upOf(row);
    // By the window system's report for the line's own picture where there
    // is one, else by the schedule.
    const bool reported = row.presented && row.schedule.refresh;
    // Timed for 1000, a line reported on 1001 missed its refresh and one on 999 was early. Without
    // a report, early cannot be told.
    const bool missed = reported ? *row.presented > *row.schedule.refresh : row.schedule.missed;
    const bool early = reported && *row.presented < *row.schedule.refresh;
    const bool unseen = row.discarded || (stood && *stood == 0);
    // A row bears one mark, the first that holds. A line both late and missed is marked and
    // counted as missed, not as late.
    const QByteArray mark = row.discarded ? QByteArrayLiteral("discarded")
                            : missed      ? QByteArrayLiteral("missed")
                            : early       ? QByteArrayLiteral("early")
                            : row.late    ? QByteArrayLiteral("late")
                                          : QByteArray();
    ++lines_;
    missed_ += missed && !row.discarded ? 1 : 0;
    early_ += early ? 1 : 0;
    late_ += row.late && mark == "late" ? 1 : 0;
    unseen_ += unseen ? 1 : 0;
    auto milliseconds = [this](Nanoseconds time) { return QByteArray::number(double(time - start_) / 1e6, 'f', 3); };
    // The clock line said again goes with the row, or is lost with it.
    QByteArray text = (row.clockLine.isEmpty() ? QByteArray() : row.clockLine + '\n') +
                      QByteArray::number(qulonglong(row.line)) + '\t' + Number(row.schedule.refresh) + '\t' +
                      Number(row.presented) + '\t' +
                      (row.presentedAt ? milliseconds(*row.presentedAt) : QByteArrayLiteral("-")) + '\t' +
                      Number(stood) + '\t' + mark + '\t' + milliseconds(row.drawnAt) + '\n';
    // The row is counted above before the writer takes it, so the totals' lines include rows the
    // writer then loses.
    writer_->Row(text);
}

} // namespace kadrix
