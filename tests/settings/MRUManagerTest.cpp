#include "Error.h"
#include "MRUManager.h"
#include "SettingsFixture.h"

using kadrix::MRUManager;

namespace {

const QString kSection = QStringLiteral("TMainForm.MRUManager");

QStringList Names(const MRUManager& list)
{
    QStringList names;
    for (const auto& entry : list.Items())
        names << entry.name;
    return names;
}

// The names as a load gives them: as the system writes them.
QStringList Native(QStringList names)
{
    for (QString& name : names)
        name = kadrix::NativeName(name);
    return names;
}

QString Path(int i)
{
    return QStringLiteral("/texts/file%1.txt").arg(i);
}

class MRUManagerTest : public SettingsFixture {
protected:
    MRUManagerTest()
    {
        list.OnChange = [this] { ++changes; };
    }
    // The rule of Linux, so that the same cases run on Windows too.
    MRUManager list{kadrix::NameCase::Exact};
    int changes = 0;
};

TEST_F(MRUManagerTest, KeepsTheTenNewestWithTheNewestLast)
{
    for (int i = 1; i <= 11; ++i)
        list.Add(Path(i), 0);
    QStringList expected;
    for (int i = 2; i <= 11; ++i)
        expected << Path(i);
    EXPECT_EQ(Names(list), expected);
    EXPECT_EQ(changes, 11);
}

TEST_F(MRUManagerTest, NumbersEntriesOneToNineThenA)
{
    EXPECT_EQ(MRUManager::Caption(0, Path(1)), QStringLiteral("&1\t/texts/file1.txt"));
    EXPECT_EQ(MRUManager::Caption(8, QStringLiteral("x")), QStringLiteral("&9\tx"));
    EXPECT_EQ(MRUManager::Caption(9, QStringLiteral("x")), QStringLiteral("&A\tx"));
}

TEST_F(MRUManagerTest, LongNameShowsBothEndsAndStaysWhole)
{
    const QString longest = QStringLiteral("/") + QString(MRUManager::kLongestShownName - 1, u'x');
    EXPECT_EQ(MRUManager::Caption(0, longest), QStringLiteral("&1\t") + longest);

    const QString huge = QStringLiteral("/start/") + QString(1 << 20, u'x') + QStringLiteral("/end.txt");
    const QString caption = MRUManager::Caption(0, huge);
    EXPECT_EQ(caption.size(), 3 + MRUManager::kLongestShownName);
    EXPECT_TRUE(caption.startsWith(QStringLiteral("&1\t/start/xxx")));
    EXPECT_TRUE(caption.contains(QChar(0x2026)));
    EXPECT_TRUE(caption.endsWith(QStringLiteral("xxx/end.txt")));

    list.Add(huge, 0);
    QString chosen;
    list.OnClick = [&](const MRUManager*, const QString& name, const QString&, int) { chosen = name; };
    list.Click(0, caption);
    EXPECT_EQ(chosen, huge) << "the entry keeps the whole name";
}

// A name too wide for the menu, cut to a width where every character is one
// pixel wide: what stays of it.
struct FitCase {
    const char* name; // of the case
    QString path;
    int most;
    QString fitted;
};

void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.name;
}

class MRUManagerFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(MRUManagerFit, CutsTheFoldersAndKeepsTheFileName)
{
    const FitCase& c = GetParam();
    const MRUManager::TextWidth width = [](const QString& text) { return int(text.size()); };
    const QString fitted = MRUManager::FitName(c.path, width, c.most);
    EXPECT_EQ(fitted, c.fitted);
    EXPECT_LE(fitted.size(), c.most);
}

