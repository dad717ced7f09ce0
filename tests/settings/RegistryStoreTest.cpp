// The store on Windows, where it is the registry: what Kadrix writes there
// and how it takes the values a user or another program may have put in.
#include "Error.h"
#include "SettingsFixture.h"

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

TEST_F(RegistryStoreTest, ReadsTextAndRefusesNumbersAndLists)
{
    // The last three rows are what QSettings cannot tell apart: it reads
    // REG_BINARY and REG_NONE as UTF-16 text, and a REG_DWORD with no data
    // as a number.
    const ValueCase cases[] = {
        {"text", "plain, words", "plain, words"},
        {"empty", "", ""},
        {"dword", "@Dword(5)", "Invalid data type for 'dword'"},
        {"qword", "@Qword(5)", "Invalid data type for 'qword'"},
        {"multi", "@MultiSz(a|b)", "Invalid data type for 'multi'"},
        {"binary", "@Binary(41004200)", "AB"},
        {"none", "@None()", ""},
        {"emptyDword", "@EmptyDword()", "Invalid data type for 'emptyDword'"},
    };
    QByteArray text = "[S]\n";
    for (const ValueCase& c : cases)
        text += QByteArray(c.name) + '=' + c.stored + '\n';
    WriteStoreFile(text);
    for (const ValueCase& c : cases)
        EXPECT_EQ(ReadOrError(QString::fromLatin1(c.name)), c.read) << c.name;
}

} // namespace
