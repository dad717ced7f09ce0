#include "FileNames.h"
#include "SettingsFixture.h"

#include <gtest/gtest.h>

namespace {

#ifdef Q_OS_WIN
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// A path as Qt's dialogs, a drop or the command line give it, and as the
// system writes it.
struct PathForm {
    const char* name; // of the case
    QString given;
    QString onWindows;
};

void PrintTo(const PathForm& c, std::ostream* os)
{
    *os << c.name;
}

class FileNamesPaths : public ::testing::TestWithParam<PathForm> {};

TEST_P(FileNamesPaths, AreWrittenAsTheSystemWritesThem)
{
    const PathForm& c = GetParam();
    // Elsewhere "\" is a character of a name like any other: nothing changes.
    const QString native = kWindows ? c.onWindows : c.given;
    EXPECT_EQ(kadrix::NativeName(c.given), native);
    EXPECT_EQ(kadrix::NameFromBytes(kadrix::BytesOfName(c.given)), native) << "what the engine shows and stores";
}

INSTANTIATE_TEST_SUITE_P(
    FileNames, FileNamesPaths,
    ::testing::Values(PathForm{"Slashes", "C:/texts/a.txt", "C:\\texts\\a.txt"},
                      PathForm{"Backslashes", "C:\\texts\\a.txt", "C:\\texts\\a.txt"},
                      PathForm{"Both", "C:/texts\\a.txt", "C:\\texts\\a.txt"},
                      PathForm{"NetworkShare", "//server/share/a.txt", "\\\\server\\share\\a.txt"},
                      PathForm{"Cyrillic", QStringLiteral("C:/тексты/Привет мир.txt"),
                               QStringLiteral("C:\\тексты\\Привет мир.txt")},
                      PathForm{"LatinCjkAndEmoji", QStringLiteral("C:/Résumé 東京/😀.txt"),
                               QStringLiteral("C:\\Résumé 東京\\😀.txt")}),
    [](const ::testing::TestParamInfo<PathForm>& info) { return std::string(info.param.name); });

// Linux's names: bytes that are UTF-8 read as their text, every other byte
// kept as itself, so that the name comes back byte for byte.
struct KeptBytes {
    const char* name; // of the case
    QByteArray bytes;
    QString text;
};

void PrintTo(const KeptBytes& c, std::ostream* os)
{
    *os << c.name;
}

class FileNamesKeptBytes : public ::testing::TestWithParam<KeptBytes> {};

TEST_P(FileNamesKeptBytes, ComeBackByteForByte)
{
    const KeptBytes& c = GetParam();
    const QString text = kadrix::DecodeKeepingBytes(c.bytes);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(kadrix::EncodeKeepingBytes(text), c.bytes);
}

// A byte that is no UTF-8, as the name keeps it.
QChar Kept(char16_t byte)
{
    return QChar(char16_t(0xDC00 + byte));
}

INSTANTIATE_TEST_SUITE_P(
    FileNames, FileNamesKeptBytes,
    ::testing::Values(KeptBytes{"Utf8", "/\xD1\x82\xD0\xB5\xD0\xBA\xD1\x81\xD1\x82/\xF0\x9F\x98\x80.txt",
                                QStringLiteral("/текст/😀.txt")},
                      KeptBytes{"Cp1251", "/\xCF\xF0\xE8.txt",
                                QStringLiteral("/") + Kept(0xCF) + Kept(0xF0) + Kept(0xE8) + QStringLiteral(".txt")},
                      KeptBytes{"Utf8CutShort", "a\xE2\x82", QStringLiteral("a") + Kept(0xE2) + Kept(0x82)},
                      KeptBytes{"Overlong", "\xC0\xAF", QString(Kept(0xC0)) + Kept(0xAF)},
                      KeptBytes{"SurrogateBytes", "\xED\xB2\x80x",
                                QString(Kept(0xED)) + Kept(0xB2) + Kept(0x80) + QStringLiteral("x")},
                      KeptBytes{"Mixed", "\xD0\x9F\xFF\xD0\x9F",
                                QStringLiteral("П") + Kept(0xFF) + QStringLiteral("П")}),
    [](const ::testing::TestParamInfo<KeptBytes>& info) { return std::string(info.param.name); });

TEST(FileNames, EngineNamesAreUtf8OnWindows)
{
    if (!kWindows)
        GTEST_SKIP() << "names are the file system's bytes here";
    const QString name = QStringLiteral("C:\\тексты\\Résumé 東京 😀.txt");
    EXPECT_EQ(kadrix::BytesOfName(name), name.toUtf8());
    EXPECT_EQ(kadrix::NameFromBytes(name.toUtf8()), name);
}

} // namespace
