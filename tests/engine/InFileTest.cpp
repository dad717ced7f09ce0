#include "InFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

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

// Reads until a flag shows up, as playback would without rewinding.
std::vector<Line> ReadAll(InFile& in)
{
    std::vector<Line> lines;
    do {
        lines.push_back(Read(in));
    } while (!in.AnyFlag() && lines.size() < 100);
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
