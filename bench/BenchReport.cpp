// Reads the timings that bench/side-by-side.sh collected with FrameClock,
// prints Kadrix and the bare Qt window side by side with the goals, and draws
// the distribution of the period errors of both at each interval.
//
// usage: BenchReport RESULTS-DIR PICTURE.png
//
// Files in RESULTS-DIR, FrameClock's output each:
//   startup-PROGRAM-N.frames             one start, up to the first repaint
//                                        (PROGRAM kadrix, bare or menu: the
//                                        bare window under a menu bar)
//   play-PROGRAM-INTERVAL-ROUND.frames   playing, ticks between two marks
//   big-kadrix-INTERVAL-ROUND.frames     Kadrix playing the 1 GiB file
//   refreshes-PROGRAM-PACE-RATE-LOAD-TURN.count  what x11frames counted of
//                                        PROGRAM (kadrix, bare, earlier or
//                                        reference) playing at PACE ms on a
//                                        display of RATE Hz, idle or busy
//                                        (LOAD), in one of the turns
//   refreshes-PROGRAM-PACE-RATE-LOAD-TURN.clock  FrameClock's output of that
//                                        count, a mark at either end
//   refreshes-PROGRAM-PACE-RATE-LOAD-TURN.join  framejoin's of the program's
//                                        frame log and the count
#include "Statistics.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The goals. Start-up is judged against the bare window under a menu bar
// with Kadrix's menu titles: the first text a Qt program measures makes
// fontconfig read its configuration, which a menu bar does while the window
// is laid out, and the bare window alone only at its first tick.
constexpr double kStartupRatioGoal = 1.05;
// Lines put up on the refreshes may cost at most this much more CPU than
// lines put up by a timer alone did.
constexpr double kEarlierCpuGoal = 1.1;
constexpr double kMemoryGoalMb = 3.0;
constexpr double kBigFileGoalKb = 100.0;
// Damage reports less than this apart belong to one repaint.
constexpr double kSameFrameMs = 1.0;

const char* const kPrograms[] = {"kadrix", "bare"};

struct Recording {
    double start = NAN;
    double paintedCpuMs = NAN; // CPU time up to the first frame
    std::vector<double> frames; // ms, of the first window drawn
    struct Mark {
        double t, cpuMs, rssKb, anonKb;
    };
    std::vector<Mark> marks;
};

Recording Read(const QString& path)
{
    Recording r;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return r;
    QString window;
    double last = -1e300;
    while (!file.atEnd()) {
        const QList<QByteArray> f = file.readLine().trimmed().split(' ');
        if (f.size() >= 3 && f[0] == "start") {
            r.start = f[1].toDouble() / 1e6;
        } else if (f.size() >= 3 && f[0] == "frame") {
            if (window.isEmpty())
                window = QString::fromLatin1(f[2]);
            if (QString::fromLatin1(f[2]) != window)
                continue;
            const double t = f[1].toDouble() / 1e6;
            if (t - last >= kSameFrameMs)
                r.frames.push_back(t);
            last = t;
        } else if (f.size() >= 3 && f[0] == "painted") {
            r.paintedCpuMs = f[2].toDouble() / 1e6;
        } else if (f.size() >= 5 && f[0] == "mark") {
            r.marks.push_back({f[1].toDouble() / 1e6, f[2].toDouble() / 1e6, f[3].toDouble(), f[4].toDouble()});
        }
    }
    return r;
}

// Of an even count, the mean of the middle two: of two rounds, not the
// lower one.
double Median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const std::size_t half = v.size() / 2;
    return v.size() % 2 ? v[half] : (v[half - 1] + v[half]) / 2;
}

struct Play {
    std::vector<double> errors; // signed, period minus interval, ms
    std::vector<double> drifts;
    std::vector<double> cpuPerTick;
    std::vector<double> rssKb;
    std::vector<double> anonKb;
    int ticks = 0;
};

