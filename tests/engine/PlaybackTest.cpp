#include "Error.h"
#include "Playback.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace kadrix;

namespace {

class Recorder : public PlaybackListener, public RecentFiles {
public:
    std::vector<Property> changes;
    std::vector<std::pair<std::string, int>> added;

    void PropertyChanged(Property property) override { changes.push_back(property); }
    void Add(const std::string& name, int userData) override { added.emplace_back(name, userData); }
};

enum class Mode { NoFile, Playing, Paused };

class PlaybackTest : public ::testing::Test {
protected:
    PlaybackTest()
    {
        playback.SetListener(&recorder);
        playback.SetRecentFiles(&recorder);
    }

    const PlaybackState& S() const { return playback.State(); }

    Mode CurrentMode() const
    {
        const bool open = playback.File().IsOpen();
        if (!open && !S().Timer.Enabled && !S().Start1.Enabled && !S().Stop1.Enabled)
            return Mode::NoFile;
        if (open && S().Timer.Enabled && !S().Start1.Enabled && S().Stop1.Enabled)
            return Mode::Playing;
        if (open && !S().Timer.Enabled && S().Start1.Enabled && !S().Stop1.Enabled)
            return Mode::Paused;
        ADD_FAILURE() << "not one of the three playback states";
        return Mode::NoFile;
    }

    // The captions shown by n ticks.
    std::vector<std::string> Ticks(int n)
    {
        std::vector<std::string> shown;
        for (int i = 0; i < n; ++i) {
            playback.TimerTimer();
            shown.push_back(S().Label.Caption);
        }
        return shown;
    }

    std::string OpenNew(const std::string& name, const std::string& bytes)
    {
        const auto path = dir.Write(name, bytes);
        playback.OpenFile(path);
        return path;
    }

