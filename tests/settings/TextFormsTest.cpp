#include "TextForms.h"

#include <gtest/gtest.h>

using namespace kadrix;

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

TEST(TextForms, TrimCutsBlanksAndControlCharactersAtBothEnds)
{
    EXPECT_EQ(TrimText(QStringLiteral("  MS Sans Serif \t\r\n")), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(TrimText(QStringLiteral("\x01" "a b\x1F")), QStringLiteral("a b"));
    EXPECT_EQ(TrimText(QStringLiteral(" \t ")), QString());
}

TEST(TextForms, ParseIntegerTakesDecimalAndHexadecimalOnly)
{
    struct Case {
        const char* text;
        std::optional<qint64> value;
    } cases[] = {
        {"12", 12},     {"-5", -5},   {"+7", 7},    {"$1F", 31},        {"0x10", 16},
        {"-2147483643", -2147483643LL}, {"4294967295", 4294967295LL},
        {"", {}},       {"abc", {}},  {"1 2", {}},  {" 5", {}},         {"12a", {}},
        {"-", {}},      {"$", {}},    {"1.5", {}},  {"99999999999999999999", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseInteger(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_EQ(ParseInteger(QStringLiteral("٣")), std::nullopt) << "digits of other scripts are not numbers here";
    EXPECT_EQ(IntegerOrZero(QStringLiteral("letters")), 0);
    EXPECT_EQ(IntegerOrZero(QStringLiteral("99999999999")), 0);
    EXPECT_EQ(IntegerOrZero(QStringLiteral("-16")), -16);
}

TEST(TextForms, NamesMatchWhateverTheirLetterCase)
{
    const QStringList booleans{QStringLiteral("False"), QStringLiteral("True")};
    EXPECT_EQ(MatchName(QStringLiteral("true"), booleans), QStringLiteral("True"));
    EXPECT_EQ(MatchName(QStringLiteral("FALSE"), booleans), QStringLiteral("False"));
    EXPECT_EQ(MatchName(QStringLiteral("yes"), booleans), std::nullopt);
    EXPECT_EQ(MatchName(QString(), booleans), std::nullopt);
}

TEST(TextForms, SetsReadForgivinglyAndWriteInOrder)
{
    const QStringList styles{QStringLiteral("fsBold"), QStringLiteral("fsItalic"), QStringLiteral("fsUnderline"),
                             QStringLiteral("fsStrikeOut")};
    struct Case {
        const char* text;
        QStringList members;
    } cases[] = {
        {"[fsItalic, fsUnderline]", {"fsItalic", "fsUnderline"}},
        {"[fsBold]", {"fsBold"}},
        {"[]", {}},
        {"", {}},
        {"[FSBOLD,nonsense]", {"fsBold"}},
        {"fsStrikeOut fsBold", {"fsBold", "fsStrikeOut"}},
        {"[[fsItalic]],,", {"fsItalic"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseSet(QString::fromUtf8(c.text), styles), c.members) << c.text;
    EXPECT_EQ(SetText({QStringLiteral("fsItalic"), QStringLiteral("fsBold")}, styles), QStringLiteral("[fsBold,fsItalic]"));
    EXPECT_EQ(SetText({}, styles), QStringLiteral("[]"));
}

TEST(TextForms, SplitWordsCutsAtRunsOfSeparatorsAndDropsEmptyWords)
{
    const auto commaOrBlank = [](QChar c) { return c == u',' || c == u' '; };
    struct Case {
        const char* text;
        QStringList words;
    } cases[] = {
        {"168,108,712,248", {"168", "108", "712", "248"}},
        {" -1, , -1 ", {"-1", "-1"}},
        {",,,", {}},
        {"", {}},
        {"one", {"one"}},
        {"a\tb", {"a\tb"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitWords(QString::fromUtf8(c.text), commaOrBlank), c.words) << c.text;
}