void AddRecording(Play& play, const Recording& r, double interval)
{
    if (r.marks.size() < 2)
        return;
    const auto& from = r.marks[0];
    const auto& to = r.marks[1];
    std::vector<double> frames;
    for (double t : r.frames)
        if (t >= from.t && t <= to.t)
            frames.push_back(t);
    if (frames.size() < 2)
        return;
    for (std::size_t i = 1; i < frames.size(); ++i)
        play.errors.push_back(frames[i] - frames[i - 1] - interval);
    play.drifts.push_back(frames.back() - frames.front() - interval * double(frames.size() - 1));
    play.cpuPerTick.push_back((to.cpuMs - from.cpuMs) / double(frames.size()));
    play.rssKb.push_back(to.rssKb);
    play.anonKb.push_back(to.anonKb);
    play.ticks += int(frames.size()) - 1;
}

std::vector<double> Abs(const std::vector<double>& v)
{
    std::vector<double> a;
    for (double x : v)
        a.push_back(std::fabs(x));
    return a;
}

// The largest drift in size, with its sign.
double WorstDrift(const std::vector<double>& drifts)
{
    double worst = NAN;
    for (double d : drifts)
        if (std::isnan(worst) || std::fabs(d) > std::fabs(worst))
            worst = d;
    return worst;
}

QString Num(double v, int decimals)
{
    return std::isnan(v) ? QStringLiteral("–") : QString::number(v, 'f', decimals);
}

QString Rounds(const std::vector<double>& values)
{
    QStringList shown;
    for (double v : values)
        shown << Num(v, 3);
    return shown.join(QStringLiteral(" / "));
}

QString Ratio(double a, double b)
{
    return std::isnan(a) || std::isnan(b) || b == 0 ? QStringLiteral("–") : QString::number(a / b, 'f', 2);
}

// What x11frames counted of one program at one pace on one display.
struct Refreshes {
    int lines = 0;      // seen from their start to the next line's
    int never = 0;      // on no refresh at all
    int onSchedule = 0; // on the refreshes the pace gives them
    int offByOne = 0;   // a refresh more or less than those
    int offByMore = 0;
    double refreshes = 0;
    // The frame log joined with the count: lines joined, those they
    // disagree on, and the lines each says missed their refresh or went up
    // before it (-1 where there is no log).
    int joined = -1, disagree = 0, logMarked = 0, outsideMarked = 0;
    double periodMs = NAN;
    int drawn = 0;
    double cpuMs = NAN;
    // Of each turn, where there were several: the counts above are their
    // sums, the CPU per line their median.
    std::vector<double> turnCpuMs;
};

// The turns of one program at one pace as one count.
Refreshes Pooled(const std::vector<Refreshes>& turns)
{
    Refreshes all;
    std::vector<double> periods;
    for (const Refreshes& t : turns) {
        all.lines += t.lines;
        all.never += t.never;
        all.onSchedule += t.onSchedule;
        all.offByOne += t.offByOne;
        all.offByMore += t.offByMore;
        if (t.joined >= 0) {
            all.joined = std::max(all.joined, 0) + t.joined;
            all.disagree += t.disagree;
            all.logMarked += t.logMarked;
            all.outsideMarked += t.outsideMarked;
        }
        all.refreshes += t.refreshes;
        all.drawn += t.drawn;
        periods.push_back(t.periodMs);
        all.turnCpuMs.push_back(t.cpuMs);
    }
    all.periodMs = Median(periods);
    all.cpuMs = Median(all.turnCpuMs);
    return all;
}