    TempDir dir;
    Recorder recorder;
    Playback playback;
};

using Captions = std::vector<std::string>;

TEST_F(PlaybackTest, StartsWithNoFile)
{
    EXPECT_EQ(CurrentMode(), Mode::NoFile);
    EXPECT_EQ(S().Timer.Interval, 1000u);
    EXPECT_TRUE(S().Wrap1.Checked);
    EXPECT_FALSE(S().OEMAnsi1.Checked);
    EXPECT_EQ(S().Label.Caption, "");
    EXPECT_EQ(S().Caption, "Kadrix: ");
    EXPECT_EQ(S().Title, "Kadrix: ");
}

TEST_F(PlaybackTest, OpenFileStartsPlayingAndShowsTheFirstLineAtTheFirstTick)
{
    const auto path = OpenNew("a.txt", "one\ntwo\n");
    EXPECT_EQ(CurrentMode(), Mode::Playing);
    EXPECT_EQ(S().Caption, "Kadrix: " + path);
    EXPECT_EQ(S().Title, "Kadrix: " + path);
    EXPECT_EQ(recorder.added, (std::vector<std::pair<std::string, int>>{{path, 0}}));
    EXPECT_EQ(S().Label.Caption, "") << "nothing is shown before the first tick";
    EXPECT_EQ(Ticks(1), Captions{"one"});
}

TEST_F(PlaybackTest, StartAndStopWriteTheirThreePropertiesInOrder)
{
    playback.Start1Click();
    EXPECT_EQ(recorder.changes,
              (std::vector{Property::TimerEnabled, Property::Start1Enabled, Property::Stop1Enabled}));
    recorder.changes.clear();
    playback.Stop1Click();
    EXPECT_EQ(recorder.changes,
              (std::vector{Property::TimerEnabled, Property::Start1Enabled, Property::Stop1Enabled}));
    EXPECT_FALSE(S().Timer.Enabled);
    EXPECT_TRUE(S().Start1.Enabled);
    EXPECT_FALSE(S().Stop1.Enabled);
}

TEST_F(PlaybackTest, FailedOpenReportsTheNameAndStopsButKeepsWhatIsShown)
{
    const auto good = OpenNew("good.txt", "shown\n");
    Ticks(1);
    recorder.added.clear();
    const auto missing = (dir.Path() / "missing.txt").string();
    try {
        playback.OpenFile(missing);
        FAIL() << "no error raised";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Проблема с файлом: " + missing);
    }
    EXPECT_EQ(CurrentMode(), Mode::NoFile);
    EXPECT_FALSE(playback.File().AnyFlag());
    EXPECT_EQ(S().Label.Caption, "shown");
    EXPECT_EQ(S().Caption, "Kadrix: " + good);
    EXPECT_EQ(S().Title, "Kadrix: " + good);
    EXPECT_TRUE(recorder.added.empty());
    EXPECT_EQ(Ticks(2), (Captions{"shown", "shown"})) << "ticks after the failure change nothing";
}

TEST_F(PlaybackTest, FailedOpenMessagesKeepTheNameAsPassed)
{
    struct Row {
        const char* what;
        std::string name;
    } rows[] = {
        {"no name", ""},
        {"a Cyrillic name in no folder", "/no/such/dir/файл.txt"},
        {"bytes that are no UTF-8", "\xFF\xFE"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        try {
            playback.OpenFile(row.name);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "Проблема с файлом: " + row.name);
        }
        EXPECT_EQ(S().Caption, "Kadrix: ");
    }
}

TEST_F(PlaybackTest, GoodFileAfterAFailedOnePlaysNormally)
{
    EXPECT_THROW(playback.OpenFile(dir.Path().string()), Error);
    OpenNew("good.txt", "1\n2");
    EXPECT_EQ(CurrentMode(), Mode::Playing);
    EXPECT_EQ(Ticks(3), (Captions{"1", "2", "1"}));
}

TEST_F(PlaybackTest, OpeningAnotherFileWhilePlayingStartsItFromItsFirstLine)
{
    OpenNew("a.txt", "a1\na2\na3\n");
    Ticks(2);
    OpenNew("b.txt", "b1\nb2\n");
    EXPECT_EQ(CurrentMode(), Mode::Playing);
    EXPECT_EQ(Ticks(2), (Captions{"b1", "b2"}));
}

TEST_F(PlaybackTest, LoopModeShowsAnEmptyFrameAfterAFinalLf)
{
    OpenNew("abc.txt", "1\n2\n3\n");
    EXPECT_EQ(Ticks(7), (Captions{"1", "2", "3", "", "1", "2", "3"}));
}

TEST_F(PlaybackTest, LoopModeWithoutFinalLfGoesStraightBack)
{
    OpenNew("abc.txt", "1\n2\n3");
    EXPECT_EQ(Ticks(5), (Captions{"1", "2", "3", "1", "2"}));
}

TEST_F(PlaybackTest, WithoutLoopModePlaybackFinishesOneTickAfterTheEnd)
{
    struct Case {
        const char* name;
        std::string bytes;
        Captions shown;
    } cases[] = {
        {"no final LF", "1\n2\n3", {"1", "2", "3", "3", "3"}},
        {"final LF", "1\n2\n3\n", {"1", "2", "3", "", "", ""}},
    };
    playback.Wrap1Click();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenNew("f.txt", c.bytes);
        const auto n = static_cast<int>(c.shown.size());
        EXPECT_EQ(Ticks(n - 2), Captions(c.shown.begin(), c.shown.end() - 2));
        EXPECT_EQ(CurrentMode(), Mode::Playing);
        EXPECT_EQ(Ticks(2), Captions(c.shown.end() - 2, c.shown.end()));
        EXPECT_EQ(CurrentMode(), Mode::NoFile);
        EXPECT_FALSE(playback.File().AnyFlag());
    }
}

