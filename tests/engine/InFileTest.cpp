#include "InFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using kadrix::FileApi;
using kadrix::InFile;

namespace {

constexpr std::size_t kBufferSize = 1024;
constexpr std::size_t kLimit = 1023;

struct Line {
    std::string text;
    bool end = false;
    bool fail = false;

    bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Line& line)
{
    os << '"';
    if (line.text.size() > 40)
        os << line.text.substr(0, 20) << "...(" << line.text.size() << " bytes)";
    else
        os << line.text;
    return os << '"' << (line.end ? " End" : "") << (line.fail ? " Fail" : "");
}

Line Read(InFile& in)
{
    char buffer[kBufferSize];
    std::memset(buffer, 0x7F, sizeof buffer);
    in.ReadLine(buffer, kLimit, '\n');
    EXPECT_EQ(buffer[kBufferSize - 1], 0x7F) << "the last byte of the buffer is never written";
    return {std::string(buffer), in.EndFlag(), in.FailFlag()};
}

// Reads until a flag shows up, as playback would without rewinding. The empty
// frames of calls that had to stop before their line was complete are left
// out: the lines are what a call that reads on until done would give.
std::vector<Line> ReadAll(InFile& in)
{
    std::vector<Line> lines;
    int calls = 0;
    do {
        const Line line = Read(in);
        if (!in.Unfinished())
            lines.push_back(line);
        else
            EXPECT_EQ(line, Line{}) << "an unfinished call gives an empty text and no flag";
    } while (!in.AnyFlag() && lines.size() < 100 && ++calls < 100000);
    return lines;
}

Line L(std::string text) { return {std::move(text), false, false}; }
Line LastLine(std::string text) { return {std::move(text), true, false}; }
const Line kEndOfData{"", true, true};

struct ReadCase {
    const char* name;
    std::string bytes;
    std::vector<Line> expected;
};

std::string Rep(std::size_t n, char c) { return std::string(n, c); }

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class InFileLines : public ::testing::TestWithParam<ReadCase> {};

TEST_P(InFileLines, DeliversTheExpectedLinesAndFlags)
{
    TempDir dir;
    InFile in;
    in.Open(dir.Write("in.txt", GetParam().bytes));
    ASSERT_TRUE(in.IsOpen());
    ASSERT_FALSE(in.AnyFlag());
    EXPECT_EQ(ReadAll(in), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    , InFileLines,
    ::testing::Values(
        ReadCase{"LfEndedLines", "A\nB\n", {L("A"), L("B"), kEndOfData}},
        ReadCase{"LastLineWithoutLf", "A\nB", {L("A"), LastLine("B")}},
        ReadCase{"EmptyFile", "", {kEndOfData}},
        ReadCase{"CrLfEndedLines", "A\r\nB\r\n", {L("A"), L("B"), kEndOfData}},
        ReadCase{"CrInsideALine", "a\rb\n", {L("ab"), kEndOfData}},
        ReadCase{"CrAloneEndsNoLine", "A\rB\rC\r", {LastLine("ABC")}},
        ReadCase{"OnlyCrs", "\r\r\r", {kEndOfData}},
        ReadCase{"CtrlZAfterLastLine", "A\r\nB\r\n\x1A", {L("A"), L("B"), kEndOfData}},
        ReadCase{"CtrlZAfterOneByte", "A\x1A", {LastLine("A")}},
        // The data ends there even with whole raw reads behind it.
        ReadCase{"CtrlZAtStart", "\x1A" + Rep(511, 'h') + "more\n", {kEndOfData}},
        ReadCase{"HighBytesTabsAndBlanksKept", " \t\x80\xC0\xFF\t \n", {L(" \t\x80\xC0\xFF\t "), kEndOfData}},
        ReadCase{"CrLfSplitAtReadBoundary", Rep(511, 'x') + "\r\ny\n", {L(Rep(511, 'x')), L("y"), kEndOfData}},
        ReadCase{"CrAtReadBoundaryBeforeText", Rep(511, 'x') + "\rz\n", {L(Rep(511, 'x') + "z"), kEndOfData}},
        ReadCase{"CrAtEndOfFile", "A\r", {LastLine("A")}},
        ReadCase{"RawReadOfOnlyCrsReadsOn", Rep(512, '\r') + "A\n", {L("A"), kEndOfData}},
        // The byte behind the first raw read is a CR as well, so the whole
        // first read cleans down to nothing and the next one must be made.
        ReadCase{"RawReadOfOnlyCrsThenMoreReads", Rep(513, '\r') + "A\n", {L("A"), kEndOfData}},
        ReadCase{"LongCrRunInsideALine", "A" + Rep(5000, '\r') + "B\n", {L("AB"), kEndOfData}},
        // The LF behind a full line still belongs to it across a run of CRs.
        ReadCase{"CrRunBetweenAFullLineAndItsLf", Rep(1022, 'x') + Rep(5000, '\r') + "\ny\n",
                 {L(Rep(1022, 'x')), L("y"), kEndOfData}},
        // One byte of text per raw read: more raw reads than one call may make.
        ReadCase{"SparseTextAmongCrs", [] {
                     std::string s;
                     for (int i = 0; i < 40; ++i)
                         s += Rep(511, '\r') + "x";
                     return s + "\n";
                 }(),
                 {L(Rep(40, 'x')), kEndOfData}},
        // The byte read behind a trailing CR is where the next raw read would
        // have begun, had the CR not been followed up. A Ctrl-Z there is
        // dropped like one at the start of a raw read, and like that one it
        // ends the data: the rest of the file (here "TAIL") is never
        // delivered. The text before the CR still is. Files with no Ctrl-Z
        // right behind such a CR read as before.
        ReadCase{"CtrlZBehindATrailingCr", Rep(512, '\r') + "\x1A", {kEndOfData}},
        ReadCase{"CtrlZBehindATrailingCrEndsTheData", Rep(511, 'A') + "\r\x1ATAIL\n", {LastLine(Rep(511, 'A'))}},
        ReadCase{"CtrlZBehindACrRunEndsTheData", Rep(512, '\r') + "\x1Amore\n", {kEndOfData}},
        // The byte read behind the CR moves the next raw read to byte 513, so
        // the Ctrl-Z at byte 1024 is the last byte of that read, not the first
        // of another, and the text behind it is delivered.
        ReadCase{"ByteBehindATrailingCrShiftsLaterReads", Rep(511, 'A') + "\r\n" + Rep(511, 'B') + "\x1A" "C\n",
                 {L(Rep(511, 'A')), L(Rep(511, 'B') + "C"), kEndOfData}},
        // Bytes 100 to 511 share the raw read with the Ctrl-Z and are dropped.
        ReadCase{"CtrlZAtByte100", Rep(100, 'a') + "\x1A" + Rep(411, 'b') + "c\n", {L(Rep(100, 'a') + "c"), kEndOfData}},
        // A raw read that starts with Ctrl-Z ends the data, whatever follows.
        ReadCase{"CtrlZStartingSecondRawRead", Rep(511, 'a') + "\n\x1A" "more\n", {L(Rep(511, 'a')), kEndOfData}},
        ReadCase{"LineOf1022ThenLf", Rep(1022, 'x') + "\nnext\n", {L(Rep(1022, 'x')), L("next"), kEndOfData}},
        ReadCase{"LastLineOf1022WithoutLf", Rep(1022, 'x'), {LastLine(Rep(1022, 'x'))}},
        ReadCase{"LineOf1023ComesInTwoPieces", Rep(1023, 'x') + "\n", {L(Rep(1022, 'x')), L("x"), kEndOfData}},
        ReadCase{"LineOf2044ThenLf", Rep(2044, 'x') + "\nz", {L(Rep(1022, 'x')), L(Rep(1022, 'x')), LastLine("z")}},
        ReadCase{"LongLastLineEndsWithEndFlag", Rep(2500, 'x'), {L(Rep(1022, 'x')), L(Rep(1022, 'x')), LastLine(Rep(456, 'x'))}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InFile, StoresZeroBytesLikeAnyOther)
{
    TempDir dir;
    InFile in;
    in.Open(dir.Write("zero.txt", std::string("ab\0cd\n", 6)));
    char buffer[kBufferSize];
    in.ReadLine(buffer, kLimit, '\n');
    EXPECT_EQ(std::string(buffer, 6), std::string("ab\0cd\0", 6));
    EXPECT_STREQ(buffer, "ab");
    EXPECT_FALSE(in.AnyFlag());
}

TEST(InFile, ReadLineWithAFlagSetConsumesNothing)
{
    TempDir dir;
    const auto path = dir.Write("ab.txt", "A\nB\n");
    InFile in;
    in.Open(path);
    EXPECT_EQ(Read(in), L("A"));
    in.Open(path); // already attached: FailFlag alone, file kept
    EXPECT_TRUE(in.IsOpen());
    EXPECT_EQ(Read(in), (Line{"", false, true}));
    in.ClearState();
    EXPECT_EQ(Read(in), L("B"));
}

TEST(InFile, ReadLineAfterTheEndAddsFailFlag)
{
    TempDir dir;
    InFile in;
    in.Open(dir.Write("a.txt", "A"));
    EXPECT_EQ(Read(in), LastLine("A"));
    EXPECT_EQ(Read(in), kEndOfData);
}

TEST(InFile, RewindAfterTheEndStartsAgain)
{
    TempDir dir;
    InFile in;
    in.Open(dir.Write("a.txt", "first\nsecond\n"));
    ReadAll(in);
    ASSERT_TRUE(in.EndFlag());
    in.Rewind();
    EXPECT_FALSE(in.AnyFlag());
    EXPECT_EQ(ReadAll(in), (std::vector<Line>{L("first"), L("second"), kEndOfData}));
}

// Rewind in the middle of a file: what was read ahead, a line a call could
// not finish and an end of the data already seen belong to the old position.
TEST(InFile, RewindInTheMiddleStartsAgainFromTheFirstByte)
{
    struct Case {
        const char* name;
        std::string bytes;
        int callsBeforeRewind;
        std::vector<Line> expected;
    } cases[] = {
        {"read-ahead holds more lines", "one\ntwo\nthree\n", 1, {L("one"), L("two"), L("three"), kEndOfData}},
        {"a line waits behind a CR run", "A" + Rep(5000, '\r') + "B\n", 1, {L("AB"), kEndOfData}},
        {"the data ends with the read-ahead", "x\n" + Rep(509, 'y') + "\r\x1Atail\n", 1, {L("x"), LastLine(Rep(509, 'y'))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        InFile in;
        in.Open(dir.Write("in.txt", c.bytes));
        for (int i = 0; i < c.callsBeforeRewind; ++i)
            Read(in);
        ASSERT_FALSE(in.AnyFlag());
        in.Rewind();
        EXPECT_FALSE(in.AnyFlag());
        EXPECT_EQ(ReadAll(in), c.expected);
    }
}

TEST(InFile, RewindWithoutAFileSetsFailFlag)
{
    InFile in;
    in.Rewind();
    EXPECT_TRUE(in.FailFlag());
    EXPECT_FALSE(in.EndFlag());
}

TEST(InFile, CloseThenOpenClearsFlagsOfThePreviousFile)
{
    TempDir dir;
    InFile in;
    in.Open(dir.Write("empty.txt", ""));
    Read(in);
    ASSERT_TRUE(in.EndFlag() && in.FailFlag());
    in.Close();
    EXPECT_FALSE(in.IsOpen());
    EXPECT_TRUE(in.EndFlag() && in.FailFlag()) << "Close leaves the flags alone";
    in.Open(dir.Write("good.txt", "good\n"));
    EXPECT_FALSE(in.AnyFlag());
    EXPECT_EQ(Read(in), L("good"));
}

TEST(InFile, CloseWithNothingAttachedChangesNothing)
{
    InFile in;
    in.Rewind(); // FailFlag
    in.Close();
    EXPECT_TRUE(in.FailFlag());
    EXPECT_FALSE(in.IsOpen());
    in.ClearState();
    in.Close();
    EXPECT_FALSE(in.AnyFlag());
}

// A file held in memory whose calls can be made to fail.
class FakeFileApi : public FileApi {
public:
    std::string bytes;
    long failReadAtCall = -1;  // Read returns -1 on this call (0-based)
    long throwAtCall = -1;     // Read throws on this call
    bool refuseSeek = false;
    bool refuseClose = false;
    long readCalls = 0;
    std::size_t pos = 0;

    Handle Open(const std::string& path) override { return path == "fake" ? 3 : kNoHandle; }
    long Read(Handle, unsigned char* buffer, std::size_t size) override
    {
        const long call = readCalls++;
        if (call == throwAtCall)
            throw std::bad_alloc();
        if (call == failReadAtCall)
            return -1;
        const std::size_t n = std::min(size, bytes.size() - pos);
        std::memcpy(buffer, bytes.data() + pos, n);
        pos += n;
        return static_cast<long>(n);
    }
    bool SeekToStart(Handle) override
    {
        if (refuseSeek)
            return false;
        pos = 0;
        return true;
    }
    bool Close(Handle) override { return !refuseClose; }
};

// A call makes a bounded number of reads whatever the file holds; a file of
// CRs alone gives empty frames with no flag, then its end, and loops.
TEST(InFile, EachCallReadsABoundedAmount)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Line> expected;
    } cases[] = {
        {"only CRs", Rep(1 << 20, '\r'), {kEndOfData}},
        {"a line among CRs", Rep(100000, '\r') + "A" + Rep(100000, '\r') + "\n", {L("A"), kEndOfData}},
        {"one byte of text per raw read", [] {
             std::string s;
             for (int i = 0; i < 2000; ++i)
                 s += Rep(511, '\r') + "x";
             return s;
         }(),
         {L(Rep(1022, 'x')), LastLine(Rep(978, 'x'))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFileApi api;
        api.bytes = c.bytes;
        InFile in(api);
        in.Open("fake");
        for (int round = 0; round < 2; ++round) {
            std::vector<Line> lines;
            long calls = 0;
            long mostReads = 0;
            do {
                const long before = api.readCalls;
                const Line line = Read(in);
                mostReads = std::max(mostReads, api.readCalls - before);
                if (in.Unfinished())
                    EXPECT_EQ(line, Line{});
                else
                    lines.push_back(line);
            } while (!in.AnyFlag() && ++calls < 1000000);
            // Each raw read may bring the one byte read behind a trailing CR.
            EXPECT_LE(mostReads, 2 * InFile::kRawReadsPerCall);
            EXPECT_EQ(lines, c.expected);
            in.Rewind();
            ASSERT_FALSE(in.AnyFlag());
        }
    }
}

TEST(InFile, ReadErrorCountsAsTheEndOfTheData)
{
    struct Case {
        const char* name;
        std::string bytes;
        long failAt;
        std::vector<Line> expected;
    } cases[] = {
        {"at the first read", "A\n", 0, {kEndOfData}},
        {"inside a line", Rep(512, 'a') + "bc\n", 1, {LastLine(Rep(512, 'a'))}},
        {"after a whole line", Rep(511, 'a') + "\nbc\n", 1, {L(Rep(511, 'a')), kEndOfData}},
        {"on the byte behind a CR", Rep(511, 'a') + "\r\nbc\n", 1, {kEndOfData}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFileApi api;
        api.bytes = c.bytes;
        api.failReadAtCall = c.failAt;
        InFile in(api);
        in.Open("fake");
        EXPECT_EQ(ReadAll(in), c.expected);
    }
}

TEST(InFile, RewindThatCannotSeekKeepsEndFlag)
{
    FakeFileApi api;
    api.bytes = "A";
    InFile in(api);
    in.Open("fake");
    Read(in);
    api.refuseSeek = true;
    in.Rewind();
    EXPECT_TRUE(in.EndFlag());
    EXPECT_TRUE(in.FailFlag());
}

TEST(InFile, CloseThatTheSystemRefusesSetsFailFlag)
{
    FakeFileApi api;
    api.refuseClose = true;
    InFile in(api);
    in.Open("fake");
    in.Close();
    EXPECT_FALSE(in.IsOpen());
    EXPECT_TRUE(in.FailFlag());
}

TEST(InFile, InternalErrorSetsBadFlagAndRewindThenDoesNothing)
{
    FakeFileApi api;
    api.bytes = Rep(512, 'x') + "tail\n";
    api.throwAtCall = 1; // the refill in the middle of the first line
    InFile in(api);
    in.Open("fake");
    char buffer[kBufferSize];
    in.ReadLine(buffer, kLimit, '\n');
    EXPECT_TRUE(in.BadFlag());
    EXPECT_FALSE(in.EndFlag());
    EXPECT_FALSE(in.FailFlag());
    EXPECT_EQ(std::strlen(buffer), 512u);

    in.Rewind();
    EXPECT_TRUE(in.BadFlag());
    EXPECT_FALSE(in.EndFlag() || in.FailFlag());
    EXPECT_EQ(api.pos, 512u) << "Rewind with BadFlag set must not move";

    EXPECT_EQ(Read(in), (Line{"", false, true}));
    in.ClearState();
    EXPECT_EQ(Read(in), L("tail"));
}

} // namespace

// How far into the file each line handed out reaches: its CRs and LF count,
// across the edge of two raw reads too, and so does the rest of a raw read
// that a Ctrl-Z dropped.
TEST(InFile, ConsumedCountsTheFilesBytesBehindEachLine)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::int64_t> consumed; // after each read, up to the end
    } cases[] = {
        {"plain lines", "ab\ncd\n", {3, 6, 6}},
        {"no final LF", "ab\ncd", {3, 5}},
        {"CR LF", "ab\r\ncd\r\n", {4, 8, 8}},
        {"CR LF across two raw reads", std::string(511, 'a') + "\r\nx", {513, 514}},
        {"CRs inside a line", "a\r\r\rb\nc", {6, 7}},
        {"Ctrl-Z", "ab\n\x1a" + std::string(508, 'z') + "later", {512, 517}},
        {"long line in pieces", std::string(1500, 'a') + "\n", {1022, 1501, 1501}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        InFile in;
        in.Open(dir.Write("c.txt", c.bytes));
        EXPECT_EQ(in.Consumed(), 0);
        EXPECT_EQ(in.Size(), std::int64_t(c.bytes.size()));
        std::vector<std::int64_t> consumed;
        while (!in.AnyFlag() && consumed.size() < 10) {
            Read(in);
            consumed.push_back(in.Consumed());
        }
        EXPECT_EQ(consumed, c.consumed);
        in.Rewind();
        EXPECT_EQ(in.Consumed(), 0) << "after a rewind";
    }
}