Refreshes ReadRefreshes(const QString& count, const QString& clock, int pace)
{
    Refreshes r;
    QFile file(count);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return r;
    std::vector<int> counts;
    while (!file.atEnd()) {
        const QList<QByteArray> f = file.readLine().trimmed().split(' ');
        if (f.size() >= 5 && f[0] == "line" && f[4] == "whole") {
            counts.push_back(f[3].toInt());
        } else if (f[0] == "summary") {
            for (const QByteArray& field : f) {
                if (field.startsWith("period_ms="))
                    r.periodMs = field.mid(10).toDouble();
                else if (field.startsWith("drawn="))
                    r.drawn = field.mid(6).toInt();
            }
        }
    }
    // The pace's own count: ⌊P/T⌋ or ⌈P/T⌉ refreshes, one when the pace is
    // shorter than a refresh; a pace within a hundredth of a whole number
    // of refreshes is that number, as the measured period is good to some
    // ten-thousandths.
    const double ratio = pace / r.periodMs;
    int low = int(std::floor(ratio)), high = low + 1;
    if (ratio < 1)
        low = high = 1;
    else if (std::fabs(ratio - std::round(ratio)) < 0.01)
        low = high = int(std::round(ratio));
    for (int n : counts) {
        ++r.lines;
        r.never += n == 0;
        r.onSchedule += n >= low && n <= high;
        const int off = n < low ? low - n : n > high ? n - high : 0;
        r.offByOne += off == 1;
        r.offByMore += off > 1;
        r.refreshes += n;
    }
    QString joinName = count;
    joinName.replace(QLatin1String(".count"), QLatin1String(".join"));
    QFile join(joinName);
    if (join.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!join.atEnd()) {
            const QList<QByteArray> f = join.readLine().trimmed().split(' ');
            if (f[0] != "join")
                continue;
            QMap<QByteArray, int> v;
            for (const QByteArray& field : f) {
                const qsizetype eq = field.indexOf('=');
                if (eq > 0)
                    v[field.left(eq)] = field.mid(eq + 1).toInt();
            }
            r.joined = v.value("lines");
            r.disagree = v.value("disagree");
            r.logMarked = v.value("log_missed") + v.value("log_early") + v.value("log_unseen");
            r.outsideMarked = v.value("outside_missed") + v.value("outside_early") + v.value("outside_unseen");
        }
    }
    const Recording times = Read(clock);
    if (times.marks.size() >= 2 && r.drawn > 0)
        r.cpuMs = (times.marks[1].cpuMs - times.marks[0].cpuMs) / r.drawn;
    return r;
}

QString Share(int part, int whole)
{
    return whole ? QString::number(100.0 * part / whole, 'f', 1) + QStringLiteral(" %") : QStringLiteral("–");
}

// One panel per interval: how the periods of both programs spread around
// the interval, as the share of periods in each bin of signed error.
void Draw(const QString& path, const QList<int>& intervals, const QMap<int, Play> (&plays)[2])
{
    const int panelWidth = 420, panelHeight = 300, margin = 10;
    QImage image(panelWidth * int(intervals.size()) + margin, panelHeight + 5, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    const QColor colors[2] = {QColor(0x1f, 0x5f, 0xbf), QColor(0xe0, 0x70, 0x10)};
    const char* const names[2] = {"Kadrix", "bare Qt window"};

    constexpr double kRange = 2.0; // ms either side
    constexpr int kBins = 40;
    for (int panel = 0; panel < intervals.size(); ++panel) {
        const int interval = intervals[panel];
        const QRectF plot(panel * panelWidth + 50, 30, panelWidth - 70, panelHeight - 70);
        std::vector<double> shares[2];
        double top = 0;
        for (int k = 0; k < 2; ++k) {
            const std::vector<double>& errors = plays[k].value(interval).errors;
            shares[k].assign(kBins, 0);
            for (double e : errors) {
                const int bin = std::clamp(int(std::floor((e + kRange) / (2 * kRange) * kBins)), 0, kBins - 1);
                shares[k][std::size_t(bin)] += 100.0 / double(errors.size());
            }
            top = std::max(top, *std::max_element(shares[k].begin(), shares[k].end()));
        }
        top = std::max(5.0, std::ceil(top / 5) * 5);

        p.setPen(QColor(0xdd, 0xdd, 0xdd));
        for (int g = 0; g <= 5; ++g) {
            const double y = plot.bottom() - plot.height() * g / 5;
            p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
        p.setPen(Qt::black);
        p.drawRect(plot);
        for (int g = 0; g <= 5; ++g) {
            const double y = plot.bottom() - plot.height() * g / 5;
            p.drawText(QRectF(plot.left() - 45, y - 8, 40, 16), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(top * g / 5, 'f', 0) + QLatin1Char('%'));
        }
        for (int g = -2; g <= 2; ++g) {
            const double x = plot.left() + plot.width() * (g + kRange) / (2 * kRange);
            p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 4));
            p.drawText(QRectF(x - 30, plot.bottom() + 5, 60, 16), Qt::AlignCenter,
                       (g > 0 ? QStringLiteral("+") : QString()) + QString::number(g) + QStringLiteral(" ms"));
        }
        p.drawText(QRectF(plot.left(), plot.bottom() + 22, plot.width(), 16), Qt::AlignCenter,
                   QStringLiteral("period − interval; beyond ±2 ms in the end bins"));
        QFont bold = font;
        bold.setBold(true);
        p.setFont(bold);
        p.drawText(QRectF(plot.left(), 5, plot.width(), 20), Qt::AlignCenter,
                   QStringLiteral("every %1 ms").arg(interval));
        p.setFont(font);

        for (int k = 0; k < 2; ++k) {
            QPainterPath outline;
            outline.moveTo(plot.left(), plot.bottom());
            for (int b = 0; b < kBins; ++b) {
                const double x0 = plot.left() + plot.width() * b / kBins;
                const double x1 = plot.left() + plot.width() * (b + 1) / kBins;
                const double y = plot.bottom() - plot.height() * std::min(1.0, shares[k][std::size_t(b)] / top);
                outline.lineTo(x0, y);
                outline.lineTo(x1, y);
            }
            outline.lineTo(plot.right(), plot.bottom());
            QColor fill = colors[k];
            fill.setAlpha(70);
            p.fillPath(outline, fill);
            p.setPen(QPen(colors[k], 1.5));
            p.drawPath(outline);
        }
        for (int k = 0; k < 2; ++k) {
            const QRectF key(plot.right() - 150, plot.top() + 8 + 18 * k, 12, 12);
            p.fillRect(key, colors[k]);
            p.setPen(Qt::black);
            p.drawText(QRectF(key.right() + 5, key.top() - 2, 140, 16), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromLatin1(names[k]));
        }
    }
    p.end();
    if (!image.save(path, "PNG"))
        std::fprintf(stderr, "BenchReport: cannot write %s\n", qPrintable(path));
}