// The number in its file of each line shown: the pieces of a line too long
// for one tick share one, the empty frame after a final LF has one of its
// own, and a loop counts from 1 again.
TEST_F(PlaybackTest, LineNumbersFollowTheFilesLines)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::uint64_t> numbers;
    } cases[] = {
        {"final LF", "1\n2\n3\n", {1, 2, 3, 4, 1, 2}},
        {"no final LF", "1\n2", {1, 2, 1, 2}},
        {"long line in pieces", std::string(1500, 'a') + "\nb", {1, 1, 2, 1, 1}},
        {"line that fills a tick", std::string(1022, 'a') + "\nb", {1, 2, 1}},
        {"CRLF", "1\r\n2\r\n", {1, 2, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenNew("n.txt", c.bytes);
        std::vector<std::uint64_t> numbers;
        for (std::size_t i = 0; i < c.numbers.size(); ++i) {
            playback.TimerTimer();
            numbers.push_back(playback.LineNumber());
        }
        EXPECT_EQ(numbers, c.numbers);
    }
}

TEST_F(PlaybackTest, LoopModeIsDecidedAtTheTickThatFindsTheEnd)
{
    OpenNew("ab.txt", "a\nb");
    Ticks(2); // b read, the end met
    playback.Wrap1Click();
    playback.Wrap1Click();
    playback.Wrap1Click(); // off now
    Ticks(1);
    EXPECT_EQ(CurrentMode(), Mode::NoFile);
}

TEST_F(PlaybackTest, EmptyFileShowsEmptyFramesThenLoopsOrFinishes)
{
    OpenNew("empty.txt", "");
    EXPECT_EQ(Ticks(3), (Captions{"", "", ""}));
    EXPECT_EQ(CurrentMode(), Mode::Playing);
    playback.Wrap1Click();
    Ticks(1);
    EXPECT_EQ(CurrentMode(), Mode::NoFile);
}

TEST_F(PlaybackTest, LongLineComesInPiecesAndStillLoops)
{
    OpenNew("long.txt", std::string(1500, 'x') + "\nend");
    EXPECT_EQ(Ticks(4), (Captions{std::string(1022, 'x'), std::string(478, 'x'), "end",
                                  std::string(1022, 'x')}));
}

// A tick skips at most one raw read of CRs, so such a file plays as empty
// frames and still comes to its end.
TEST_F(PlaybackTest, FileOfCrsShowsEmptyFramesAndStillLoopsOrFinishes)
{
    OpenNew("crs.txt", std::string(10 * 512, '\r'));
    int ticks = 0;
    while (!playback.File().EndFlag() && ticks < 100) {
        Ticks(1);
        ++ticks;
        EXPECT_EQ(S().Label.Caption, "");
    }
    EXPECT_GT(ticks, 1);
    EXPECT_TRUE(playback.File().EndFlag());
    Ticks(1);
    EXPECT_FALSE(playback.File().EndFlag()) << "looped back to the first byte";
    EXPECT_EQ(CurrentMode(), Mode::Playing);

    playback.Wrap1Click();
    for (ticks = 0; CurrentMode() != Mode::NoFile && ticks < 100; ++ticks)
        Ticks(1);
    EXPECT_EQ(CurrentMode(), Mode::NoFile);
}

TEST_F(PlaybackTest, LineIsShownUpToItsFirstZeroByte)
{
    OpenNew("zero.txt", std::string("vis\0ible\nnext\n", 14));
    EXPECT_EQ(Ticks(2), (Captions{"vis", "next"}));
}

TEST_F(PlaybackTest, DosToWinConvertsTheNextLineOnly)
{
    const std::string dos = "\x8F\xE0\xA8\xA2\xA5\xE2"; // Привет in CP866
    const std::string win = "\xCF\xF0\xE8\xE2\xE5\xF2"; // and in CP1251
    OpenNew("dos.txt", dos + "\n" + dos + "\n" + dos + "\n");
    EXPECT_EQ(Ticks(1), Captions{dos});
    playback.OEMAnsi1Click();
    EXPECT_TRUE(S().OEMAnsi1.Checked);
    EXPECT_EQ(S().Label.Caption, dos) << "what is shown stays until the next tick";
    EXPECT_FALSE(S().Label.CaptionIsAnsi);
    EXPECT_EQ(Ticks(1), Captions{win});
    EXPECT_TRUE(S().Label.CaptionIsAnsi);
    playback.OEMAnsi1Click();
    EXPECT_TRUE(S().Label.CaptionIsAnsi) << "until the next tick";
    EXPECT_EQ(Ticks(1), Captions{dos});
    EXPECT_FALSE(S().Label.CaptionIsAnsi);
}

TEST_F(PlaybackTest, TicksWithoutAFileChangeNothing)
{
    recorder.changes.clear();
    Ticks(3);
    EXPECT_TRUE(recorder.changes.empty());
}

TEST_F(PlaybackTest, SpaceTogglesBetweenPlayingAndPausedAndResumesAtTheNextLine)
{
    playback.FormKeyPress(' ');
    EXPECT_EQ(CurrentMode(), Mode::NoFile);
    OpenNew("abc.txt", "1\n2\n3\n");
    Ticks(1);
    playback.FormKeyPress(' ');
    EXPECT_EQ(CurrentMode(), Mode::Paused);
    playback.FormKeyPress(' ');
    EXPECT_EQ(CurrentMode(), Mode::Playing);
    EXPECT_EQ(Ticks(1), Captions{"2"});
}

TEST_F(PlaybackTest, OtherKeysAreIgnored)
{
    OpenNew("a.txt", "a\n");
    recorder.changes.clear();
    for (char key : {'a', '=', '\r', '\0', '\x1B', static_cast<char>(0xAB)})
        playback.FormKeyPress(key);
    EXPECT_TRUE(recorder.changes.empty());
}

TEST_F(PlaybackTest, IntervalStepsAndBounds)
{
    constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
    struct Case {
        std::uint32_t from;
        char key;
        std::uint32_t to;
    } cases[] = {
        {1000, '+', 990}, {20, '+', 10}, {10, '+', 10},      {15, '+', 15},
        {0, '+', 0},      {10, '-', 20}, {1000, '-', 1010},  {0, '-', 10},
        {kMax - 10, '-', kMax},          {kMax - 5, '-', kMax}, {kMax, '-', kMax},
    };
    for (const auto& c : cases) {
        playback.SetTimerInterval(c.from);
        recorder.changes.clear();
        playback.FormKeyPress(c.key);
        EXPECT_EQ(S().Timer.Interval, c.to) << c.from << ' ' << c.key;
        EXPECT_EQ(recorder.changes.empty(), c.from == c.to) << "a change is announced, no change is not";
    }
}

TEST_F(PlaybackTest, IntervalOfZeroRaisesNoTick)
{
    playback.Start1Click();
    EXPECT_TRUE(playback.TimerTicks());
    playback.SetTimerInterval(0);
    EXPECT_FALSE(playback.TimerTicks());
    playback.SetTimerInterval(10);
    playback.Stop1Click();
    EXPECT_FALSE(playback.TimerTicks());
}

TEST_F(PlaybackTest, UpdateTitleSetsCaptionThenTitle)
{
    recorder.changes.clear();
    playback.UpdateTitle("/x/a.txt");
    EXPECT_EQ(S().Caption, "Kadrix: /x/a.txt");
    EXPECT_EQ(S().Title, "Kadrix: /x/a.txt");
    EXPECT_EQ(recorder.changes, (std::vector{Property::Caption, Property::Title}));
}

} // namespace

