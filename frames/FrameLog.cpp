#include "FrameLog.h"

#include "Error.h"
#include "FrameLogFile.h"
#include "FrameLogWriter.h"
#include "FrameTimer.h"
#include "RefreshClock.h"

namespace kadrix {
namespace {

// Rows held back for the window system's reports at most: one that never
// comes (the window was closed) must not hold the log up.
constexpr std::size_t kMostWaiting = 16;

QByteArray Number(const std::optional<std::uint64_t>& value)
{
    return value ? QByteArray::number(qulonglong(*value)) : QByteArrayLiteral("-");
}

const char kHead[] =
    "# Kadrix frame log: a row for every line shown.\n"
    "# line: its number in the file; scheduled: the display refresh it was timed for\n"
    "# (- where no refresh clock led); presented: the refresh it went up on, and\n"
    "# time_ms when, in milliseconds from the start of the log, as the window system\n"
    "# reports it (- where it does not); refreshes: how many refreshes it stood, by\n"
    "# the reports, else by the schedule; missed: it went up after its refresh, or\n"
    "# never (discarded, or 0 refreshes); late: it was drawn so late that the next\n"
    "# line waited a refresh more, lest it replace this one unseen; drawn_ms: when\n"
    "# it was drawn, in milliseconds from the start of the log.\n";

} // namespace

void RefuseLogOver(const QString& path, std::initializer_list<NotTheLog> files)
{
    for (const NotTheLog& file : files)
        if (!file.path.isEmpty() && SameFile(path, file.path))
            throw Error("the frame log " + path.toStdString() + " is " + file.what + ", which it would overwrite");
}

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
    WriteReady(true);
    QByteArray totals = "# " + QByteArray::number(qulonglong(lines_)) + " lines, " +
                        QByteArray::number(qulonglong(missed_)) + " missed their refresh, " +
                        QByteArray::number(qulonglong(unseen_)) + " never shown";
    if (const Nanoseconds period = timer_->Schedule().Period())
        totals += "; refresh period " + QByteArray::number(double(period) / 1e6, 'f', 3) + " ms (" +
                  QByteArray::number(1e9 / double(period), 'f', 2) + " Hz)";
    // The rows the log lost are known only once those before the totals
    // have been written.
    writer_->Finish([totals](std::uint64_t lost) {
        QByteArray line = totals;
        if (lost)
            line.insert(line.indexOf(" never shown") + 12, ", " + QByteArray::number(qulonglong(lost)) + " rows lost");
        return line + '\n';
    });
}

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
    row.late = timer_->Schedule().LateAt(row.drawnAt);
    FollowClock();
    if (!headed_) {
        headed_ = true;
        writer_->Note("# clock: " + (clock_ ? clock_->Name().toUtf8() : QByteArrayLiteral("timer only")) +
                  "\nline\tscheduled\tpresented\ttime_ms\trefreshes\tmissed\tdrawn_ms\n");
    }
    row.awaiting = clock_ && clock_->ReportsPresentation();
    rows_.push_back(row);
    if (row.awaiting)
        clock_->AfterDrawing(row.frame, row.schedule.up.value_or(0));
    WriteReady(false);
}

FrameLog::Row* FrameLog::Find(std::uint64_t frame)
{
    for (Row& row : rows_)
        if (row.frame == frame)
            return &row;
    return nullptr;
}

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
        const bool ready = !row.awaiting && next && !next->awaiting;
        if (!ready && !all && rows_.size() <= kMostWaiting)
            return;
        Write(row, next);
        rows_.pop_front();
    }
}

void FrameLog::Write(const Row& row, const Row* next)
{
    auto upOf = [](const Row& r) { return r.presented ? r.presented : r.schedule.up; };
    std::optional<std::uint64_t> stood;
    if (row.discarded)
        stood = 0;
    else if (next && !next->awaiting && upOf(row) && upOf(*next) && *upOf(*next) >= *upOf(row))
        stood = *upOf(*next) - *upOf(row);
    const bool missed = row.discarded || (row.presented && row.schedule.refresh
                                              ? *row.presented > *row.schedule.refresh
                                              : row.schedule.missed);
    ++lines_;
    missed_ += missed ? 1 : 0;
    const bool unseen = row.discarded || (stood && *stood == 0);
    unseen_ += unseen ? 1 : 0;
    auto milliseconds = [this](Nanoseconds time) { return QByteArray::number(double(time - start_) / 1e6, 'f', 3); };
    QByteArray text = QByteArray::number(qulonglong(row.line)) + '\t' + Number(row.schedule.refresh) + '\t' +
                      Number(row.presented) + '\t' +
                      (row.presentedAt ? milliseconds(*row.presentedAt) : QByteArrayLiteral("-")) + '\t' +
                      Number(stood) + '\t' +
                      (row.discarded ? QByteArrayLiteral("discarded")
                       : missed      ? QByteArrayLiteral("missed")
                       : row.late    ? QByteArrayLiteral("late")
                                     : QByteArray()) +
                      '\t' + milliseconds(row.drawnAt) + '\n';
    writer_->Row(text);
}

} // namespace kadrix