// What the side-by-side runs recorded, by program (Kadrix first, then the
// bare window).
struct Recordings {
    std::vector<double> startup[2];
    std::vector<double> startupCpu[2];
    std::vector<double> menuStartup;
    std::vector<double> menuStartupCpu;
    QMap<int, Play> plays[2]; // by interval
    QMap<int, Play> big;      // Kadrix on a 1 GiB file, by interval
    QList<int> intervals;
};

Recordings ReadRecordings(const QDir& dir)
{
    Recordings rec;
    const QRegularExpression playName(QStringLiteral("^(play|big)-(kadrix|bare)-(\\d+)-\\d+\\.frames$"));
    for (const QString& name : dir.entryList({QStringLiteral("*.frames")}, QDir::Files, QDir::Name)) {
        const Recording r = Read(dir.filePath(name));
        for (int k = 0; k < 2; ++k)
            if (name.startsWith(QStringLiteral("startup-%1-").arg(QLatin1String(kPrograms[k]))) && !r.frames.empty()) {
                rec.startup[k].push_back(r.frames.front() - r.start);
                rec.startupCpu[k].push_back(r.paintedCpuMs);
            }
        if (name.startsWith(QLatin1String("startup-menu-")) && !r.frames.empty()) {
            rec.menuStartup.push_back(r.frames.front() - r.start);
            rec.menuStartupCpu.push_back(r.paintedCpuMs);
        }
        const QRegularExpressionMatch m = playName.match(name);
        if (!m.hasMatch())
            continue;
        const int interval = m.captured(3).toInt();
        const int k = m.captured(2) == QLatin1String("kadrix") ? 0 : 1;
        AddRecording(m.captured(1) == QLatin1String("big") ? rec.big[interval] : rec.plays[k][interval], r, interval);
    }
    rec.intervals = rec.plays[0].keys();
    std::sort(rec.intervals.begin(), rec.intervals.end());
    return rec;
}

// The figures the goals are judged by.
struct SideBySide {
    double start[2];
    double memory[2];
    bool precise = true;
};

