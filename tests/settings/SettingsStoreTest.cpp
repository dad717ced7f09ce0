#include "Error.h"
#include "SettingsFixture.h"

using kadrix::SettingsStore;

namespace {

class SettingsStoreTest : public SettingsFixture {};

std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const kadrix::Error& e) {
        return e.what();
    }
    return "no error";
}

TEST_F(SettingsStoreTest, LivesUnderTheCompanyAndTheProgramName)
{
    EXPECT_EQ(kadrix::ApplicationName(), QStringLiteral("settings_tests"));
    EXPECT_EQ(StoreFile(), ConfigDir() + QStringLiteral("/Orvanta/settings_tests.conf"));
    kadrix::DefCompanyName = QStringLiteral("Other");
    EXPECT_EQ(SettingsStore().FileName(), ConfigDir() + QStringLiteral("/Other/settings_tests.conf"));
}

TEST_F(SettingsStoreTest, ReadsPlainTextAndRefusesOtherTypes)
{
    WriteStoreFile("[S]\n"
                   "text=plain words\nquoted=\"1,2,3,4\"\nnumber=5\nempty=\n"
                   "list=a, b\nbytes=@ByteArray(xy)\nsize=@Size(1 2)\n"
                   "nothing=@Invalid()\nnoBytes=@ByteArray()\n");
    SettingsStore store;
    EXPECT_EQ(store.Read("S", "text"), QStringLiteral("plain words"));
    EXPECT_EQ(store.Read("S", "quoted"), QStringLiteral("1,2,3,4"));
    EXPECT_EQ(store.Read("S", "number"), QStringLiteral("5"));
    EXPECT_EQ(store.Read("S", "missing"), std::nullopt);
    for (const char* noData : {"empty", "nothing", "noBytes"})
        EXPECT_EQ(store.Read("S", noData), QString()) << noData;
    for (const char* other : {"list", "bytes", "size"})
        EXPECT_EQ(ErrorOf([&] { store.Read("S", other); }), std::string("Invalid data type for '") + other + "'");
}

TEST_F(SettingsStoreTest, NothingReachesTheFileBeforeClose)
{
    WriteStoreFile("[S]\nkept=1\n");
    const QByteArray before = StoreFileContent();
    {
        SettingsStore store;
        store.Write("S", "kept", "2");
        store.Write("S", "new", "3");
    } // dropped without Close, as after an error in the middle of a save
    EXPECT_EQ(StoreFileContent(), before);

    SettingsStore store;
    store.Write("S", "kept", "2");
    store.EraseSection("Gone");
    store.Close();
    EXPECT_EQ(Stored("S", "kept"), QStringLiteral("2"));
}

TEST_F(SettingsStoreTest, NamesWithBracketsAndCommasRoundTrip)
{
    SettingsStore store;
    store.Write("TMainForm", "NormPos(1024x768)", "168,108,712,248");
    store.Write("TMainForm.MRUManager", "Item_0", " /a b, c;d.txt ");
    store.Close();
    EXPECT_EQ(Stored("TMainForm", "NormPos(1024x768)"), QStringLiteral("168,108,712,248"));
    EXPECT_EQ(Stored("TMainForm.MRUManager", "Item_0"), QStringLiteral(" /a b, c;d.txt "));
}

TEST_F(SettingsStoreTest, StoreThatCannotBeWrittenSaysWhat)
{
    // Made impossible with files and folders in the way, which stops root
    // as well as anybody else.
    QDir().mkpath(ConfigDir());
    {
        QFile blocker(ConfigDir() + QStringLiteral("/Orvanta"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    SettingsStore noFolder;
    EXPECT_EQ(ErrorOf([&] { noFolder.Write("TMainForm", "Flags", "0"); }), "Failed to create key TMainForm");

    QFile::remove(ConfigDir() + QStringLiteral("/Orvanta"));
    QDir().mkpath(StoreFile()); // a folder where the file should be
    SettingsStore noFile;
    EXPECT_EQ(ErrorOf([&] { noFile.Write("TMainForm", "Flags", "0"); }), "Failed to set data for 'Flags'");
    EXPECT_FALSE(noFile.CreateKey() && QFileInfo(StoreFile()).isFile());
}

TEST_F(SettingsStoreTest, ReadsItsOwnFileOnly)
{
    // The files QSettings would fall back on: the company-wide one beside the
    // program's, and both in the system-wide folder.
    QTemporaryDir systemDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, systemDir.path());
    const QByteArray foreign = "[TMainForm]\nNormPos=\"1,2,3,4\"\n[TMainForm.MRUManager]\nItem_0=/elsewhere.txt\n";
    for (const QString& file : {ConfigDir() + QStringLiteral("/Orvanta.conf"),
                                systemDir.filePath(QStringLiteral("Orvanta.conf")),
                                systemDir.filePath(QStringLiteral("Orvanta/") + kadrix::ApplicationName() + ".conf")})
        ASSERT_TRUE(kadrix::test::WriteStoreFile(file, foreign)) << file.toStdString();

    EXPECT_EQ(Stored("TMainForm", "NormPos"), QStringLiteral("<missing>"));
    EXPECT_EQ(Stored("TMainForm.MRUManager", "Item_0"), QStringLiteral("<missing>"));
    EXPECT_FALSE(SettingsStore().Contains("TMainForm.MRUManager", "Item_0"));

    // And a save of the user's store takes nothing over from them.
    SettingsStore store;
    store.EraseSection("TMainForm.MRUManager");
    store.Write("TMainForm", "Flags", "0");
    store.Close();
    EXPECT_FALSE(StoreFileContent().contains("elsewhere"));
    EXPECT_EQ(Stored("TMainForm.MRUManager", "Item_0"), QStringLiteral("<missing>"));
}

TEST_F(SettingsStoreTest, CreateKeyMakesAnEmptyStore)
{
    EXPECT_FALSE(QFileInfo::exists(StoreFile()));
    EXPECT_TRUE(SettingsStore().CreateKey());
    EXPECT_TRUE(QFileInfo(StoreFile()).isFile());
    EXPECT_TRUE(StoreFileContent().isEmpty());
}

} // namespace
