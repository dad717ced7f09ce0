#include "Charset.h"

#include <gtest/gtest.h>

using namespace kadrix;

TEST(Charset, OemToAnsiConvertsACyrillicDosLine)
{
    // "Привет, Ёж! 123" in CP866 and in CP1251.
    const std::string dos = "\x8F\xE0\xA8\xA2\xA5\xE2, \xF0\xA6! 123";
    const std::string win = "\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xE6! 123";
    EXPECT_EQ(OemToAnsi(dos), win);
}

TEST(Charset, OemToAnsiMapsEveryLetterOfTheCyrillicAlphabet)
{
    std::string dos, win;
    for (int i = 0; i < 48; ++i) // А..п
        dos += static_cast<char>(0x80 + i), win += static_cast<char>(0xC0 + i);
    for (int i = 0; i < 16; ++i) // р..я
        dos += static_cast<char>(0xE0 + i), win += static_cast<char>(0xF0 + i);
    EXPECT_EQ(OemToAnsi(dos), win);
}

TEST(Charset, OemToAnsiKeepsTheLengthAndAscii)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string converted = OemToAnsi(all);
    ASSERT_EQ(converted.size(), all.size());
    EXPECT_EQ(converted.substr(0, 127), all.substr(0, 127));
    EXPECT_EQ(OemToAnsi(std::string("\0\x80", 2)), std::string("\0\xC0", 2));
}

TEST(Charset, OemToAnsiDrawsDosFramesWithAsciiAndMarksOnlyWhatHasNothingNear)
{
    // Bytes that CP1251 lacks: lines become '-', '=' and '|', every corner,
    // tee and crossing '+'; shading and blocks have nothing near.
    struct Case {
        unsigned char dos;
        char win;
    } cases[] = {
        {0xC4, '-'}, {0xCD, '='}, {0xB3, '|'}, {0xBA, '|'},              // ─ ═ │ ║
        {0xDA, '+'}, {0xBF, '+'}, {0xC0, '+'}, {0xD9, '+'}, {0xC9, '+'}, // ┌ ┐ └ ┘ ╔
        {0xBC, '+'}, {0xC3, '+'}, {0xB4, '+'}, {0xC5, '+'}, {0xCE, '+'}, // ╝ ├ ┤ ┼ ╬
        {0xD8, '+'}, {0xB5, '+'}, {0xD6, '+'},                           // ╪ ╡ ╓
        {0xF9, '\xB7'},                                                  // ∙ as ·
        {0xB0, kNoAnsiEquivalent}, {0xB2, kNoAnsiEquivalent},            // ░ ▓
        {0xDB, kNoAnsiEquivalent}, {0xDF, kNoAnsiEquivalent},            // █ ▀
        {0xFE, kNoAnsiEquivalent}, {0xFB, kNoAnsiEquivalent},            // ■ √
    };
    for (const auto& c : cases)
        EXPECT_EQ(OemToAnsi(std::string(1, static_cast<char>(c.dos)))[0], c.win) << std::hex << int(c.dos);

    // A framed DOS caption keeps its shape.
    EXPECT_EQ(OemToAnsi("\xC9\xCD\xCD\xBB\n\xBA\x8F\xE0\xBA\n\xC8\xCD\xCD\xBC"), "+==+\n|\xCF\xF0|\n+==+");
    // Everything else of the upper half has its own letter or sign.
    for (int b = 0x80; b < 0x100; ++b) {
        if ((b >= 0xB0 && b <= 0xDF) || b == 0xF9 || b == 0xFB || b == 0xFE)
            continue;
        EXPECT_NE(OemToAnsi(std::string(1, static_cast<char>(b)))[0], kNoAnsiEquivalent) << std::hex << b;
    }
}