namespace {

// A frame as the window shows it: the caption and its line's number.
struct Frame {
    std::string caption;
    std::uint64_t line = 0;
    bool operator==(const Frame&) const = default;
};

void PrintTo(const Frame& f, std::ostream* os)
{
    *os << f.line << ":\"" << (f.caption.size() > 20 ? f.caption.substr(0, 20) + "..." : f.caption) << '"';
}

struct StepCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const StepCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlaybackSteps : public PlaybackTest, public ::testing::WithParamInterface<StepCase> {
protected:
    Frame Shown() const { return {S().Label.Caption, playback.LineNumber()}; }
    std::vector<Frame> Step(StepKey key, int n)
    {
        std::vector<Frame> shown;
        for (int i = 0; i < n; ++i) {
            playback.FormKeyDown(key);
            shown.push_back(Shown());
        }
        return shown;
    }
};

} // namespace

// Right, Left and Home while paused show the very frames ticks show, by the
// same rules: the empty frame after a final LF, a long line in pieces, CRs
// dropped, a loop back to the first line; a resume goes on from the frame
// on show.
TEST_P(PlaybackSteps, ShowTheFramesTicksShow)
{
    constexpr int kFrames = 9; // more than one pass of each file
    OpenNew("s.txt", GetParam().bytes);
    std::vector<Frame> ticked;
    for (int i = 0; i < kFrames; ++i) {
        playback.TimerTimer();
        ticked.push_back(Shown());
    }

    OpenNew("s.txt", GetParam().bytes);
    playback.Stop1Click();
    EXPECT_EQ(Step(StepKey::Next, kFrames), ticked);
    EXPECT_EQ(CurrentMode(), Mode::Paused);

    // Back through the pass on show, as far as its first frame and no
    // further: a pass starts where the line numbers start again.
    std::size_t pass = kFrames - 1;
    while (pass > 0 && ticked[pass].line >= ticked[pass - 1].line)
        --pass;
    std::vector<Frame> back;
    for (std::size_t i = kFrames - 1; i-- > pass;)
        back.push_back(ticked[i]);
    back.push_back(ticked[pass]);
    EXPECT_EQ(Step(StepKey::Previous, int(back.size())), back);

    EXPECT_EQ(Step(StepKey::First, 1), std::vector<Frame>{ticked[0]});
    Step(StepKey::Next, 2);
    Step(StepKey::Previous, 1);
    EXPECT_EQ(Shown(), ticked[1]);
    playback.Start1Click();
    EXPECT_EQ(Ticks(1), Captions{ticked[2].caption}) << "playing goes on after the frame on show";
}

