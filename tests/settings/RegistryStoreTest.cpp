// The store on Windows, where it is the registry: what Kadrix writes there
// and how it takes the values a user or another program may have put in.
#include "Error.h"
#include "FakeWindow.h"
#include "FormStorage.h"
#include "MRUManager.h"
#include "SettingsFixture.h"

#include <map>
#include <string>

using kadrix::SettingsStore;

namespace {

class RegistryStoreTest : public SettingsFixture {};

struct ValueCase {
    const char* name;
    const char* stored; // in RegistryStore.h's marks
    const char* read;   // the text read, or the error raised
};

std::string ReadOrError(const QString& name)
{
    try {
        return SettingsStore().Read("S", name).value_or(QStringLiteral("<missing>")).toStdString();
    } catch (const kadrix::Error& e) {
        return e.what();
    }
}

TEST_F(RegistryStoreTest, LivesUnderTheCurrentUsersKey)
{
    EXPECT_EQ(StoreFile(), QStringLiteral("\\HKEY_CURRENT_USER\\Software\\Orvanta\\settings_tests"));
}

TEST_F(RegistryStoreTest, WritesEveryValueAsAString)
{
    SettingsStore store;
    store.Write("TMainForm", "NormPos(1024x768)", "168,108,712,248");
    store.Write("TMainForm", "Label_FontName", "@Fixedsys");
    store.Write("TMainForm.MRUManager", "Item_0", "C:\\тексты\\a, b.txt");
    store.Close();
    EXPECT_EQ(StoreFileContent().toStdString(), "[TMainForm]\n"
                                                "Label_FontName=SZ:@@Fixedsys\n"
                                                "NormPos(1024x768)=SZ:168,108,712,248\n"
                                                "[TMainForm.MRUManager]\n"
                                                "Item_0=SZ:C:\\тексты\\a, b.txt\n");
    EXPECT_EQ(Stored("TMainForm", "Label_FontName"), QStringLiteral("@Fixedsys"));
}

TEST_F(RegistryStoreTest, ReadsTextAndRefusesEveryOtherType)
{
    // QSettings alone would read REG_BINARY and REG_NONE as UTF-16 text, and
    // a REG_DWORD with no data as a number.
    const ValueCase cases[] = {
        {"text", "plain, words", "plain, words"},
        {"empty", "", ""},
        {"expandable", "@ExpandSz(%TEMP%\\a.txt)", "%TEMP%\\a.txt"},
        {"dword", "@Dword(5)", "Invalid data type for 'dword'"},
        {"qword", "@Qword(5)", "Invalid data type for 'qword'"},
        {"multi", "@MultiSz(a|b)", "Invalid data type for 'multi'"},
        {"binary", "@Binary(41004200)", "Invalid data type for 'binary'"},
        // "C:\a" in UTF-16 with its closing zero, as a hex editor makes it.
        {"binaryPath", "@Binary(43003a005c0061000000)", "Invalid data type for 'binaryPath'"},
        {"noneWithData", "@None(4100)", "Invalid data type for 'noneWithData'"},
        // A value that holds no data is an empty text, whatever its type.
        {"none", "@None()", ""},
        {"emptyBinary", "@Binary()", ""},
        {"emptyDword", "@EmptyDword()", ""},
    };
    QByteArray text = "[S]\n";
    for (const ValueCase& c : cases)
        text += QByteArray(c.name) + '=' + c.stored + '\n';
    WriteStoreFile(text);
    for (const ValueCase& c : cases)
        EXPECT_EQ(ReadOrError(QString::fromLatin1(c.name)), c.read) << c.name;
}

// The window's values as FormStorage keeps them: a name and a number.
struct WindowValues {
    std::map<QString, QString> values{{"Name", "Face"}, {"Number", "7"}};
    QList<kadrix::StoredProp> Table()
    {
        auto prop = [this](const char* name, kadrix::StoredProp::Kind kind) {
            const QString key = QString::fromLatin1(name);
            return kadrix::StoredProp{key, kind, {}, [this, key] { return values[key]; },
                                      [this, key](const QString& text) { values[key] = text; }};
        };
        return {prop("Name", kadrix::StoredProp::Kind::Text), prop("Number", kadrix::StoredProp::Kind::Integer)};
    }
};

TEST_F(RegistryStoreTest, WritesOnlyStringsWhateverItRead)
{
    // Values of other types where a property is kept: each is skipped and
    // the save writes the property's own text over it.
    WriteStoreFile("[TMainForm]\n"
                   "NormPos=@ExpandSz(10,20,310,220)\n"
                   "Name=@Binary(41004200)\n"
                   "Number=@ExpandSz(12)\n"
                   "[TMainForm.MRUManager]\n"
                   "Item_0=@ExpandSz(C:\\a.txt)\n");
    kadrix::test::FakeWindow window;
    WindowValues values;
    kadrix::MRUManager recent;
    kadrix::FormStorage storage(window, "TMainForm", &recent, values.Table());
    storage.Restore();
    const QList<kadrix::StoredRect> placed{{10, 20, 310, 220}};
    EXPECT_EQ(window.applied, placed);
    EXPECT_EQ(values.values["Name"], QStringLiteral("Face"));
    EXPECT_EQ(values.values["Number"], QStringLiteral("12"));
    storage.SaveOnClose();
    const QString stored = QString::fromUtf8(StoreFileContent());
    for (const QString& line : stored.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const bool value = !line.startsWith(QLatin1Char('['));
        EXPECT_TRUE(!value || line.section(QLatin1Char('='), 1).startsWith(QLatin1String("SZ:"))) << line.toStdString();
    }
    EXPECT_TRUE(stored.contains(QLatin1String("Name=SZ:Face\n"))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QLatin1String("Item_0=SZ:C:\\a.txt\n"))) << stored.toStdString();
}

TEST_F(RegistryStoreTest, AMisTypedRecentFileStaysAsItIs)
{
    // A recent entry that holds no text ends the restore, and nothing is
    // saved over it: what is in the registry stays for the user to mend.
    const QByteArray text = "[TMainForm.MRUManager]\n"
                            "Item_0=@Binary(43003a005c0061000000)\n";
    WriteStoreFile(text);
    const QByteArray before = StoreFileContent();
    kadrix::test::FakeWindow window;
    WindowValues values;
    kadrix::MRUManager recent;
    kadrix::FormStorage storage(window, "TMainForm", &recent, values.Table());
    try {
        storage.Restore();
        ADD_FAILURE() << "the restore went through";
    } catch (const kadrix::Error& e) {
        EXPECT_STREQ(e.what(), "Invalid data type for 'Item_0'");
    }
    storage.SaveOnClose();
    storage.SaveOnDestroy();
    EXPECT_EQ(StoreFileContent().toStdString(), before.toStdString());
    EXPECT_TRUE(before.contains("Item_0=T3:43003a005c0061000000")) << before.toStdString();
}

} // namespace
