// Fuzzes the line source: arbitrary bytes as a file's content, read through
// an in-memory FileApi that may give short reads and fail from some offset
// on. Every line delivered is checked against a plain model of the cleaning
// rules, written here without the read-ahead, the budget or the peeking of
// the real thing, so that the two can only agree by both being right.
//
// Input: three bytes of setup, then the file's content.
//   byte 0  bits 0-3: the most bytes one Read returns (0 = no limit, else
//           from kChunks); bit 4: reads fail from some offset on
//   byte 1  that offset, modulo the content's size + 1
//   byte 2  how many calls to make before rewinding in the middle
#include "InFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

// The model and the checks are not what is being explored: left out of the
// coverage feedback, they cost the fuzzer nothing per byte.
#define KADRIX_NO_COVERAGE __attribute__((no_sanitize("coverage")))

using kadrix::FileApi;
using kadrix::InFile;

namespace {

constexpr std::size_t kBufferSize = 1024;
constexpr std::size_t kLimit = 1023;
constexpr std::size_t kLongest = kLimit - 1;
constexpr std::size_t kRawRead = 512;
constexpr unsigned char kCR = 13;
constexpr unsigned char kCtrlZ = 26;
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kChunks[16] = {kNone, 1, 2, 3, 5, 7, 64, 100, 255, 256, 300, 500, 511, 512, 513, 1000};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "InFileFuzz: %s\n", what);
    std::abort();
}

KADRIX_NO_COVERAGE void Check(bool ok, const char* what)
{
    if (!ok)
        Fail(what);
}

// The file on its disk: how much one read returns, and where reads fail.
struct Disk {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    std::size_t chunk = kNone;
    std::size_t failFrom = kNone;

    // Bytes read at pos into out, or -1.
    KADRIX_NO_COVERAGE long Read(std::size_t pos, std::size_t want, unsigned char* out) const
    {
        if (pos >= failFrom)
            return -1;
        std::size_t n = std::min(std::min(want, chunk), size - std::min(pos, size));
        if (failFrom != kNone)
            n = std::min(n, failFrom - pos);
        std::memcpy(out, data + pos, n);
        return static_cast<long>(n);
    }
};

class DiskFileApi final : public FileApi {
public:
    explicit DiskFileApi(const Disk& disk) : disk_(disk) {}

    long reads = 0;

    Handle Open(const std::string& path) override { return path == "disk" ? 7 : kNoHandle; }
    KADRIX_NO_COVERAGE long Read(Handle handle, unsigned char* buffer, std::size_t size) override
    {
        Check(handle == 7, "read on a handle that was not opened");
        ++reads;
        const long n = disk_.Read(pos_, size, buffer);
        if (n > 0)
            pos_ += static_cast<std::size_t>(n);
        return n;
    }
    bool SeekToStart(Handle) override
    {
        pos_ = 0;
        return true;
    }
    bool Close(Handle) override { return true; }

private:
    const Disk& disk_;
    std::size_t pos_ = 0;
};

// The cleaned text of the whole file, up to the end of its data.
KADRIX_NO_COVERAGE void CleanText(const Disk& disk, std::string& text)
{
    text.clear();
    std::size_t pos = 0;
    for (;;) {
        unsigned char raw[kRawRead];
        const long got = disk.Read(pos, kRawRead, raw);
        if (got <= 0)
            return;
        pos += static_cast<std::size_t>(got);
        std::size_t n = static_cast<std::size_t>(got);

        const auto* ctrlZ = std::find(raw, raw + n, kCtrlZ);
        const bool cut = ctrlZ != raw + n;
        n = static_cast<std::size_t>(ctrlZ - raw);
        bool endsHere = false;
        if (n > 0 && raw[n - 1] == kCR) {
            unsigned char one = 0;
            const long m = disk.Read(pos, 1, &one);
            if (m < 0)
                return; // this raw read is lost with the error
            pos += static_cast<std::size_t>(m);
            if (m == 1 && one == kCtrlZ) {
                --n;
                endsHere = true;
            } else if (m == 1) {
                raw[n - 1] = one;
            }
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (raw[i] != kCR) {
                text += static_cast<char>(raw[i]);
                ++kept;
            }
        }
        if (endsHere || (kept == 0 && cut))
            return;
    }
}

// A line as a piece of the cleaned text.
struct Line {
    std::string_view text;
    bool end = false;
    bool fail = false;
};

