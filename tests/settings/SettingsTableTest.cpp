/*
 * Checks how the main window's settings are read from and written to the store, by comparing
 * stored texts before and after. A FakeValues object takes the window's place, and MainFormProps
 * turns it into the list of named properties that a FormStorage restores and saves. Both tests
 * call Restore and then SaveOnClose, so the texts read back through Stored show what the values
 * became on loading. One test starts without writing any settings, and the other runs once for
 * each line of a table of stored texts.
 */
#include "FakeWindow.h"
#include "FormStorage.h"
#include "Playback.h"
#include "SettingsFixture.h"
#include "SettingsTable.h"

#include <utility>
#include <vector>

using namespace kadrix;
using kadrix::test::FakeWindow;

namespace {

// Must match the "[TMainForm]" header that LoadsByItsRule writes; otherwise the stored lines would
// sit in a section the storage does not read.
const QString kSection = QStringLiteral("TMainForm");

// The main window's values as it starts, at 96 pixels per inch.
class FakeValues : public StoredValues {
public:
    FontProps font;
    TColor color = kFirstLabelColor;
    std::uint32_t interval = kDefaultInterval;
    bool wrap = true;

    // At 96 pixels per inch a size of 12 gives a height of -(12 * 96 / 72) = -16, the pair the
    // first-run test expects.
    FakeValues() { font.SetSize(kFirstLabelFontSize); }