// Start-up, memory and each interval's tick precision, the two programs side
// by side.
SideBySide PrintSideBySide(QTextStream& out, const Recordings& rec)
{
    SideBySide sums{};
    const double* start = sums.start;
    sums.start[0] = Median(rec.startup[0]);
    sums.start[1] = Median(rec.startup[1]);
    out << "| start-up to the first painted window, median of " << rec.startup[0].size() << " | " << Num(start[0], 1)
        << " ms | " << Num(start[1], 1) << " ms | " << Ratio(start[0], start[1]) << " |\n";
    const double startCpu[2] = {Median(rec.startupCpu[0]), Median(rec.startupCpu[1])};
    out << "| CPU time to the first painted window, median | " << Num(startCpu[0], 1) << " ms | "
        << Num(startCpu[1], 1) << " ms | " << Ratio(startCpu[0], startCpu[1]) << " |\n";
    std::vector<double> rss[2];
    for (int k = 0; k < 2; ++k)
        for (const Play& play : rec.plays[k])
            rss[k].insert(rss[k].end(), play.rssKb.begin(), play.rssKb.end());
    const double* memory = sums.memory;
    sums.memory[0] = Median(rss[0]) / 1024;
    sums.memory[1] = Median(rss[1]) / 1024;
    out << "| resident memory playing, median | " << Num(memory[0], 1) << " MB | " << Num(memory[1], 1) << " MB | "
        << Ratio(memory[0], memory[1]) << " |\n";

    for (int interval : rec.intervals) {
        const Play both[2] = {rec.plays[0].value(interval), rec.plays[1].value(interval)};
        const Play* p[2] = {&both[0], &both[1]};
        const std::vector<double> a[2] = {Abs(p[0]->errors), Abs(p[1]->errors)};
        struct Row {
            const char* what;
            double v[2];
            const char* unit;
            int decimals;
        };
        const Row rows[] = {
            {"median \\|period error\\|", {Median(a[0]), Median(a[1])}, "ms", 3},
            {"99th percentile \\|period error\\|", {Percentile(a[0], 0.99), Percentile(a[1], 0.99)}, "ms", 3},
            {"max \\|period error\\|", {Percentile(a[0], 1), Percentile(a[1], 1)}, "ms", 3},
            {"worst drift over a run", {WorstDrift(p[0]->drifts), WorstDrift(p[1]->drifts)}, "ms", 2},
            {"CPU per tick, median", {Median(p[0]->cpuPerTick), Median(p[1]->cpuPerTick)}, "ms", 3},
        };
        for (const Row& row : rows)
            out << "| " << interval << " ms: " << row.what << " | " << Num(row.v[0], row.decimals) << ' ' << row.unit
                << " | " << Num(row.v[1], row.decimals) << ' ' << row.unit << " | "
                << (row.what[0] == 'w' ? QStringLiteral("") : Ratio(row.v[0], row.v[1])) << " |\n";
        // One run's median hides how far the rounds lie apart, which on a
        // busy or virtual machine is more than the programs differ.
        if (p[0]->cpuPerTick.size() > 1 || p[1]->cpuPerTick.size() > 1)
            out << "| " << interval << " ms: CPU per tick, each round | " << Rounds(p[0]->cpuPerTick) << " ms | "
                << Rounds(p[1]->cpuPerTick) << " ms | |\n";
        sums.precise = sums.precise && Median(a[0]) <= Median(a[1]) &&
                  Median(p[0]->cpuPerTick) <= Median(p[1]->cpuPerTick);
    }
    out << "\nTicks measured per program and interval:";
    for (int interval : rec.intervals)
        out << ' ' << interval << " ms: " << rec.plays[0].value(interval).ticks << " and " << rec.plays[1].value(interval).ticks
            << ';';
    out << '\n';

    return sums;
}

