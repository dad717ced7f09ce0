#include "Error.h"
#include "SettingsFixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSysInfo>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>
#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using kadrix::SettingsStore;

namespace {

std::string SaveError()
{
    try {
        SettingsStore store;
        store.Write("TMainForm", "Flags", "0");
        store.Write("TMainForm", "Timer_Interval", "1010");
        store.Close();
    } catch (const kadrix::Error& e) {
        return e.what();
    }
    return "";
}

mode_t KindOf(const QString& path)
{
    struct stat status = {};
    return lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

// What may stand at the settings file's place, and what a save does there:
// what is no file is never replaced.
struct Place {
    const char* name;
    mode_t kind;     // of the thing the store's name leads to
    bool linked;     // the store's name is a link to it
    bool saves;      // the save succeeds
    bool readable;   // it reads as a store (an empty one)
    bool needsRoot;  // only root may make it (mknod)
};

void PrintTo(const Place& place, std::ostream* os)
{
    *os << place.name;
}

class SettingsStorePlace : public SettingsFixture, public ::testing::WithParamInterface<Place> {
protected:
    // Makes the thing in the test's folder, and the store's name or a link
    // to it; false when it cannot be made here.
    bool Make(const Place& place)
    {
        QDir().mkpath(QFileInfo(StoreFile()).absolutePath());
        const QString thing = place.linked ? dir_.filePath(QStringLiteral("thing")) : StoreFile();
        const QByteArray name = QFile::encodeName(thing);
        switch (place.kind) {
        case S_IFCHR:
            // The null device's numbers: it takes whatever is written.
            if (mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                return false;
            break;
        case S_IFIFO:
            if (mkfifo(name.constData(), 0600) != 0)
                return false;
            break;
        case S_IFDIR:
            if (!QDir().mkpath(thing))
                return false;
            break;
        case S_IFSOCK: {
            socket_ = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            if (socket_ < 0 || size_t(name.size()) >= sizeof address.sun_path)
                return false;
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            if (bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                return false;
            break;
        }
        default:
            return false;
        }
        return !place.linked || QFile::link(thing, StoreFile());
    }
    ~SettingsStorePlace() override
    {
        if (socket_ >= 0)
            close(socket_);
    }

    QTemporaryDir dir_;
    int socket_ = -1;
};

TEST_P(SettingsStorePlace, IsNeverReplaced)
{
    const Place& place = GetParam();
    if (place.needsRoot && geteuid() != 0)
        GTEST_SKIP() << "only root may make a device";
    ASSERT_TRUE(Make(place)) << strerror(errno);
    const QString thing = place.linked ? dir_.filePath(QStringLiteral("thing")) : StoreFile();

    // Read without waiting for a writer to the pipe.
    EXPECT_EQ(SettingsStore().Readable(), place.readable);
    EXPECT_EQ(SettingsStore().Read("TMainForm", "Flags"), std::nullopt);
    EXPECT_EQ(SaveError(), place.saves ? "" : "Failed to set data for 'Flags'");

    EXPECT_EQ(KindOf(thing), place.kind);
    if (place.linked) {
        EXPECT_EQ(KindOf(StoreFile()), mode_t(S_IFLNK));
    }
    EXPECT_EQ(QDir(QFileInfo(StoreFile()).absolutePath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System),
              QStringList{QFileInfo(StoreFile()).fileName()})
        << "nothing beside the store";
}

INSTANTIATE_TEST_SUITE_P(
    SettingsStoreTest, SettingsStorePlace,
    ::testing::Values(Place{"LinkToADevice", S_IFCHR, true, true, true, true},
                      Place{"Device", S_IFCHR, false, true, true, true},
                      // No reader: nothing can be written, and nothing waits.
                      Place{"Pipe", S_IFIFO, false, false, true, false},
                      Place{"LinkToAPipe", S_IFIFO, true, false, true, false},
                      Place{"Socket", S_IFSOCK, false, false, true, false},
                      Place{"Folder", S_IFDIR, false, false, false, false},
                      Place{"LinkToAFolder", S_IFDIR, true, false, false, false}),
    [](const ::testing::TestParamInfo<Place>& info) { return std::string(info.param.name); });

class SettingsStoreLock : public SettingsFixture {
protected:
    QString LockName() const { return StoreFile() + QStringLiteral(".lock"); }
    void WriteLock(const QByteArray& content) const
    {
        QDir().mkpath(QFileInfo(StoreFile()).absolutePath());
        QFile lock(LockName());
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(content);
    }
};

// A lock that names no holder is what a program left that died while it
// wrote it: it goes, and the save is made.
TEST_F(SettingsStoreLock, LockThatNamesNoHolderIsTakenOver)
{
    for (const QByteArray& content : {QByteArray(), QByteArray("garbage\n\x01\x02"), QByteArray("\n\n\n")}) {
        WriteLock(content);
        EXPECT_EQ(SaveError(), "") << content.toStdString();
        EXPECT_EQ(Stored("TMainForm", "Timer_Interval"), QStringLiteral("1010"));
        EXPECT_FALSE(QFileInfo::exists(LockName()));
        QFile::remove(StoreFile());
    }
}

// A lock that a running program holds, and one that is no lock file at all,
// fail the save after a moment at most, without touching the lock.
TEST_F(SettingsStoreLock, LockThatStaysFailsTheSave)
{
    SKIP_WITHOUT_STORE_FILE();
    WriteLock(QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
              QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + "\n\n");
    EXPECT_EQ(SaveError(), "Failed to set data for 'Flags'");
    EXPECT_TRUE(QFileInfo(LockName()).isFile());
    EXPECT_FALSE(QFileInfo::exists(StoreFile()));
    QFile::remove(LockName());

    ASSERT_TRUE(QDir().mkpath(LockName()));
    EXPECT_EQ(SaveError(), "Failed to set data for 'Flags'");
    EXPECT_TRUE(QFileInfo(LockName()).isDir());
    QDir().rmdir(LockName());

    ASSERT_EQ(mkfifo(QFile::encodeName(LockName()).constData(), 0600), 0);
    EXPECT_EQ(SaveError(), "Failed to set data for 'Flags'");
    EXPECT_EQ(KindOf(LockName()), mode_t(S_IFIFO));
    QFile::remove(LockName());

    EXPECT_EQ(SaveError(), "");
}

// A lock left behind in a folder that cannot be written can never go: the
// save fails at once. Root writes where the permissions say no.
TEST_F(SettingsStoreLock, LockLeftInAFolderThatCannotBeWrittenFailsTheSave)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into a read-only folder";
    ASSERT_EQ(SaveError(), "");
    const QString folder = QFileInfo(StoreFile()).absolutePath();
    WriteLock("999999\nKadrix\n" + QSysInfo::machineHostName().toUtf8() + '\n');
    {
        QFile lock(LockName());
        ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
        ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    const QByteArray before = StoreFileContent();
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0500), 0);
    EXPECT_EQ(SaveError(), "Failed to set data for 'Flags'");
    chmod(QFile::encodeName(folder).constData(), 0700);
    EXPECT_EQ(StoreFileContent(), before);
    EXPECT_TRUE(QFileInfo::exists(LockName()));
}

// The folder of the user's settings by the XDG base directory rules.
struct Environment {
    const char* name;
    const char* xdgConfigHome; // nullptr: unset
    const char* home;          // nullptr: unset
    const char* folder;        // "<passwd>": the user database's home with /.config
};

void PrintTo(const Environment& environment, std::ostream* os)
{
    *os << environment.name;
}

class SettingsStoreUserFolder : public ::testing::TestWithParam<Environment> {
protected:
    void SetUp() override
    {
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"})
            saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved_)
            value ? qputenv(name, *value) : qunsetenv(name);
    }
    static void Set(const char* name, const char* value) { value ? qputenv(name, value) : qunsetenv(name); }

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

TEST_P(SettingsStoreUserFolder, FollowsTheBaseDirectoryRules)
{
    const Environment& e = GetParam();
    Set("XDG_CONFIG_HOME", e.xdgConfigHome);
    Set("HOME", e.home);
    QString expected = QString::fromUtf8(e.folder);
    if (expected == QLatin1String("<passwd>")) {
        const passwd* entry = getpwuid(geteuid());
        ASSERT_NE(entry, nullptr);
        const QString home = QFile::decodeName(entry->pw_dir);
        expected = home == QLatin1String("/") ? QString() : home + QStringLiteral("/.config");
    }
    EXPECT_EQ(kadrix::UserSettingsFolder(), expected);
    EXPECT_FALSE(kadrix::UserSettingsFolder().startsWith(QLatin1String("/.config")));
    if (!expected.isEmpty()) {
        kadrix::DefCompanyName = QStringLiteral("Orvanta");
        EXPECT_EQ(SettingsStore().FileName(),
                  expected + QStringLiteral("/Orvanta/") + kadrix::ApplicationName() + QStringLiteral(".conf"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    SettingsStoreTest, SettingsStoreUserFolder,
    ::testing::Values(Environment{"ConfigHome", "/x/config", "/home/u", "/x/config"},
                      Environment{"RelativeConfigHomeIgnored", "rel/config", "/home/u", "/home/u/.config"},
                      Environment{"EmptyConfigHome", "", "/home/u", "/home/u/.config"},
                      Environment{"NoConfigHome", nullptr, "/home/u", "/home/u/.config"},
                      Environment{"NoHome", nullptr, nullptr, "<passwd>"},
                      Environment{"RelativeHome", nullptr, "home/u", "<passwd>"},
                      Environment{"EmptyHome", nullptr, "", "<passwd>"}),
    [](const ::testing::TestParamInfo<Environment>& info) { return std::string(info.param.name); });

} // namespace
