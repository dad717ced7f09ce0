// The cost of the worst file: a file of nothing but CRs, played tick after
// tick through Playback::TimerTimer, side by side with an ordinary text file
// in the same run. Every line of the CR file cleans down to nothing, so each
// of its ticks is spent skipping CRs; the goal is that such a tick costs no
// more than a tick of ordinary text.
//
// usage: WorstFileBench                 a CR file of 1024 MiB
//        WORST_FILE_MIB=64 WorstFileBench
//        BENCH_QUICK=1 WorstFileBench   64 MiB
//
// Both files are written into a fresh temporary folder (real bytes, nothing
// sparse) and removed at the end. The CR file is played from its first byte
// until it has looped once; the text file (CR LF lines of 20 to 100
// characters, looping) gets the same number of ticks. The two take turns in
// batches of 1000 ticks so that both meet the same load. Per tick: CPU time
// (CLOCK_THREAD_CPUTIME_ID over each batch, so the mean, and the part of it
// spent in the kernel) and wall time (each tick on its own, so the longest
// and the 99.9th percentile).
#include "Playback.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBatch = 1000;

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The thread's CPU time in the kernel: the share of the file's system calls.
double ThreadSystemSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
}

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kadrix-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary folder");
        path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string File(const char* name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Written through to the disk before the ticks start, so that the kernel's
// write-back of a fresh gigabyte does not show as slow ticks.
void WriteFile(const std::string& path, const std::string& chunk, std::uint64_t bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    bool ok = true;
    for (std::uint64_t left = bytes; ok && left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
        ok = ::write(fd, chunk.data(), n) == static_cast<ssize_t>(n);
        left -= n;
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        throw std::runtime_error("cannot write " + path);
}

void WriteCrs(const std::string& path, std::uint64_t bytes)
{
    WriteFile(path, std::string(1 << 20, '\r'), bytes);
}

// Prose-like CR LF lines of 20 to 100 characters, the same at every run.
void WriteText(const std::string& path, std::uint64_t bytes)
{
    static const char* const kWords[] = {"the", "line", "shows", "at", "every", "tick", "строка", "сменяет",
                                         "предыдущую", "Kadrix", "plays", "a", "file", "of", "text", "and",
                                         "loops", "back", "to", "its", "first", "one", "слово", "кадр"};
    std::string text;
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    while (text.size() < bytes) {
        std::string line;
        const std::size_t length = 20 + next() % 81;
        while (line.size() < length) {
            if (!line.empty())
                line += ' ';
            line += kWords[next() % std::size(kWords)];
        }
        line.resize(length);
        line += "\r\n";
        text += line;
    }
    WriteFile(path, text, text.size());
}

struct Player {
    explicit Player(const char* n) : name(n) {}

    const char* name;
    std::uint64_t bytes = 0;
    kadrix::Playback playback;
    long ticks = 0;
    long loops = 0;
    double cpuSeconds = 0;
    double systemSeconds = 0;
    std::vector<float> wallMicros;

    // One batch of ticks.
    void Play(int n)
    {
        const double cpu0 = ThreadCpuSeconds();
        const double sys0 = ThreadSystemSeconds();
        for (int i = 0; i < n; ++i) {
            const bool atEnd = playback.File().EndFlag();
            const auto t0 = Clock::now();
            playback.TimerTimer();
            const auto t1 = Clock::now();
            wallMicros.push_back(std::chrono::duration<float, std::micro>(t1 - t0).count());
            if (atEnd)
                ++loops;
        }
        cpuSeconds += ThreadCpuSeconds() - cpu0;
        systemSeconds += ThreadSystemSeconds() - sys0;
        ticks += n;
    }

    double CpuMicrosPerTick() const { return cpuSeconds * 1e6 / double(ticks); }
    double SystemMicrosPerTick() const { return systemSeconds * 1e6 / double(ticks); }
    float Longest() const { return *std::max_element(wallMicros.begin(), wallMicros.end()); }
    float Percentile(double p) const
    {
        std::vector<float> sorted = wallMicros;
        const auto k = static_cast<std::size_t>(p * double(sorted.size() - 1));
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(k), sorted.end());
        return sorted[k];
    }
};

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

std::uint64_t CrFileBytes()
{
    if (const char* mib = std::getenv("WORST_FILE_MIB"))
        return std::max<std::uint64_t>(1, std::strtoull(mib, nullptr, 10)) << 20;
    const char* quick = std::getenv("BENCH_QUICK");
    return (quick && *quick && std::string(quick) != "0" ? 64ull : 1024ull) << 20;
}

int Run()
{
    TempFolder folder;
    Player crs{"CRs only"};
    Player text{"ordinary text"};
    crs.bytes = CrFileBytes();
    text.bytes = 8ull << 20;
    const std::string crPath = folder.File("crs.txt");
    const std::string textPath = folder.File("text.txt");
    std::printf("Writing %llu MiB of CRs and %llu MiB of text...\n",
                static_cast<unsigned long long>(crs.bytes >> 20),
                static_cast<unsigned long long>(text.bytes >> 20));
    std::fflush(stdout);
    WriteCrs(crPath, crs.bytes);
    WriteText(textPath, text.bytes);
    crs.playback.OpenFile(crPath);
    text.playback.OpenFile(textPath);
    const std::string loadBefore = LoadAverage();

    // The CR file to its end and back to its first byte; each batch of it
    // is matched by one of the text file.
    while (crs.loops == 0) {
        crs.Play(kBatch);
        text.Play(kBatch);
    }

    std::printf("\nThe worst file, engine only (Playback::TimerTimer); load average %s before, %s after\n\n",
                loadBefore.c_str(), LoadAverage().c_str());
    std::printf("%-14s %9s %9s %6s %12s %12s %14s %12s\n", "file", "size MiB", "ticks", "loops", "CPU us/tick",
                "of it sys", "p99.9 wall us", "longest us");
    for (const Player* p : {&crs, &text})
        std::printf("%-14s %9llu %9ld %6ld %12.3f %12.3f %14.1f %12.1f\n", p->name,
                    static_cast<unsigned long long>(p->bytes >> 20), p->ticks, p->loops, p->CpuMicrosPerTick(),
                    p->SystemMicrosPerTick(), p->Percentile(0.999), p->Longest());
    const double cpuRatio = crs.CpuMicrosPerTick() / text.CpuMicrosPerTick();
    const double longestRatio = double(crs.Longest()) / double(text.Longest());
    std::printf("%-14s %9s %9s %6s %12.2f %12s %14.2f %12.2f\n", "CRs / text", "", "", "", cpuRatio, "",
                double(crs.Percentile(0.999)) / double(text.Percentile(0.999)), longestRatio);
    std::printf("\nGoal, a tick of the CR file no worse than one of text: CPU per tick %s, longest tick %s\n",
                cpuRatio <= 1.0 ? "met" : "MISSED", longestRatio <= 1.0 ? "met" : "MISSED");
    return 0;
}

} // namespace

int main()
{
    try {
        return Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "WorstFileBench: %s\n", e.what());
        return 1;
    }
}
