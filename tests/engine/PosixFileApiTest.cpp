#include "InFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using kadrix::InFile;

TEST(InFile, OpenRefusesWhatIsNotAReadableRegularFile)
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