INSTANTIATE_TEST_SUITE_P(
    MRUManagerTest, MRUManagerFit,
    ::testing::Values(
        FitCase{"Fits", "/texts/poem.txt", 15, "/texts/poem.txt"},
        FitCase{"WholeFoldersGiveWay", "/home/user/archive/1998/letters/poem.txt", 25,
                QStringLiteral("/home/\u2026/letters/poem.txt")},
        FitCase{"TheFewestFolders", "/home/user/archive/1998/letters/poem.txt", 34,
                QStringLiteral("/home/user/\u2026/1998/letters/poem.txt")},
        FitCase{"TheRootStays", "/home/user/archive/poem.txt", 11, QStringLiteral("/\u2026/poem.txt")},
        FitCase{"RoomForTheFileNameOnly", "/home/user/archive/poem.txt", 9, QStringLiteral("\u2026poem.txt")},
        FitCase{"FileNameTooWideByItself", "/home/a-very-long-file-name.txt", 12,
                QStringLiteral("/home/\u2026e.txt")},
        FitCase{"NoFolder", "a-very-long-file-name.txt", 9, QStringLiteral("a-ve\u2026.txt")},
        FitCase{"WindowsFolders", "C:\\Texts\\Archive\\1998\\poem.txt", 16,
                QStringLiteral("C:\\\u2026\\poem.txt")},
        FitCase{"WindowsFoldersNearTheFileStay", "C:\\Texts\\Archive\\1998\\poem.txt", 18,
                QStringLiteral("C:\\\u2026\\1998\\poem.txt")},
        // "𝄞" is two UTF-16 units: never split in half.
        FitCase{"CharactersOfTwoUnits", QStringLiteral("/\U0001D11E\U0001D11E\U0001D11E\U0001D11E/poem.txt"), 13,
                QStringLiteral("/\u2026/poem.txt")},
        FitCase{"FileNameCutOfCharactersOfTwoUnits", QStringLiteral("\U0001D11E\U0001D11E\U0001D11E\U0001D11E.txt"),
                8, QStringLiteral("\U0001D11E\U0001D11E\u2026txt")}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST_F(MRUManagerTest, CaptionCutsTheShownNameBeforeDoublingItsAmpersands)
{
    const MRUManager::TextWidth width = [](const QString& text) { return int(text.size()); };
    EXPECT_EQ(MRUManager::Caption(0, QStringLiteral("/R&D/archive/1998/a&b.txt"), width, 16),
              QStringLiteral("&1\t/\u2026/1998/a&&b.txt"));
    const QString huge = QStringLiteral("/start/") + QString(1 << 20, u'x') + QStringLiteral("/end.txt");
    EXPECT_EQ(MRUManager::Caption(9, huge, width, 20), QStringLiteral("&A\t/start/\u2026/end.txt"));
}

// Two names added one after the other under a rule of the file system, and
// whether they are one file to it.
struct NamePair {
    const char* name; // of the case
    kadrix::NameCase rule;
    QString first;
    QString again;
    bool same;
};

void PrintTo(const NamePair& c, std::ostream* os)
{
    *os << c.name;
}

class MRUManagerNames : public SettingsFixture, public ::testing::WithParamInterface<NamePair> {};

TEST_P(MRUManagerNames, SameFileMovesToTheEndAndKeepsItsFirstSpelling)
{
    const NamePair& c = GetParam();
    MRUManager list(c.rule);
    list.Add(c.first, 0);
    list.Add(QStringLiteral("/other.txt"), 0);
    list.Add(c.again, 7);
    const QStringList expected = c.same ? QStringList{QStringLiteral("/other.txt"), c.first}
                                        : QStringList{c.first, QStringLiteral("/other.txt"), c.again};
    EXPECT_EQ(Names(list), expected);
    EXPECT_EQ(list.Items().last().userData, 7);
}

const auto kExact = kadrix::NameCase::Exact;
const auto kIgnoreCase = kadrix::NameCase::IgnoreCase;
const QString kCp1251Pri = kadrix::DecodeKeepingBytes("/archive/\xcf\xf0\xe8.txt"); // "При"
const QString kCp1251LowerPri = kadrix::DecodeKeepingBytes("/archive/\xef\xf0\xe8.txt"); // "при"

INSTANTIATE_TEST_SUITE_P(
    MRUManagerTest, MRUManagerNames,
    ::testing::Values(
        NamePair{"ExactSameName", kExact, "/same.txt", "/same.txt", true},
        NamePair{"ExactOtherCase", kExact, "/Texts/Notes.TXT", "/texts/notes.txt", false},
        NamePair{"ExactOtherCaseCyrillic", kExact, QStringLiteral("/тексты/Файл.txt"),
                 QStringLiteral("/ТЕКСТЫ/файл.TXT"), false},
        NamePair{"ExactDottedAndDotlessI", kExact, QStringLiteral("/I.txt"), QStringLiteral("/ı.txt"), false},
        NamePair{"ExactSameBytes", kExact, kCp1251Pri, kCp1251Pri, true},
        NamePair{"ExactOtherBytes", kExact, kCp1251Pri, kCp1251LowerPri, false},
        NamePair{"ExactBytesAndTheirText", kExact, kCp1251Pri, QStringLiteral("/archive/При.txt"), false},
        NamePair{"IgnoreCaseSameName", kIgnoreCase, "/same.txt", "/same.txt", true},
        NamePair{"IgnoreCaseOtherCase", kIgnoreCase, "/Texts/Notes.TXT", "/texts/notes.txt", true},
        NamePair{"IgnoreCaseOtherCaseCyrillic", kIgnoreCase, QStringLiteral("/тексты/Файл.txt"),
                 QStringLiteral("/ТЕКСТЫ/файл.TXT"), true},
        NamePair{"IgnoreCaseOtherNames", kIgnoreCase, "/a.txt", "/b.txt", false}),
    [](const ::testing::TestParamInfo<NamePair>& info) { return std::string(info.param.name); });

TEST_F(MRUManagerTest, FileSystemRuleIsTheDefault)
{
    // Linux and other Unix systems tell FILE.txt and file.txt apart; Windows
    // does not.
    MRUManager byDefault;
#ifdef Q_OS_WIN
    EXPECT_EQ(kadrix::FileSystemNameCase(), kIgnoreCase);
    const QStringList expected{"/FILE.txt"};
#else
    EXPECT_EQ(kadrix::FileSystemNameCase(), kExact);
    const QStringList expected{"/FILE.txt", "/file.txt"};
#endif
    byDefault.Add(QStringLiteral("/FILE.txt"), 0);
    byDefault.Add(QStringLiteral("/file.txt"), 0);
    EXPECT_EQ(Names(byDefault), expected);
}

TEST_F(MRUManagerTest, EngineNamesAreFileSystemBytes)
{
#ifdef Q_OS_WIN
    // Windows' names are text, which the engine has in UTF-8.
    list.Add(std::string("C:\\тексты\\Résumé 東京.txt"), 0);
    EXPECT_EQ(Names(list), QStringList{QStringLiteral("C:\\тексты\\Résumé 東京.txt")});
#else
    list.Add(std::string("/тексты/a.txt"), 0);
    list.Add(std::string("/archive/\xcf\xf0\xe8.txt"), 0);
    EXPECT_EQ(Names(list), (QStringList{QStringLiteral("/тексты/a.txt"), kCp1251Pri}));
    EXPECT_EQ(kadrix::BytesOfName(Names(list).last()), QByteArray("/archive/\xcf\xf0\xe8.txt"));
#endif
}

TEST_F(MRUManagerTest, NamesThatAreNoTextAreStoredAsBytesAndComeBack)
{
    SKIP_WITHOUT_STORE_FILE();
    const QString cp866 = kadrix::DecodeKeepingBytes("/\xa4\xae\xe1/\x8f\xe0\xa8.txt");
    list.Add(QStringLiteral("/тексты/a, b.txt"), 0);
    list.Add(kCp1251Pri, 0);
    list.Add(cp866, 0);
    {
        kadrix::SettingsStore store;
        list.Save(store, kSection);
        store.Close();
    }
    const QByteArray file = StoreFileContent();
    // Every UTF-8 name as text, as it always was; the others as Qt's bytes.
    EXPECT_TRUE(file.contains("Item_0=\"/\xd1\x82\xd0\xb5\xd0\xba\xd1\x81\xd1\x82\xd1\x8b/a, b.txt\"\n")) << file.toStdString();
    EXPECT_TRUE(file.contains("Item_1=@ByteArray(/archive/\\xcf\\xf0\\xe8.txt)\n")) << file.toStdString();
    MRUManager loaded;
    loaded.Load(kadrix::SettingsStore(), kSection);
    EXPECT_EQ(Names(loaded), Names(list));
    EXPECT_EQ(kadrix::BytesOfName(Names(loaded).last()), QByteArray("/\xa4\xae\xe1/\x8f\xe0\xa8.txt"));
}

TEST_F(MRUManagerTest, CaptionShowsTheNameAsItIs)
{
    EXPECT_EQ(MRUManager::Caption(0, QStringLiteral("/R&D/a&&b.txt")), QStringLiteral("&1\t/R&&D/a&&&&b.txt"));
    EXPECT_EQ(MRUManager::Caption(1, kCp1251Pri), QStringLiteral("&2\t/archive/При.txt"));
}

TEST_F(MRUManagerTest, LoadsInStoredOrderSkippingGapsAndDuplicates)
{
    WriteStoreFile("[TMainForm.MRUManager]\n"
                   "Item_0=/a.txt\nItem_1=/b.txt\nItem_3=/d.txt\nItem_4=\nItem_5=/f.txt\n"
                   "Item_7=/B.TXT\nItem_10=/never.txt\n");
    list.Load(kadrix::SettingsStore(), kSection);
    EXPECT_EQ(Names(list), Native({"/a.txt", "/b.txt", "/d.txt", "/f.txt", "/B.TXT"}));
    EXPECT_EQ(changes, 1) << "the menu is rebuilt once for a whole load";
    // Where names ignore letter case, Item_7 came in first and kept its place
    // when Item_1 named it again.
    MRUManager windows(kIgnoreCase);
    windows.Load(kadrix::SettingsStore(), kSection);
    EXPECT_EQ(Names(windows), Native({"/a.txt", "/B.TXT", "/d.txt", "/f.txt"}));
}

// An earlier Kadrix for Windows stored "C:/texts/a.txt" for the file Windows
// calls "C:\texts\a.txt"; elsewhere "\" is a character of a name.
TEST_F(MRUManagerTest, EntriesStoredWithSlashesAreTheFilesWindowsNamesWithBackslashes)
{
    WriteStoreFile("[TMainForm.MRUManager]\nItem_0=C:/Texts/a.txt\nItem_1=C:/texts/b.txt\n");
    MRUManager windowsRule(kIgnoreCase);
    windowsRule.Load(kadrix::SettingsStore(), kSection);
    windowsRule.Add(std::string("C:\\texts\\A.TXT"), 0);
#ifdef Q_OS_WIN
    const QStringList expected{QStringLiteral("C:\\texts\\b.txt"), QStringLiteral("C:\\Texts\\a.txt")};
#else
    const QStringList expected{"C:/Texts/a.txt", "C:/texts/b.txt", QStringLiteral("C:\\texts\\A.TXT")};
#endif
    EXPECT_EQ(Names(windowsRule), expected);
    {
        kadrix::SettingsStore store;
        windowsRule.Save(store, kSection);
        store.Close();
    }
    QStringList stored;
    for (const QString& key : Keys(kSection))
        stored << Stored(kSection, key);
    EXPECT_EQ(stored, expected) << "written as they are named";
}

TEST_F(MRUManagerTest, LoadOfAValueThatIsNotTextFails)
{
    WriteStoreFile("[TMainForm.MRUManager]\nItem_0=/a.txt\nItem_3=@Size(1 2)\n");
    try {
        list.Load(kadrix::SettingsStore(), kSection);
        FAIL() << "no error";
    } catch (const kadrix::Error& e) {
        EXPECT_STREQ(e.what(), "Invalid data type for 'Item_3'");
    }
    list.Add(QStringLiteral("/z.txt"), 0);
    EXPECT_EQ(Names(list).last(), QStringLiteral("/z.txt")) << "appending again after the failed load";
}

TEST_F(MRUManagerTest, SaveReplacesTheWholeSectionAndAnEmptyListLeavesNone)
{
    WriteStoreFile("[TMainForm.MRUManager]\nItem_0=/old.txt\nItem_7=/stale.txt\n");
    list.Add(QStringLiteral("/one.txt"), 0);
    list.Add(QStringLiteral("/two.txt"), 0);
    {
        kadrix::SettingsStore store;
        list.Save(store, kSection);
        store.Close();
    }
    EXPECT_EQ(Keys(kSection), (QStringList{"Item_0", "Item_1"}));
    EXPECT_EQ(Stored(kSection, QStringLiteral("Item_1")), QStringLiteral("/two.txt"));

    list.Clear();
    kadrix::SettingsStore store;
    list.Save(store, kSection);
    store.Close();
    EXPECT_FALSE(StoreFileContent().contains("MRUManager"));
}

TEST_F(MRUManagerTest, ClickRaisesOnClickForAnEntryStillInTheList)
{
    list.Add(QStringLiteral("/one.txt"), 0);
    list.Add(QStringLiteral("/two.txt"), 5);
    QStringList seen;
    list.OnClick = [&](const MRUManager* sender, const QString& name, const QString& caption, int userData) {
        EXPECT_EQ(sender, &list);
        seen << name + QLatin1Char('|') + caption + QLatin1Char('|') + QString::number(userData);
    };
    list.Click(1, QStringLiteral("&2\t/two.txt"));
    list.Click(2, QStringLiteral("&3\tgone"));
    list.Click(-1, QString());
    EXPECT_EQ(seen, QStringList{QStringLiteral("/two.txt|&2\t/two.txt|5")});
    EXPECT_EQ(Names(list), (QStringList{"/one.txt", "/two.txt"})) << "a click alone changes nothing";
}

} // namespace
