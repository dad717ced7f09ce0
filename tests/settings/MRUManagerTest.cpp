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
    MRUManager list;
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

TEST_F(MRUManagerTest, RepeatedNameMovesToTheEndAndKeepsItsFirstSpelling)
{
    struct Case {
        QString first;
        QString again;
    } cases[] = {
        {QStringLiteral("/Texts/Notes.TXT"), QStringLiteral("/texts/notes.txt")},
        {QStringLiteral("/тексты/Файл.txt"), QStringLiteral("/ТЕКСТЫ/файл.TXT")},
        {QStringLiteral("/same.txt"), QStringLiteral("/same.txt")},
    };
    for (const auto& c : cases) {
        list.Clear();
        list.Add(c.first, 0);
        list.Add(QStringLiteral("/other.txt"), 0);
        list.Add(c.again, 7);
        EXPECT_EQ(Names(list), (QStringList{QStringLiteral("/other.txt"), c.first}));
        EXPECT_EQ(list.Items().last().userData, 7);
    }
}

TEST_F(MRUManagerTest, EngineNamesAreFileSystemBytes)
{
    list.Add(std::string("/тексты/a.txt"), 0);
    EXPECT_EQ(Names(list), QStringList{QStringLiteral("/тексты/a.txt")});
}

TEST_F(MRUManagerTest, LoadsInStoredOrderSkippingGapsAndDuplicates)
{
    WriteStoreFile("[TMainForm.MRUManager]\n"
                   "Item_0=/a.txt\nItem_1=/b.txt\nItem_3=/d.txt\nItem_4=\nItem_5=/f.txt\n"
                   "Item_7=/B.TXT\nItem_10=/never.txt\n");
    list.Load(kadrix::SettingsStore(), kSection);
    // Item_7 came in first and kept its place when Item_1 named it again.
    EXPECT_EQ(Names(list), (QStringList{"/a.txt", "/B.TXT", "/d.txt", "/f.txt"}));
    EXPECT_EQ(changes, 1) << "the menu is rebuilt once for a whole load";
}

TEST_F(MRUManagerTest, LoadOfAValueThatIsNotTextFails)
{
    WriteStoreFile("[TMainForm.MRUManager]\nItem_0=/a.txt\nItem_3=one, two\n");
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
