// How closely the lines of a playing file follow the chosen interval: the real
// main window on the offscreen platform, its tick timer calling the engine's
// TimerTimer, the caption repainted at every tick.
//
// usage: TickBench [INTERVAL-MS:TICKS ...]     default 10:200 40:200 1000:200
//        BENCH_QUICK=1 TickBench               10:200 40:200 1000:20
//        BENCH_BASELINE=1 TickBench            adds the machine's own floor
//
// Each tick is timestamped twice:
//  - "tick": in a slot on the window's FrameTimer::timeout connected after the
//    window's own, so the engine has just read the line and set the caption;
//  - "shown": once the window has handled the update request that tick
//    caused, i.e. the caption has been painted into the backing store and the
//    backing store flushed to the (offscreen) platform window. That event is
//    handed on from an event filter so the time after it can be taken.
// A period is the time between two successive timestamps of one kind; its
// error is |period - interval|. Drift is the time from the first to the last
// timestamp minus the intervals between them. CPU is the process's CPU time
// (CLOCK_PROCESS_CPUTIME_ID) over the run, divided by the ticks.
//
// With BENCH_BASELINE=1 each interval also gets a "sleep" row: the same
// number of clock_nanosleep calls to absolute deadlines, no Qt involved. It
// shows how precisely this machine wakes a process at all, which on a busy
// or virtual machine bounds what any timer can do.
#include "Application.h"
#include "MainFormSrc.h"
#include "Statistics.h"
#include "FrameTimer.h"

#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The goals on an idle machine, in milliseconds.
constexpr double kMedianGoal = 0.5;
constexpr double kP99Goal = 2.0;
// Drift shows as a growing lag; less than one late tick's worth is none.
constexpr double kDriftGoal = 2.0;

struct Run {
    unsigned interval = 0;
    int ticks = 0;
};

double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures {
    double median = NAN;
    double p99 = NAN;
    double max = NAN;
    double drift = NAN;
};

Figures Measure(const std::vector<Clock::time_point>& stamps, unsigned interval)
{
    Figures f;
    if (stamps.size() < 2)
        return f;
    std::vector<double> errors;
    for (std::size_t i = 1; i < stamps.size(); ++i)
        errors.push_back(std::fabs(Ms(stamps[i] - stamps[i - 1]) - interval));
    f.median = Percentile(errors, 0.5);
    f.p99 = Percentile(errors, 0.99);
    f.max = *std::max_element(errors.begin(), errors.end());
    f.drift = Ms(stamps.back() - stamps.front()) - double(interval) * double(stamps.size() - 1);
    return f;
}

// Takes the "shown" timestamp: the time after the window has handled an
// update request, for the first such request after each tick.
class RepaintClock : public QObject {
public:
    explicit RepaintClock(QWidget* window) : window_(window) { window->installEventFilter(this); }

    void ExpectRepaint() { pending_ = true; }
    std::vector<Clock::time_point> stamps;
    int repaints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_ || event->type() != QEvent::UpdateRequest || handing_on_)
            return false;
        handing_on_ = true;
        // QObject::event is public where QWidget::event is not.
        static_cast<QObject*>(window_)->event(event);
        handing_on_ = false;
        ++repaints;
        if (pending_) {
            stamps.push_back(Clock::now());
            pending_ = false;
        }
        return true;
    }

private:
    QWidget* window_;
    bool pending_ = false;
    bool handing_on_ = false;
};

// The machine's floor: wake-ups at absolute deadlines, so no drift either.
std::vector<Clock::time_point> SleepBaseline(const Run& run)
{
    std::vector<Clock::time_point> stamps;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (int i = 0; i <= run.ticks; ++i) {
        next.tv_nsec += long(run.interval % 1000) * 1000000L;
        next.tv_sec += time_t(run.interval / 1000) + next.tv_nsec / 1000000000L;
        next.tv_nsec %= 1000000000L;
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) != 0) {
        }
        stamps.push_back(Clock::now());
    }
    return stamps;
}

struct Result {
    Run run;
    std::optional<Figures> sleep;
    Figures tick;
    Figures shown;
    double latencyMedian = NAN;
    double latencyP99 = NAN;
    double cpuMicros = NAN;
    int repaints = 0;
};

Result Play(TMainForm& form, const Run& run)
{
    std::vector<Clock::time_point> ticks;
    ticks.reserve(std::size_t(run.ticks) + 1);
    RepaintClock repaint(&form);
    QEventLoop loop;
    // A run of N ticks needs N + 1 timestamps: the first one only starts it.
    const auto wanted = std::size_t(run.ticks) + 1;
    const QMetaObject::Connection stamp = QObject::connect(form.Timer, &kadrix::FrameTimer::timeout, &loop, [&] {
        if (ticks.size() == wanted)
            return;
        ticks.push_back(Clock::now());
        repaint.ExpectRepaint();
        if (ticks.size() == wanted)
            // Lets the last repaint happen before the loop ends.
            QTimer::singleShot(std::min(run.interval / 2, 50u), &loop, &QEventLoop::quit);
    });

    const double cpu0 = CpuSeconds();
    form.PlaybackControl().SetTimerInterval(run.interval);
    loop.exec();
    const double cpu1 = CpuSeconds();
    QObject::disconnect(stamp);

    Result r;
    r.run = run;
    r.tick = Measure(ticks, run.interval);
    r.shown = Measure(repaint.stamps, run.interval);
    r.repaints = repaint.repaints;
    std::vector<double> latencies;
    for (std::size_t i = 0; i < std::min(ticks.size(), repaint.stamps.size()); ++i)
        latencies.push_back(Ms(repaint.stamps[i] - ticks[i]));
    r.latencyMedian = Percentile(latencies, 0.5);
    r.latencyP99 = Percentile(latencies, 0.99);
    // The CPU of the run is spent on its N + 1 ticks and the wait before the first.
    r.cpuMicros = (cpu1 - cpu0) * 1e6 / double(wanted);
    return r;
}

