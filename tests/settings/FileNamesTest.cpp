#include "FileNames.h"
#include "SettingsFixture.h"

#include <QUrl>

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

TEST(FileNames, EngineNamesAreUtf8OnWindows)
{
    if (!kWindows)
        GTEST_SKIP() << "names are the file system's bytes here";
    const QString name = QStringLiteral("C:\\тексты\\Résumé 東京 😀.txt");
    EXPECT_EQ(kadrix::BytesOfName(name), name.toUtf8());
    EXPECT_EQ(kadrix::NameFromBytes(name.toUtf8()), name);
}

TEST(FileNames, DroppedFileIsNamedAsTheSystemWritesIt)
{
    const QString path = kWindows ? QStringLiteral("C:/тексты/Résumé 東京.txt") : QStringLiteral("/тексты/Résumé 東京.txt");
    EXPECT_EQ(kadrix::NameFromBytes(kadrix::LocalFileBytes(QUrl::fromLocalFile(path))), kadrix::NativeName(path));
    EXPECT_TRUE(kadrix::LocalFileBytes(QUrl(QStringLiteral("https://example.org/a.txt"))).isEmpty());
}

} // namespace