// Lines of at most 1022 bytes; the LF right behind a full one belongs to it.
KADRIX_NO_COVERAGE void SplitLines(std::string_view text, std::vector<Line>& lines)
{
    lines.clear();
    std::size_t i = 0;
    for (;;) {
        const std::size_t lf = std::min(text.find('\n', i), text.size());
        Line line{text.substr(i, std::min(lf - i, kLongest))};
        i += line.text.size();
        if (i == text.size()) {
            line.end = true;
            line.fail = line.text.empty();
            lines.push_back(line);
            return;
        }
        if (text[i] == '\n')
            ++i;
        lines.push_back(line);
    }
}

// Drives the line source the way playback does and checks every call.
class Reader {
public:
    Reader(InFile& in, const DiskFileApi& api, std::size_t contentSize)
        : in_(in), api_(api), maxCalls_(8 * static_cast<long>(contentSize) + 64)
    {
    }

    // One ReadLine with the checks that hold for any call; true when the
    // call could not finish its line. The byte at mark is set non-zero first
    // so that the zero the call must write there cannot be a stale one.
    KADRIX_NO_COVERAGE bool Call(std::size_t mark = 0)
    {
        Check(++calls_ < maxCalls_, "no end after many calls");
        buffer_[mark] = 0x55;
        buffer_[kBufferSize - 1] = 0x55;
        const long before = api_.reads;
        in_.ReadLine(buffer_, kLimit, '\n');
        Check(api_.reads - before <= 2 * InFile::kRawReadsPerCall, "too many reads in one call");
        Check(static_cast<unsigned char>(buffer_[kBufferSize - 1]) == 0x55, "byte 1023 written");
        Check(!in_.BadFlag(), "BadFlag set");
        if (!in_.Unfinished())
            return false;
        Check(buffer_[0] == '\0', "an unfinished call gave text");
        Check(!in_.AnyFlag(), "an unfinished call set a flag");
        return true;
    }

    // The next line, after any calls that could not finish it.
    KADRIX_NO_COVERAGE void ExpectNext(const Line& want)
    {
        const std::size_t len = want.text.size();
        while (Call(len)) {
        }
        Check(in_.EndFlag() == want.end, "EndFlag differs from the model");
        Check(in_.FailFlag() == want.fail, "FailFlag differs from the model");
        Check(std::memcmp(buffer_, want.text.data(), len) == 0, "a line differs from the model");
        Check(buffer_[len] == '\0', "no zero byte right after the line");
        for (std::size_t i = 0; i < len; ++i)
            Check(buffer_[i] != '\r' && buffer_[i] != '\x1A', "a CR or Ctrl-Z in a line");
    }

    void ExpectAll(const std::vector<Line>& lines)
    {
        for (const Line& line : lines)
            ExpectNext(line);
    }

private:
    InFile& in_;
    const DiskFileApi& api_;
    long calls_ = 0;
    long maxCalls_;
    char buffer_[kBufferSize];
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    Disk disk;
    disk.data = data + 3;
    disk.size = size - 3;
    disk.chunk = kChunks[data[0] & 15];
    if (data[0] & 16)
        disk.failFrom = data[1] % (disk.size + 1);
    const long rewindAfter = data[2];

    // Kept from run to run: allocations are what costs most under ASan.
    static std::string text;
    static std::vector<Line> model;
    CleanText(disk, text);
    SplitLines(text, model);

    DiskFileApi api(disk);
    InFile in(api);
    in.Open("disk");
    Check(in.IsOpen() && !in.AnyFlag(), "open failed");
    Reader reader(in, api, disk.size);
    reader.ExpectAll(model);

    // At the end: no more reading until a rewind, which starts again.
    const long reads = api.reads;
    reader.ExpectNext({"", true, true});
    Check(api.reads == reads, "a call after the end read the file");
    in.Rewind();
    Check(!in.AnyFlag(), "Rewind at the end left a flag");
    reader.ExpectAll(model);

    // In the middle: whatever was read ahead or begun is forgotten.
    in.Rewind();
    for (long i = 0; i < rewindAfter && !in.AnyFlag(); ++i)
        reader.Call();
    in.Rewind();
    Check(!in.AnyFlag(), "Rewind in the middle left a flag");
    reader.ExpectAll(model);

    in.Close();
    Check(!in.IsOpen(), "Close left the file attached");
    return 0;
}