TEST(Charset, IsValidUtf8AcceptsWellFormedAndRejectsTheRest)
{
    struct Case {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ASCII\t", true},
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", true}, // Привет
        {"\xE2\x82\xAC \xF0\x9F\x98\x80", true},                    // € 😀
        {"\xCF\xF0\xE8\xE2\xE5\xF2", false},                        // Привет in CP1251
        {"\xD0", false},                                            // cut short
        {"\xC0\xAF", false},                                        // overlong
        {"\xED\xA0\x80", false},                                    // surrogate
        {"\xF4\x90\x80\x80", false},                                // beyond U+10FFFF
        {"\x80", false},                                            // lone continuation
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

// The decoder the file names share: where a character starts in the middle of
// a text, and how much of it is well-formed.
struct CharAt {
    const char* name; // of the case
    std::string text;
    std::size_t at;
    std::size_t length; // 0: no well-formed character starts there
};

void PrintTo(const CharAt& c, std::ostream* os)
{
    *os << c.name;
}

class CharsetUtf8CharLengthAt : public ::testing::TestWithParam<CharAt> {};

TEST_P(CharsetUtf8CharLengthAt, CountsTheCharacterThatStartsThere)
{
    const CharAt& c = GetParam();
    EXPECT_EQ(Utf8CharLength(c.text, c.at), c.length);
}

INSTANTIATE_TEST_SUITE_P(
    Utf8CharLength, CharsetUtf8CharLengthAt,
    ::testing::Values(CharAt{"Ascii", "a\xD0\x9F", 0, 1}, CharAt{"TwoBytes", "a\xD0\x9F", 1, 2},
                      CharAt{"ThreeBytes", "a\xE2\x82\xAC!", 1, 3}, CharAt{"FourBytes", "\xF0\x9F\x98\x80", 0, 4},
                      CharAt{"Continuation", "\xD0\x9F", 1, 0}, CharAt{"CutShortByTheEnd", "ab\xE2\x82", 2, 0},
                      CharAt{"CutShortByAnotherCharacter", "\xE2\x82" "a", 0, 0},
                      CharAt{"Cp1251Letter", "\xCF\xF0", 0, 0}, CharAt{"Overlong", "\xE0\x80\xAF", 0, 0},
                      CharAt{"Surrogate", "\xED\xB2\x80", 0, 0}, CharAt{"BeyondTheLastCharacter", "\xF4\x90\x80\x80", 0, 0},
                      CharAt{"LastCharacter", "\xF4\x8F\xBF\xBF", 0, 4}),
    [](const ::testing::TestParamInfo<CharAt>& info) { return std::string(info.param.name); });

TEST(Charset, DisplayUtf8ShowsUtf8AsItIsAndAnythingElseAsWindowsCyrillic)
{
    const std::string utf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    EXPECT_EQ(DisplayUtf8(utf8), utf8);
    EXPECT_EQ(DisplayUtf8("\xCF\xF0\xE8\xE2\xE5\xF2"), utf8);
    EXPECT_EQ(DisplayUtf8("\xA8\xB8"), "\xD0\x81\xD1\x91");              // Ёё
    EXPECT_EQ(DisplayUtf8("a\x98z"), "a\xEF\xBF\xBDz");                    // unassigned in CP1251
    EXPECT_EQ(DisplayUtf8(OemToAnsi("\x8F\xE0\xA8\xA2\xA5\xE2")), utf8); // DOS line after conversion
}

TEST(Charset, AnsiToUtf8ShowsAConvertedDosLineAsWindowsCyrillicEvenWhenItLooksLikeUtf8)
{
    // "Т° = 36,6" in CP866 converts to bytes that happen to be valid UTF-8
    // (U+04B0); as Windows Cyrillic they are what the DOS text said.
    const std::string converted = OemToAnsi("\x92\xF8 = 36,6");
    ASSERT_TRUE(IsValidUtf8(converted));
    EXPECT_EQ(AnsiToUtf8(converted), "\xD0\xA2\xC2\xB0 = 36,6");
    EXPECT_EQ(AnsiToUtf8(""), "");
    EXPECT_EQ(AnsiToUtf8("+==+ a\x98"), "+==+ a\xEF\xBF\xBD");
}