// The goals: start-up, memory, precision, and a large file's memory.
void PrintGoals(QTextStream& out, const Recordings& rec, const SideBySide& sums)
{
    const double menuStart = Median(rec.menuStartup);
    const bool memoryMet = sums.memory[0] - sums.memory[1] <= kMemoryGoalMb;
    out << "\nGoals:\n";
    if (!rec.menuStartup.empty()) {
        const bool startupMet = sums.start[0] <= kStartupRatioGoal * menuStart;
        out << "- start-up at most " << kStartupRatioGoal
            << "x the bare window's under a menu bar with Kadrix's menu titles: " << Num(sums.start[0], 1)
            << " ms against " << Num(menuStart, 1) << " ms (CPU " << Num(Median(rec.menuStartupCpu), 1) << " ms), "
            << Ratio(sums.start[0], menuStart) << "x, " << (startupMet ? "met" : "NOT met") << '\n';
    }
    out << "  (the bare window without a menu bar: " << Num(sums.start[1], 1) << " ms; Kadrix takes "
        << Ratio(sums.start[0], sums.start[1]) << "x its time)\n";
    out << "- resident memory at most " << kMemoryGoalMb << " MB above the bare window's: "
        << Num(sums.memory[0] - sums.memory[1], 1) << " MB, " << (memoryMet ? "met" : "NOT met") << '\n';
    // Kadrix puts each line up on a refresh of the display, so that below a
    // few refreshes its periods are the refreshes' and no timer's: how the
    // lines meet the refreshes is judged in the table of refreshes.
    out << "  (median period error and CPU per tick no higher than the bare window's at every interval: "
        << (sums.precise ? "yes" : "no") << "; no goal, as below a few refreshes the periods are the display's)\n";
    // A file's contents could only stay in the program's own (anonymous)
    // memory; the resident pages of the shared libraries vary by some tens
    // of kB from run to run, whatever file plays.
    for (auto it = rec.big.begin(); it != rec.big.end(); ++it) {
        const Play& small = rec.plays[0].value(it.key());
        const double smallAnon = Median(small.anonKb), largeAnon = Median(it.value().anonKb);
        const bool met = std::fabs(largeAnon - smallAnon) <= kBigFileGoalKb;
        out << "- own (anonymous) resident memory playing a 1 GiB file within " << kBigFileGoalKb
            << " kB of a 1 KiB file's: " << Num(largeAnon, 0) << " kB against " << Num(smallAnon, 0) << " kB, "
            << (met ? "met" : "NOT met") << " (in all " << Num(Median(it.value().rssKb), 0) << " kB against "
            << Num(Median(small.rssKb), 0) << " kB)\n";
    }
}