INSTANTIATE_TEST_SUITE_P(Files, PlaybackSteps,
                         ::testing::Values(StepCase{"FinalLf", "one\ntwo\nthree\n"},
                                           StepCase{"NoFinalLf", "one\ntwo\nthree"},
                                           StepCase{"LongLineInPieces", std::string(1500, 'x') + "\nend\n"},
                                           StepCase{"CrLf", "one\r\ntwo\r\n"},
                                           StepCase{"RunOfCrs", "a\n" + std::string(1600, '\r') + "b\n"},
                                           StepCase{"Empty", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlaybackTest, StepKeysDoNothingWhilePlayingOrWithoutAFile)
{
    for (StepKey key : {StepKey::Next, StepKey::Previous, StepKey::First})
        playback.FormKeyDown(key);
    EXPECT_EQ(S().Label.Caption, "");
    EXPECT_TRUE(recorder.changes.empty());

    OpenNew("p.txt", "a\nb\nc\n");
    Ticks(2);
    recorder.changes.clear();
    for (StepKey key : {StepKey::Next, StepKey::Previous, StepKey::First})
        playback.FormKeyDown(key);
    EXPECT_EQ(S().Label.Caption, "b");
    EXPECT_EQ(playback.LineNumber(), 2u);
    EXPECT_TRUE(recorder.changes.empty());
    EXPECT_EQ(Ticks(1), Captions{"c"});
}

TEST_F(PlaybackTest, StepsWithoutLoopModeStopAtTheEndAndKeepTheFileOpen)
{
    OpenNew("e.txt", "a\nb");
    playback.Wrap1Click();
    playback.Stop1Click();
    playback.FormKeyDown(StepKey::Next);
    playback.FormKeyDown(StepKey::Next);
    playback.FormKeyDown(StepKey::Next);
    EXPECT_EQ(S().Label.Caption, "b");
    EXPECT_EQ(CurrentMode(), Mode::Paused);
    playback.FormKeyDown(StepKey::Previous);
    EXPECT_EQ(S().Label.Caption, "a");
    playback.Start1Click();
    Ticks(2);
    EXPECT_EQ(CurrentMode(), Mode::NoFile) << "a tick finishes at the end as before";
}

TEST_F(PlaybackTest, StepsConvertFromDosAsTicksDo)
{
    const std::string dos = "\x8F\xE0\xA8\xA2\xA5\xE2"; // Привет in CP866
    const std::string win = "\xCF\xF0\xE8\xE2\xE5\xF2";
    OpenNew("dos.txt", dos + "\n" + dos + "\n");
    playback.Stop1Click();
    playback.OEMAnsi1Click();
    playback.FormKeyDown(StepKey::Next);
    EXPECT_EQ(S().Label.Caption, win);
    playback.FormKeyDown(StepKey::Next);
    playback.OEMAnsi1Click();
    playback.FormKeyDown(StepKey::Previous);
    EXPECT_EQ(S().Label.Caption, dos);
    EXPECT_FALSE(S().Label.CaptionIsAnsi);
}

TEST_F(PlaybackTest, StatusFollowsThePhaseTheLineAndTheShareRead)
{
    auto facts = [this] {
        const StatusFacts f = playback.Status();
        return std::make_tuple(f.phase, f.line, f.atEnd, f.percent);
    };
    using P = PlaybackPhase;
    using std::nullopt;
    EXPECT_EQ(facts(), std::make_tuple(P::NoFile, 0u, false, std::optional<int>()));
    OpenNew("st.txt", "aaa\r\nbbbbb\n"); // 11 bytes
    EXPECT_EQ(facts(), std::make_tuple(P::Playing, 0u, false, std::optional<int>(0)));
    Ticks(1);
    EXPECT_EQ(facts(), std::make_tuple(P::Playing, 1u, false, std::optional<int>(45)));
    playback.FormKeyPress(' ');
    EXPECT_EQ(facts(), std::make_tuple(P::Paused, 1u, false, std::optional<int>(45)));
    playback.FormKeyDown(StepKey::Next);
    EXPECT_EQ(facts(), std::make_tuple(P::Paused, 2u, false, std::optional<int>(100)));
    playback.FormKeyDown(StepKey::Next);
    EXPECT_EQ(facts(), std::make_tuple(P::Paused, 3u, true, std::optional<int>(100)));
    playback.Wrap1Click();
    playback.FormKeyPress(' ');
    Ticks(1);
    EXPECT_EQ(facts(), std::make_tuple(P::Finished, 3u, false, std::optional<int>(100)));
    EXPECT_THROW(playback.OpenFile((dir.Path() / "missing.txt").string()), Error);
    EXPECT_EQ(facts(), std::make_tuple(P::NoFile, 0u, false, std::optional<int>()));
    EXPECT_EQ(playback.Status().interval, S().Timer.Interval);
}
