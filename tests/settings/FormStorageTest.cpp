#include "Error.h"
#include "FakeWindow.h"
#include "FormStorage.h"
#include "MRUManager.h"
#include "SettingsFixture.h"

#include <climits>
#include <functional>
#include <map>

using namespace kadrix;
using kadrix::test::FakeWindow;

namespace {

const QString kSection = QStringLiteral("TMainForm");

// A few properties of each kind that remember what they were given.
struct Props {
    std::map<QString, QString> values{{"Number", "7"}, {"Choice", "Beta"}, {"Styles", "[fsBold]"}, {"Name", "Face"}};
    QStringList log;

    QList<StoredProp> Table()
    {
        auto prop = [this](const char* name, StoredProp::Kind kind, QStringList members = {}) {
            const QString key = QString::fromLatin1(name);
            return StoredProp{key, kind, members, [this, key] { return values[key]; },
                              [this, key](const QString& text) {
                                  values[key] = text;
                                  log << key + QLatin1Char('=') + text;
                              }};
        };
        return {prop("Number", StoredProp::Kind::Integer),
                prop("Choice", StoredProp::Kind::Enumeration, {"Alpha", "Beta"}),
                prop("Styles", StoredProp::Kind::Set, {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}),
                prop("Name", StoredProp::Kind::Text)};
    }
};

class FormStorageTest : public SettingsFixture {
protected:
    FakeWindow window;
    Props props;
    MRUManager recent;
    FormStorage storage{window, kSection, &recent, props.Table()};