// Each line on the display's refreshes: Kadrix, the bare window, the
// reference client and, where measured, an earlier Kadrix, idle and busy.
void PrintRefreshes(QTextStream& out, const QDir& dir)
{
    enum { kKadrix, kBare, kEarlier, kReference, kKinds };
    const char* const programs[kKinds] = {"kadrix", "bare", "earlier", "reference"};
    const char* const names[kKinds] = {"Kadrix", "bare Qt window", "earlier Kadrix", "reference"};
    // By program, then rate, load and pace.
    using Cells = QMap<int, QMap<QString, QMap<int, std::vector<Refreshes>>>>;
    Cells turns[kKinds];
    const QRegularExpression countName(QStringLiteral(
        "^refreshes-(kadrix|bare|earlier|reference)-(\\d+)-(\\d+)(?:-(idle|busy))?(?:-\\d+)?\\.count$"));
    for (const QString& name : dir.entryList({QStringLiteral("refreshes-*.count")}, QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch m = countName.match(name);
        if (!m.hasMatch())
            continue;
        int k = 0;
        while (m.captured(1) != QLatin1String(programs[k]))
            ++k;
        const int pace = m.captured(2).toInt(), rate = m.captured(3).toInt();
        const QString load = m.captured(4).isEmpty() ? QStringLiteral("idle") : m.captured(4);
        QString clock = name;
        clock.replace(QLatin1String(".count"), QLatin1String(".clock"));
        turns[k][rate][load][pace].push_back(ReadRefreshes(dir.filePath(name), dir.filePath(clock), pace));
    }
    if (turns[kKadrix].isEmpty())
        return;
    const auto turnsOf = [&turns](int k, int rate, const QString& load, int pace) {
        return turns[k].value(rate).value(load).value(pace);
    };
    // Idle first, then busy.
    const auto loadsOf = [&turns](int rate) {
        QStringList loads = turns[kKadrix].value(rate).keys();
        std::sort(loads.begin(), loads.end(), [](const QString& a, const QString& b) { return a > b; });
        return loads;
    };
    out << "\nEach line on the display's refreshes, counted from outside (x11frames), the turns together:\n\n"
        << "| display | load | pace | program | lines | never shown | on the schedule's count | off by one | off by "
           "more | refreshes a line (the pace's) | frame log against the count | CPU per line, median |\n"
           "|---|---|---:|---|---:|---:|---:|---:|---:|---:|---|---:|\n";
    bool withinOne = true, logTrue = true;
    QStringList beyond, untrue;
    for (int rate : turns[kKadrix].keys())
        for (const QString& load : loadsOf(rate))
            for (int pace : turns[kKadrix].value(rate).value(load).keys()) {
                Refreshes cell[kKinds];
                for (int k = 0; k < kKinds; ++k)
                    cell[k] = Pooled(turnsOf(k, rate, load, pace));
                for (int k : {int(kKadrix), int(kEarlier), int(kBare), int(kReference)}) {
                    const Refreshes& r = cell[k];
                    if (!r.lines)
                        continue;
                    const double schedule = std::max(1.0, pace / r.periodMs);
                    QString log = QStringLiteral("–");
                    if (r.joined >= 0)
                        log = QStringLiteral("%1 of %2 lines disagree; marked %3, counted %4")
                                  .arg(r.disagree)
                                  .arg(r.joined)
                                  .arg(r.logMarked)
                                  .arg(r.outsideMarked);
                    out << "| " << rate << " Hz | " << load << " | " << pace << " ms | " << names[k] << " | "
                        << r.lines << " | " << r.never << " | " << r.onSchedule << " (" << Share(r.onSchedule, r.lines)
                        << ") | " << r.offByOne << " | " << r.offByMore << " | "
                        << Num(r.refreshes / r.lines, 2) << " (" << Num(schedule, 2) << ") | " << log << " | "
                        << Num(r.cpuMs, 3) << " ms |\n";
                }
                // Within one line of the reference: no more than one line
                // more off the schedule's count, or never shown.
                const Refreshes& kad = cell[kKadrix];
                const Refreshes& ref = cell[kReference];
                if (ref.lines) {
                    const int kadOff = kad.lines - kad.onSchedule, refOff = ref.lines - ref.onSchedule;
                    if (kadOff > refOff + 1 || kad.never > ref.never + 1) {
                        withinOne = false;
                        beyond << QStringLiteral("%1 Hz %2 %3 ms (%4 off against %5)")
                                      .arg(rate)
                                      .arg(load)
                                      .arg(pace)
                                      .arg(kadOff)
                                      .arg(refOff);
                    }
                }
                if (kad.joined < 0 || kad.disagree > 0 || kad.logMarked != kad.outsideMarked) {
                    logTrue = false;
                    untrue << QStringLiteral("%1 Hz %2 %3 ms").arg(rate).arg(load).arg(pace);
                }
            }
    out << "\n- Kadrix within one line of the reference in every cell: " << (withinOne ? "met" : "NOT met");
    if (!beyond.isEmpty())
        out << " (" << beyond.join(QStringLiteral("; ")) << ")";
    out << "\n- Kadrix's frame log agreeing with the count on every line, its marks those the count finds: "
        << (logTrue ? "met" : "NOT met");
    if (!untrue.isEmpty())
        out << " (" << untrue.join(QStringLiteral("; ")) << ")";
    out << '\n';
    if (!turns[kEarlier].isEmpty()) {
        // Lines on the refreshes must not cost much more than lines on a
        // timer did.
        double now = 0, before = 0;
        for (int rate : turns[kEarlier].keys())
            for (const QString& load : turns[kEarlier].value(rate).keys())
                for (int pace : turns[kEarlier].value(rate).value(load).keys()) {
                    now += Pooled(turnsOf(kKadrix, rate, load, pace)).cpuMs;
                    before += Pooled(turnsOf(kEarlier, rate, load, pace)).cpuMs;
                }
        out << "- CPU per line (the turns' median), summed over the rows, at most " << kEarlierCpuGoal
            << "x the earlier Kadrix's: " << Ratio(now, before) << "x, "
            << (now <= kEarlierCpuGoal * before ? "met" : "NOT met") << '\n';
    }
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: BenchReport RESULTS-DIR PICTURE.png\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const Recordings rec = ReadRecordings(dir);
    QTextStream out(stdout);
    out << "\n| | Kadrix | bare Qt window | ratio |\n|---|---:|---:|---:|\n";
    const SideBySide sums = PrintSideBySide(out, rec);
    PrintGoals(out, rec, sums);
    PrintRefreshes(out, dir);
    out.flush();
    Draw(QString::fromLocal8Bit(argv[2]), rec.intervals, rec.plays);
    std::printf("\nPicture: %s\n", argv[2]);
    return 0;
}
