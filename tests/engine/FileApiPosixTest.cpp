#include "InFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using kadrix::InFile;

TEST(FileApi, OpenRefusesWhatIsNotAReadableRegularFile)
{
    TempDir dir;
    const auto fifo = (dir.Path() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string unreadable = dir.Write("secret.txt", "x\n");
    ::chmod(unreadable.c_str(), 0);
    std::vector<std::string> paths{
        (dir.Path() / "missing.txt").string(), dir.Path().string(), "", fifo, "/dev/null"};
    if (::geteuid() != 0) // root reads files whatever their mode
        paths.push_back(unreadable);

    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        InFile in;
        in.Open(path); // a FIFO without a writer must not block here
        EXPECT_FALSE(in.IsOpen());
        EXPECT_TRUE(in.FailFlag());
        EXPECT_FALSE(in.EndFlag());
    }
}

namespace {

struct Name {
    const char* name; // of the case
    std::string bytes;
};

void PrintTo(const Name& c, std::ostream* os)
{
    *os << c.name;
}

class FileApiNames : public ::testing::TestWithParam<Name> {};

// A name is bytes here, whatever they read as: old archives carry names in
// the DOS and Windows code pages, and "\" is a character like any other.
TEST_P(FileApiNames, OpensTheFileOfTheseBytes)
{
    TempDir dir;
    const std::string path = dir.Write(GetParam().bytes, "line\n");
    InFile in;
    in.Open(path);
    ASSERT_TRUE(in.IsOpen());
    char buffer[1024] = {};
    in.ReadLine(buffer, 1023, '\n');
    EXPECT_STREQ(buffer, "line");
}

INSTANTIATE_TEST_SUITE_P(FileApi, FileApiNames,
                         ::testing::Values(Name{"Utf8", "Привет мир.txt"},
                                           Name{"Cp1251", "\xcf\xf0\xe8\xe2\xe5\xf2.txt"},
                                           Name{"Cp866", "\x8f\xe0\xa8\xa2\xa5\xe2.txt"},
                                           Name{"Backslash", "a\\b.txt"}),
                         [](const ::testing::TestParamInfo<Name>& info) { return std::string(info.param.name); });

} // namespace
