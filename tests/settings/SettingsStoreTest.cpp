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
    SKIP_WITHOUT_STORE_FILE();
    EXPECT_EQ(kadrix::ApplicationName(), QStringLiteral("settings_tests"));
    EXPECT_EQ(StoreFile(), ConfigDir() + QStringLiteral("/Orvanta/settings_tests.conf"));
    kadrix::DefCompanyName = QStringLiteral("Other");
    EXPECT_EQ(SettingsStore().FileName(), ConfigDir() + QStringLiteral("/Other/settings_tests.conf"));
}

TEST_F(SettingsStoreTest, ReadsPlainTextAndRefusesOtherTypes)
{
    SKIP_WITHOUT_STORE_FILE();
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
    EXPECT_EQ(store.Read("S", "list"), QStringLiteral("a, b"));
    for (const char* other : {"bytes", "size"})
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
    SKIP_WITHOUT_STORE_FILE();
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
    SKIP_WITHOUT_STORE_FILE();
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

TEST_F(SettingsStoreTest, CreateKeyMakesTheFolderAndNoEmptyFile)
{
    SKIP_WITHOUT_STORE_FILE();
    EXPECT_FALSE(QFileInfo::exists(StoreFile()));
    EXPECT_TRUE(SettingsStore().CreateKey());
    EXPECT_TRUE(QFileInfo(QFileInfo(StoreFile()).absolutePath()).isDir());
    // A run killed before its first save leaves no empty file behind.
    EXPECT_FALSE(QFileInfo::exists(StoreFile()));
    SettingsStore store;
    store.Write("S", "a", "1");
    store.Close();
    EXPECT_EQ(StoreFileContent(), QByteArray("[S]\na=1\n"));
}

TEST_F(SettingsStoreTest, StoreThatCannotBeReadSaysSo)
{
    SKIP_WITHOUT_STORE_FILE();
    EXPECT_TRUE(SettingsStore().Readable()) << "no file yet is an empty store";
    WriteStoreFile("[S]\na=1\n");
    EXPECT_TRUE(SettingsStore().Readable());
    // Root reads every file, so a folder stands in the file's way; anybody
    // else also gets a file without read permission.
    QFile::remove(StoreFile());
    QDir().mkpath(StoreFile());
    EXPECT_FALSE(SettingsStore().Readable());
    QDir(StoreFile()).removeRecursively();
    WriteStoreFile("[S]\na=1\n");
    QFile::setPermissions(StoreFile(), QFileDevice::WriteOwner);
    QFile probe(StoreFile());
    if (!probe.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(SettingsStore().Readable());
    }
    QFile::setPermissions(StoreFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A value as a user may type it into the file, and the text it reads as.
struct HandEdit {
    const char* name; // of the case
    const char* line;
    const char* key;
    QString text;
};

void PrintTo(const HandEdit& edit, std::ostream* os)
{
    *os << edit.name;
}

class SettingsStoreHandEditedValue : public SettingsFixture, public ::testing::WithParamInterface<HandEdit> {};

TEST_P(SettingsStoreHandEditedValue, ReadsAsTypedAndSurvivesASave)
{
    SKIP_WITHOUT_STORE_FILE();
    const HandEdit& edit = GetParam();
    WriteStoreFile(QByteArray("[TMainForm]\n") + edit.line + "\n");
    EXPECT_EQ(Stored("TMainForm", edit.key), edit.text);

    // Written back as Kadrix writes every text, it reads the same.
    SettingsStore store;
    store.Write("TMainForm", edit.key, *SettingsStore().Read("TMainForm", edit.key));
    store.Close();
    EXPECT_EQ(Stored("TMainForm", edit.key), edit.text) << StoreFileContent().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    SettingsStoreTest, SettingsStoreHandEditedValue,
    ::testing::Values(
        HandEdit{"PositionWithoutQuotes", "NormPos=300,200,844,340", "NormPos", "300,200,844,340"},
        HandEdit{"PositionQuoted", "NormPos=\"300,200,844,340\"", "NormPos", "300,200,844,340"},
        HandEdit{"PositionWithBlanks", "NormPos=300 ,  200,844 , 340", "NormPos", "300 ,  200,844 , 340"},
        HandEdit{"PositionOfAScreen", "NormPos%281024x768%29=1, 2,3,4", "NormPos(1024x768)", "1, 2,3,4"},
        HandEdit{"PathWithACommaAndABlank", "Item_0=/d/a, b.txt", "Item_0", "/d/a, b.txt"},
        HandEdit{"PathQuoted", "Item_0=\"/d/a, b.txt\"", "Item_0", "/d/a, b.txt"},
        HandEdit{"PathPartlyQuoted", "Item_0=/d/\"a,  b\".txt, c", "Item_0", "/d/a,  b.txt, c"},
        HandEdit{"PathInCyrillic", "Item_0=/тексты/а, б.txt", "Item_0", QStringLiteral("/тексты/а, б.txt")},
        HandEdit{"BlanksAtTheEndsDropped", "Item_0=  /d/a,b.txt \t", "Item_0", "/d/a,b.txt"},
        HandEdit{"QuotedBlanksAtTheEndsKept", "Item_0=\" /d/a,b.txt \"", "Item_0", " /d/a,b.txt "},
        HandEdit{"Escapes", "Item_0=/d/a\\tb, \\x43\\\\d", "Item_0", "/d/a\tb, C\\d"},
        HandEdit{"CommaAtTheEnd", "Item_0=a,", "Item_0", "a,"},
        HandEdit{"CommasOnly", "NormPos=,,", "NormPos", ",,"},
        HandEdit{"CommentAfterTheValue", "NormPos=1,2,3,4 ; moved by hand", "NormPos", "1,2,3,4"},
        HandEdit{"LastOfTwoCounts", "NormPos=1,2,3,4\nNormPos=5,6,7,8", "NormPos", "5,6,7,8"},
        HandEdit{"FaceWithAComma", "Label_FontName=Times, Bold", "Label_FontName", "Times, Bold"},
        HandEdit{"StylesWithoutQuotes", "Label_FontStyle=[fsBold,fsItalic]", "Label_FontStyle", "[fsBold,fsItalic]"},
        HandEdit{"StylesQuoted", "Label_FontStyle=\"[fsItalic, fsUnderline]\"", "Label_FontStyle",
                 "[fsItalic, fsUnderline]"}),
    [](const ::testing::TestParamInfo<HandEdit>& info) { return std::string(info.param.name); });

} // namespace
