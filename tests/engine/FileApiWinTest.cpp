#include "InFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include <windows.h>

using kadrix::InFile;

namespace {

// A handle of another program's, closed at the end of the test.
class OtherHandle {
public:
    explicit OtherHandle(HANDLE handle) : handle_(handle) {}
    ~OtherHandle()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle_);
    }
    OtherHandle(const OtherHandle&) = delete;
    OtherHandle& operator=(const OtherHandle&) = delete;

    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

HANDLE OpenForWriting(const std::string& path, DWORD share)
{
    return ::CreateFileA(path.c_str(), GENERIC_WRITE, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool Append(HANDLE file, const std::string& bytes)
{
    DWORD written = 0;
    return ::SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
           ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

std::string ReadOne(InFile& in)
{
    char buffer[1024] = {};
    in.ReadLine(buffer, 1023, '\n');
    return buffer;
}

std::string Utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A file on disk and the name InFile is given for it.
struct Name {
    const char* name; // of the case
    std::wstring onDisk;
    std::string given; // bytes handed to InFile::Open, the folder's path before them
    bool opens;
};

void PrintTo(const Name& c, std::ostream* os)
{
    *os << c.name;
}

class FileApiNames : public ::testing::TestWithParam<Name> {};

// An English Windows' ANSI code page has no Cyrillic, a Russian one no "é",
// neither has any CJK: each of these names is lost in some ANSI code page.
TEST_P(FileApiNames, OpensTheNamedFile)
{
    const Name& c = GetParam();
    TempDir dir;
    {
        const OtherHandle writer(::CreateFileW((dir.Path() / c.onDisk).c_str(), GENERIC_WRITE, 0, nullptr,
                                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(writer.IsOpen());
        ASSERT_TRUE(Append(writer.Get(), "line\n"));
    }
    InFile in;
    in.Open(Utf8(dir.Path()) + "\\" + c.given);
    EXPECT_EQ(in.IsOpen(), c.opens);
    EXPECT_EQ(in.FailFlag(), !c.opens);
    if (c.opens) {
        EXPECT_EQ(ReadOne(in), "line");
    }
}

INSTANTIATE_TEST_SUITE_P(
    FileApi, FileApiNames,
    ::testing::Values(Name{"Cyrillic", L"Привет мир.txt", "Привет мир.txt", true},
                      Name{"LatinAndCjk", L"Résumé 東京.txt", "Résumé 東京.txt", true},
                      Name{"BeyondTheBasicPlane", L"😀.txt", "😀.txt", true},
                      // "При" in CP1251, which is no UTF-8: no file, not even
                      // on a Russian Windows.
                      Name{"BytesThatAreNoUtf8", L"При.txt", "\xcf\xf0\xe8.txt", false}),
    [](const ::testing::TestParamInfo<Name>& info) { return std::string(info.param.name); });

} // namespace

TEST(FileApi, OpenRefusesWhatIsNotADiskFile)
{
    TempDir dir;
    const std::string locked = dir.Write("locked.txt", "x\n");
    const OtherHandle exclusive(::CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(exclusive.IsOpen());
    // A pipe that nobody writes to would keep a read waiting for ever.
    const std::string pipeName = "\\\\.\\pipe\\kadrix-test-" + std::to_string(::GetCurrentProcessId());
    const OtherHandle pipe(::CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 512, 512, 0,
                                              nullptr));
    ASSERT_TRUE(pipe.IsOpen());

    const std::vector<std::string> paths{
        (dir.Path() / "missing.txt").string(), dir.Path().string(), "", locked, pipeName, "NUL", "CON"};
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        InFile in;
        in.Open(path);
        EXPECT_FALSE(in.IsOpen());
        EXPECT_TRUE(in.FailFlag());
        EXPECT_FALSE(in.EndFlag());
    }
}

TEST(FileApi, ReadsAFileThatAnotherProgramGoesOnWriting)
{
    TempDir dir;
    const std::string path = dir.Write("log.txt", "first\n");
    const OtherHandle writer(OpenForWriting(path, FILE_SHARE_READ | FILE_SHARE_WRITE));
    ASSERT_TRUE(writer.IsOpen());

    InFile in;
    in.Open(path);
    ASSERT_TRUE(in.IsOpen());
    EXPECT_EQ(ReadOne(in), "first");
    ASSERT_TRUE(Append(writer.Get(), "second\n"));
    EXPECT_EQ(ReadOne(in), "second");
    EXPECT_FALSE(in.AnyFlag());

    // Nor does an open InFile keep anyone else from writing.
    const OtherHandle lateWriter(OpenForWriting(path, FILE_SHARE_READ | FILE_SHARE_WRITE));
    EXPECT_TRUE(lateWriter.IsOpen());

    in.Close();
    EXPECT_FALSE(in.AnyFlag());
}

// Windows takes a name in the \\?\ form as it stands. Only that form names a
// file whose name ends in a dot or a blank (elsewhere Windows drops them), and
// a path beyond 260 characters where the machine does not let long paths
// through; the engine hands it on to the system unchanged.
TEST(FileApi, OpensNamesOnlyTheVerbatimFormReaches)
{
    TempDir dir;
    const std::wstring verbatim = L"\\\\?\\" + std::filesystem::absolute(dir.Path()).wstring();
    std::vector<std::wstring> folders{verbatim};
    while (folders.back().size() < 300) {
        folders.push_back(folders.back() + L"\\" + std::wstring(40, L'd'));
        ASSERT_TRUE(::CreateDirectoryW(folders.back().c_str(), nullptr));
    }
    const std::wstring& deep = folders.back();
    const std::wstring names[] = {verbatim + L"\\dot.", verbatim + L"\\blank ", deep + L"\\long.txt"};
    for (const std::wstring& name : names) {
        const OtherHandle writer(
            ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(writer.IsOpen());
        ASSERT_TRUE(Append(writer.Get(), "line\n"));
    }
    for (const std::wstring& name : names) {
        const std::string given = Utf8(std::filesystem::path(name));
        SCOPED_TRACE(given);
        InFile in;
        in.Open(given);
        EXPECT_TRUE(in.IsOpen());
        EXPECT_EQ(ReadOne(in), "line");
        in.Close();
        // Without the prefix the dot and the blank go, and with them the file.
        if (name.size() < MAX_PATH) {
            InFile plain;
            plain.Open(given.substr(4));
            EXPECT_FALSE(plain.IsOpen());
        }
        ::DeleteFileW(name.c_str());
    }
    for (auto folder = folders.rbegin(); folder + 1 != folders.rend(); ++folder)
        ::RemoveDirectoryW(folder->c_str());
}