std::vector<Run> RunsFrom(int argc, char** argv)
{
    std::vector<Run> runs;
    for (int i = 1; i < argc; ++i) {
        Run run;
        char tail = 0;
        if (std::sscanf(argv[i], "%u:%d%c", &run.interval, &run.ticks, &tail) != 2 || run.interval < 1 ||
            run.ticks < 2) {
            std::fprintf(stderr, "TickBench: not INTERVAL-MS:TICKS (TICKS at least 2): %s\n", argv[i]);
            std::exit(2);
        }
        runs.push_back(run);
    }
    if (runs.empty()) {
        const bool quick = qEnvironmentVariableIntValue("BENCH_QUICK") != 0;
        runs = {{10, 200}, {40, 200}, {1000, quick ? 20 : 200}};
    }
    return runs;
}

// Lines that differ from their neighbours, so that every tick repaints.
void WriteText(const std::string& path, int lines)
{
    std::ofstream out(path);
    for (int i = 1; i <= lines; ++i)
        out << "Строка " << i << (i % 2 ? ": каждая строка сменяет предыдущую" : ": WWWW MMMM") << '\n';
}

const char* Verdict(const Figures& f)
{
    const bool met = f.median < kMedianGoal && f.p99 < kP99Goal && std::fabs(f.drift) < kDriftGoal;
    return met ? "met" : "MISSED";
}

void PrintRow(const Run& run, const char* stage, const Figures& f, const char* cpu)
{
    std::printf("%8u %6d  %-5s %11.3f %9.3f %9.3f %+9.3f %12s  %s\n", run.interval, run.ticks, stage, f.median,
                f.p99, f.max, f.drift, cpu, Verdict(f));
}

void Print(const Result& r)
{
    if (r.sleep)
        PrintRow(r.run, "sleep", *r.sleep, "-");
    char cpu[32];
    std::snprintf(cpu, sizeof cpu, "%.1f", r.cpuMicros);
    PrintRow(r.run, "tick", r.tick, cpu);
    PrintRow(r.run, "shown", r.shown, cpu);
    std::printf("%24s tick to shown: median %.3f ms, p99 %.3f ms; %d repaints\n", "", r.latencyMedian,
                r.latencyP99, r.repaints);
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one.empty() ? "unknown" : one + " " + five + " " + fifteen;
}

} // namespace

// The offscreen platform warns that it cannot pass size hints on, once per
// window shown; that is of no matter here and would break up the table.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    if (type == QtFatalMsg)
        std::abort();
}

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
    // Nothing of the user's is read or written: a private home for the run.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "TickBench: no temporary folder\n");
        return 1;
    }
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = home.filePath(QString::fromLatin1(name));
        ::mkdir(QFile::encodeName(dir).constData(), 0700);
        qputenv(name, QFile::encodeName(dir));
    }

    kadrix::Application app(argc, argv);
    const std::vector<Run> runs = RunsFrom(argc, argv);
    int longest = 0;
    for (const Run& run : runs)
        longest = std::max(longest, run.ticks);

    // BENCH_FILE plays a file of your own, such as one of nothing but CRs,
    // in place of the generated text.
    std::string text = qEnvironmentVariable("BENCH_FILE").toStdString();
    if (text.empty()) {
        text = QFile::encodeName(home.filePath(QStringLiteral("lines.txt"))).toStdString();
        WriteText(text, longest + 10);
    }

    TMainForm form;
    form.show();
    while (!form.windowHandle() || !form.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    try {
        form.OpenFile(QString::fromStdString(text));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "TickBench: %s\n", e.what());
        return 1;
    }

    std::printf("Tick precision of the main window, offscreen platform, Qt %s; load average %s\n",
                qVersion(), LoadAverage().c_str());
    std::printf("|err| = |period - interval|; goals: median < %.1f ms, p99 < %.1f ms, |drift| < %.1f ms\n\n",
                kMedianGoal, kP99Goal, kDriftGoal);
    std::printf("interval  ticks  stage  median|err|  p99|err|  max|err|  drift ms  CPU us/tick  goals\n");
    std::printf("      ms                      ms        ms        ms\n");
    const bool baseline = qEnvironmentVariableIntValue("BENCH_BASELINE") != 0;
    for (const Run& run : runs) {
        std::optional<Figures> sleep;
        if (baseline)
            sleep = Measure(SleepBaseline(run), run.interval);
        Result result = Play(form, run);
        result.sleep = sleep;
        Print(result);
        std::fflush(stdout);
    }
    form.PlaybackControl().Stop1Click();
    return 0;
}