    const FontProps& LabelFont() const override { return font; }
    void SetLabelFont(const FontProps& f) override { font = f; }
    TColor LabelColor() const override { return color; }
    void SetLabelColor(TColor c) override { color = c; }
    std::uint32_t TimerInterval() const override { return interval; }
    void SetTimerInterval(std::uint32_t i) override { interval = i; }
    bool Wrap1Checked() const override { return wrap; }
    void SetWrap1Checked(bool checked) override { wrap = checked; }
};

class SettingsTableTest : public SettingsFixture {
protected:
    FakeWindow window;
    FakeValues values;
    // Declared last because members are built in order of declaration, and this one takes both the
    // window and the values.
    FormStorage storage{window, kSection, nullptr, MainFormProps(values)};
};

TEST_F(SettingsTableTest, FirstRunWritesEveryValueAsTheWindowStarts)
{
    storage.Restore();
    storage.SaveOnClose();
    // The order matters: the second loop compares it entry by entry with the property list, while
    // the first only looks values up by name.
    const std::pair<const char*, const char*> expected[] = {
        {"Label_FontCharset", "1"},
        {"Label_FontColor", "-2147483640"},
        {"Label_FontHeight", "-16"},
        {"Label_FontName", "MS Sans Serif"},
        {"Label_FontPitch", "fpDefault"},
        {"Label_FontSize", "12"},
        {"Label_FontStyle", "[fsBold]"},
        {"Timer_Interval", "1000"},
        {"Label_Color", "-2147483643"},
        {"Wrap1_Checked", "True"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Stored(kSection, name), QString::fromLatin1(value)) << name;
    const QList<StoredProp> props = MainFormProps(values);
    // An ASSERT, not an EXPECT, because the loop below indexes expected by the size of props and
    // would run past the array if the list were longer.
    ASSERT_EQ(props.size(), int(std::size(expected)));
    for (int i = 0; i < props.size(); ++i)
        EXPECT_EQ(props[i].name, QString::fromLatin1(expected[i].first)) << "stored in this order";
}

// A stored text, and the texts the values it gave are saved as.
struct LoadCase {
    // Becomes part of the test's name, so it must be unique and made of characters googletest
    // accepts there, such as letters and digits.
    const char* name;
    QByteArray stored;
    // Only the names listed here are checked; a case says nothing of the other properties.
    std::vector<std::pair<const char*, const char*>> saved;
};

// googletest finds this by argument-dependent lookup, so it must stay in LoadCase's namespace; a
// failure then prints the name instead of the raw bytes.
void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base.
class SettingsTableRule : public SettingsTableTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsTableRule, LoadsByItsRule)
{
    // Has to come before Restore. The stored text may hold several lines, as in SizeDecides.
    WriteStoreFile("[TMainForm]\n" + GetParam().stored + "\n");
    storage.Restore();
    storage.SaveOnClose();
    for (const auto& [name, value] : GetParam().saved)
        EXPECT_EQ(Stored(kSection, name).toStdString(), value) << name;
}

// An interval that is no number, is below 10 or exceeds 32 bits comes back as 1000; $1F4 is 256 +
// 240 + 4 = 500. A stored size wins over a stored height: 20 gives 20 * 96 / 72 = 26.67, rounded
// to -27, and the -30 is dropped. A height alone gives the size, 24 * 72 / 96 = 18. For
// -2000000000 the product 2000000000 * 72 no longer fits in 32 bits, yet the size must come out as
// 1500000000. A charset of 511 is 0x1FF, whose low byte is 255.
INSTANTIATE_TEST_SUITE_P(
    , SettingsTableRule,
    ::testing::Values(
        LoadCase{"IntervalAsLetters", "Timer_Interval=abc", {{"Timer_Interval", "1000"}}},
        LoadCase{"Interval0", "Timer_Interval=0", {{"Timer_Interval", "1000"}}},
        LoadCase{"IntervalBelowAStep", "Timer_Interval=5", {{"Timer_Interval", "1000"}}},
        LoadCase{"IntervalNegative", "Timer_Interval=-20", {{"Timer_Interval", "1000"}}},
        LoadCase{"IntervalOneStep", "Timer_Interval=10", {{"Timer_Interval", "10"}}},
        LoadCase{"Interval250", "Timer_Interval=250", {{"Timer_Interval", "250"}}},
        LoadCase{"IntervalWithBlanks", "Timer_Interval=\" 40 \"", {{"Timer_Interval", "40"}}},
        LoadCase{"IntervalLargest", "Timer_Interval=4294967295", {{"Timer_Interval", "4294967295"}}},
        LoadCase{"IntervalBeyond32Bits", "Timer_Interval=4294967296", {{"Timer_Interval", "1000"}}},
        LoadCase{"IntervalInHexadecimal", "Timer_Interval=$1F4", {{"Timer_Interval", "500"}}},
        LoadCase{"LoopOffInCapitals", "Wrap1_Checked=FALSE", {{"Wrap1_Checked", "False"}}},
        LoadCase{"LoopOnInLowerCase", "Wrap1_Checked=true", {{"Wrap1_Checked", "True"}}},
        LoadCase{"LoopNonsense", "Wrap1_Checked=maybe", {{"Wrap1_Checked", "True"}}},
        LoadCase{"StylesWithABlank", "Label_FontStyle=\"[fsItalic, fsUnderline]\"",
                 {{"Label_FontStyle", "[fsItalic,fsUnderline]"}}},
        LoadCase{"NoStyle", "Label_FontStyle=[]", {{"Label_FontStyle", "[]"}}},
        LoadCase{"StylesTypedWithoutQuotes", "Label_FontStyle=[fsBold,fsItalic]",
                 {{"Label_FontStyle", "[fsBold,fsItalic]"}}},
        LoadCase{"FaceWithAComma", "Label_FontName=Times, Bold", {{"Label_FontName", "Times, Bold"}}},
        LoadCase{"SizeDecides", "Label_FontHeight=-30\nLabel_FontSize=20",
                 {{"Label_FontSize", "20"}, {"Label_FontHeight", "-27"}}},
        LoadCase{"HeightAlone", "Label_FontHeight=-24", {{"Label_FontSize", "18"}, {"Label_FontHeight", "-24"}}},
        LoadCase{"HeightBeyondReason", "Label_FontHeight=-2000000000",
                 {{"Label_FontSize", "1500000000"}, {"Label_FontHeight", "-2000000000"}}},
        LoadCase{"HeightBeyond32Bits", "Label_FontHeight=-99999999999",
                 {{"Label_FontSize", "0"}, {"Label_FontHeight", "0"}}},
        LoadCase{"FixedPitch", "Label_FontPitch=FPFIXED", {{"Label_FontPitch", "fpFixed"}}},
        LoadCase{"UnknownPitch", "Label_FontPitch=fpWobbly", {{"Label_FontPitch", "fpDefault"}}},
        LoadCase{"FaceTrimmed", "Label_FontName=\"  DejaVu Sans Mono \"", {{"Label_FontName", "DejaVu Sans Mono"}}},
        LoadCase{"CharsetKeepsItsLowByte", "Label_FontCharset=511", {{"Label_FontCharset", "255"}}},
        LoadCase{"Background", "Label_Color=65280", {{"Label_Color", "65280"}}},
        LoadCase{"BackgroundNotANumber", "Label_Color=green", {{"Label_Color", "0"}}},
        LoadCase{"TextColourOfTheScheme", "Label_FontColor=-2147483640", {{"Label_FontColor", "-2147483640"}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