    std::string RestoreError()
    {
        try {
            storage.Restore();
        } catch (const Error& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(FormStorageTest, FirstRunKeepsTheDesignAndSavesEveryValue)
{
    EXPECT_EQ(RestoreError(), "");
    EXPECT_TRUE(storage.Restored());
    EXPECT_TRUE(window.applied.isEmpty());
    if (kadrix::test::kStoreIsAFile) {
        EXPECT_TRUE(QFileInfo(QFileInfo(StoreFile()).absolutePath()).isDir()) << "the key is created at the first showing";
        EXPECT_FALSE(QFileInfo::exists(StoreFile())) << "the file itself comes whole with the first save";
    }
    storage.SaveOnClose();
    EXPECT_TRUE(storage.Saved());

    const std::pair<const char*, const char*> expected[] = {
        {"Flags", "0"},
        {"ShowCmd", "1"},
        {"PixelsPerInch", "96"},
        {"MinMaxPos(1024x768)", "-1,-1,-1,-1"},
        {"MinMaxPos", "-1,-1,-1,-1"},
        {"NormPos(1024x768)", "168,108,712,248"},
        {"NormPos", "168,108,712,248"},
        {"Visible", "0"},
        {"Number", "7"},
        {"Choice", "Beta"},
        {"Styles", "[fsBold]"},
        {"Name", "Face"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Stored(kSection, name), QString::fromLatin1(value)) << name;
    EXPECT_EQ(Keys(kSection).size(), int(std::size(expected)));
    EXPECT_FALSE(StoreFileContent().contains("MRUManager"));
}

struct PlacementCase {
    const char* name;
    QByteArray stored;
    std::optional<StoredRect> applied;
};

// Named in test listings by its name, not by a dump of its bytes.
void PrintTo(const PlacementCase& c, std::ostream* os)
{
    *os << c.name;
}

class FormStoragePlacement : public FormStorageTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(FormStoragePlacement, IsAppliedOnlyWhenItFitsThisScreen)
{
    WriteStoreFile("[TMainForm]\n" + GetParam().stored);
    EXPECT_EQ(RestoreError(), "");
    if (GetParam().applied)
        EXPECT_EQ(window.applied, QList<StoredRect>{*GetParam().applied});
    else
        EXPECT_TRUE(window.applied.isEmpty()) << window.applied.value(0).left;
}

INSTANTIATE_TEST_SUITE_P(
    , FormStoragePlacement,
    ::testing::Values(
        PlacementCase{"Plain", "NormPos=\"10,20,310,220\"\n", StoredRect{10, 20, 310, 220}},
        PlacementCase{"TypedWithoutQuotes", "NormPos=10, 20,310 ,220\n", StoredRect{10, 20, 310, 220}},
        PlacementCase{"ThisScreenBeforePlain",
                      "NormPos%281024x768%29=\"30,40,330,240\"\nNormPos=\"10,20,310,220\"\n",
                      StoredRect{30, 40, 330, 240}},
        PlacementCase{"OtherScreenIgnored",
                      "NormPos%281920x1080%29=\"30,40,330,240\"\nNormPos=\"10,20,310,220\"\n",
                      StoredRect{10, 20, 310, 220}},
        PlacementCase{"EmptySuffixedFallsBack", "NormPos%281024x768%29=\nNormPos=\"10,20,310,220\"\n",
                      StoredRect{10, 20, 310, 220}},
        PlacementCase{"SamePixelsPerInch", "PixelsPerInch=96\nNormPos=\"10,20,310,220\"\n",
                      StoredRect{10, 20, 310, 220}},
        PlacementCase{"OtherPixelsPerInch", "PixelsPerInch=120\nNormPos=\"10,20,310,220\"\n", std::nullopt},
        PlacementCase{"LeftNotLessThanRight", "NormPos=\"310,20,310,220\"\n", std::nullopt},
        PlacementCase{"MissingWordsKeepTheCurrentOnes", "NormPos=\"10, 20\"\n", StoredRect{10, 20, 712, 248}},
        PlacementCase{"NonNumericWordKeepsTheCurrentOne", "NormPos=\"x,20,310,220\"\n", StoredRect{168, 20, 310, 220}},
        PlacementCase{"BlanksAndCommasSeparate", "NormPos=\"  10  20,,310 , 220\"\n", StoredRect{10, 20, 310, 220}},
        PlacementCase{"MinMaxAloneKeepsTheCurrentRectangle", "MinMaxPos=\"-1,-1,-1,-1\"\n",
                      StoredRect{168, 108, 712, 248}},
        PlacementCase{"NothingStored", "Flags=0\nPixelsPerInch=96\n", std::nullopt},
        PlacementCase{"FlagsNotANumber", "Flags=many\nNormPos=\"10,20,310,220\"\n", StoredRect{10, 20, 310, 220}},
        PlacementCase{"OffTheScreensHandedOverAsStored", "NormPos=\"3000,100,3544,240\"\n",
                      StoredRect{3000, 100, 3544, 240}},
        PlacementCase{"PartlyOnTheScreensHandedOverAsStored", "NormPos=\"1000,700,1544,840\"\n",
                      StoredRect{1000, 700, 1544, 840}}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever numbers a damaged file holds are handed over as they are: where
// they may stand is the window's to judge (DesktopPlacement's OnSomeScreen).
TEST_F(FormStorageTest, HandsTheWholeRangeOverUntouched)
{
    WriteStoreFile("[TMainForm]\nPixelsPerInch=96\nNormPos=\"-2147483648,-2147483648,2147483647,2147483647\"\n");
    EXPECT_EQ(RestoreError(), "");
    EXPECT_EQ(window.applied, (QList<StoredRect>{{INT_MIN, INT_MIN, INT_MAX, INT_MAX}}));
}

TEST_F(FormStorageTest, RestoreThenSaveWritesBackTheSameRectangle)
{
    WriteStoreFile("[TMainForm]\nNormPos=\"11,22,611,222\"\n");
    storage.Restore();
    storage.SaveOnClose();
    EXPECT_EQ(Stored(kSection, "NormPos"), QStringLiteral("11,22,611,222"));
    EXPECT_EQ(Stored(kSection, "NormPos(1024x768)"), QStringLiteral("11,22,611,222"));
}

TEST_F(FormStorageTest, PropertiesLoadByTheirKind)
{
    struct Case {
        QByteArray stored;
        QString expectedLog; // what the setters were given, or "" for nothing
    } cases[] = {
        {"Number=42", "Number=42"},
        {"Number=\" 42 \"", "Number=42"},
        {"Number=letters", "Number=0"},
        {"Choice=alpha", "Choice=Alpha"},
        {"Choice=gamma", ""},
        {"Styles=\"[fsItalic, fsUnderline]\"", "Styles=[fsItalic,fsUnderline]"},
        {"Styles=[]", "Styles=[]"},
        {"Name=\"  Other Face \"", "Name=Other Face"},
        {"Name=", "Name="},
    };
    for (const auto& c : cases) {
        WriteStoreFile("[TMainForm]\n" + c.stored + "\n");
        props.log.clear();
        storage.Restore();
        QStringList fromFile;
        for (const QString& entry : props.log)
            if (entry.startsWith(QString::fromLatin1(c.stored.left(c.stored.indexOf('=')))))
                fromFile << entry;
        EXPECT_EQ(fromFile, c.expectedLog.isEmpty() ? QStringList() : QStringList{c.expectedLog}) << c.stored.data();
    }
}

TEST_F(FormStorageTest, MissingPropertiesKeepTheirValues)
{
    WriteStoreFile("[TMainForm]\nChoice=Alpha\n");
    storage.Restore();
    EXPECT_EQ(props.values["Number"], QStringLiteral("7"));
    EXPECT_EQ(props.values["Choice"], QStringLiteral("Alpha"));
    EXPECT_EQ(props.values["Name"], QStringLiteral("Face"));
}

TEST_F(FormStorageTest, PropertyThatIsNotTextIsSkipped)
{
    WriteStoreFile("[TMainForm]\nNumber=@Size(1 2)\nName=Read\n");
    EXPECT_EQ(RestoreError(), "");
    EXPECT_TRUE(storage.Restored());
    EXPECT_EQ(props.values["Number"], QStringLiteral("7"));
    EXPECT_EQ(props.values["Name"], QStringLiteral("Read"));
}

TEST_F(FormStorageTest, PlacementOrListThatIsNotTextEndsTheRestoreAndNothingIsSaved)
{
    for (const QByteArray& bad : {QByteArray("[TMainForm]\nNormPos=@Rect(10 20 20 20)\n"),
                                  QByteArray("[TMainForm.MRUManager]\nItem_0=@Size(1 2)\n")}) {
        WriteStoreFile(bad);
        const QByteArray before = StoreFileContent();
        FormStorage fresh(window, kSection, &recent, props.Table());
        try {
            fresh.Restore();
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("Invalid data type for '")) << e.what();
        }
        EXPECT_FALSE(fresh.Restored());
        fresh.SaveOnClose();
        fresh.SaveOnDestroy();
        EXPECT_EQ(StoreFileContent(), before) << "the value stays as it was";
    }
}

TEST_F(FormStorageTest, StoreThatCannotBeReadEndsTheRestoreAndIsNotOverwritten)
{
    SKIP_WITHOUT_STORE_FILE();
    // A folder where the file should be cannot be read, by root either.
    QDir().mkpath(StoreFile());
    EXPECT_EQ(RestoreError(), "Failed to create key " + StoreFile().toStdString());
    EXPECT_FALSE(storage.Restored());
    EXPECT_EQ(props.values["Number"], QStringLiteral("7")) << "the properties were not loaded";
    storage.SaveOnClose();
    storage.SaveOnDestroy();
    EXPECT_TRUE(QFileInfo(StoreFile()).isDir());
    QDir(StoreFile()).removeRecursively();
}

TEST_F(FormStorageTest, SavesOnCloseAndOnDestroyOnlyWhenCloseDidNot)
{
    storage.Restore();
    storage.SaveOnClose();
    props.values["Name"] = QStringLiteral("Changed later");
    storage.SaveOnDestroy();
    EXPECT_EQ(Stored(kSection, "Visible"), QStringLiteral("0"));
    EXPECT_EQ(Stored(kSection, "Name"), QStringLiteral("Face"));

    FormStorage destroyedOnly(window, kSection, &recent, props.Table());
    destroyedOnly.Restore();
    props.values["Name"] = QStringLiteral("Changed later");
    destroyedOnly.SaveOnDestroy();
    EXPECT_EQ(Stored(kSection, "Visible"), QStringLiteral("1"));
    EXPECT_EQ(Stored(kSection, "Name"), QStringLiteral("Changed later"));
}

TEST_F(FormStorageTest, NotRestoredMeansNotSaved)
{
    storage.SaveOnClose();
    storage.SaveOnDestroy();
    EXPECT_TRUE(StoreFileContent().isEmpty());
}

TEST_F(FormStorageTest, FailedSaveIsTriedAgainWhenTheWindowIsDestroyed)
{
    SKIP_WITHOUT_STORE_FILE();
    storage.Restore();
    QFile::remove(StoreFile());
    QDir().mkpath(StoreFile()); // the store cannot be written now
    try {
        storage.SaveOnClose();
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Failed to set data for 'Flags'");
    }
    EXPECT_FALSE(storage.Saved());
    QDir(StoreFile()).removeRecursively();
    storage.SaveOnDestroy();
    EXPECT_TRUE(storage.Saved());
    EXPECT_EQ(Stored(kSection, "Visible"), QStringLiteral("1"));
}

// The close's failure has been told; the retry as the window is destroyed
// tells only a failure of its own.
TEST_F(FormStorageTest, RetryAtDestroyRaisesNoFailureTheCloseRaised)
{
    SKIP_WITHOUT_STORE_FILE();
    const auto saveError = [](const std::function<void()>& save) -> std::string {
        try {
            save();
        } catch (const Error& e) {
            return e.what();
        }
        return "";
    };
    storage.Restore();
    QDir().mkpath(StoreFile()); // a folder where the file should be
    EXPECT_EQ(saveError([&] { storage.SaveOnClose(); }), "Failed to set data for 'Flags'");
    EXPECT_EQ(saveError([&] { storage.SaveOnDestroy(); }), "");
    EXPECT_FALSE(storage.Saved());
    EXPECT_TRUE(QFileInfo(StoreFile()).isDir());

    FormStorage other(window, kSection, &recent, props.Table());
    QDir(StoreFile()).removeRecursively();
    other.Restore();
    QDir().mkpath(StoreFile());
    EXPECT_EQ(saveError([&] { other.SaveOnClose(); }), "Failed to set data for 'Flags'");
    // Now the store's folder is a file: a failure of another kind.
    const QString folder = QFileInfo(StoreFile()).absolutePath();
    QDir(folder).removeRecursively();
    QFile(folder).open(QIODevice::WriteOnly);
    EXPECT_EQ(saveError([&] { other.SaveOnDestroy(); }), "Failed to create key TMainForm");
    QFile::remove(folder);
}

TEST_F(FormStorageTest, SavedTextsAreTrimmed)
{
    storage.Restore();
    props.values["Name"] = QStringLiteral("  Spaced Face \t");
    storage.SaveOnClose();
    EXPECT_EQ(Stored(kSection, "Name"), QStringLiteral("Spaced Face"));
}

TEST_F(FormStorageTest, RecentListRoundTrips)
{
    storage.Restore();
    recent.Add(QStringLiteral("/one.txt"), 0);
    recent.Add(QStringLiteral("/two.txt"), 0);
    storage.SaveOnClose();

    MRUManager again;
    FormStorage next(window, kSection, &again, props.Table());
    next.Restore();
    ASSERT_EQ(again.Items().size(), 2);
    // Named as the system writes names.
    EXPECT_EQ(again.Items()[0].name, kadrix::NativeName(QStringLiteral("/one.txt")));
    EXPECT_EQ(again.Items()[1].name, kadrix::NativeName(QStringLiteral("/two.txt")));
}

} // namespace
