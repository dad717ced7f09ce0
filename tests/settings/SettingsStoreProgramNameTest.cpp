// The store's name comes from the program file, which Qt knows only once the
// application object exists: this program runs its tests without one, and
// copies of itself under other names print the name they find with one.
#include "Error.h"
#include "SettingsStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

char** gArgv = nullptr;

TEST(SettingsStoreProgramName, IsUnknownWithoutAnApplicationObject)
{
    EXPECT_EQ(kadrix::ApplicationName(), QString());
    EXPECT_THROW(kadrix::SettingsStore(), kadrix::Error)
        << "without a program name the store would be the one the company's programs share";
}

TEST(SettingsStoreProgramName, IsTheProgramFileWithoutItsLastExtension)
{
    const struct {
        const char* file;
        const char* name;
    } cases[] = {{"Kadrix.exe", "Kadrix"}, {"Kadrix2", "Kadrix2"}, {"Kadrix.v2.exe", "Kadrix.v2"}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString copy = dir.filePath(QString::fromUtf8(c.file));
        ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(gArgv[0]), copy));
        QProcess program;
        program.start(copy, {QStringLiteral("--print-name")});
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.readAllStandardOutput().toStdString(), c.name);
    }
}

} // namespace

int main(int argc, char** argv)
{
    gArgv = argv;
    if (argc == 2 && std::string(argv[1]) == "--print-name") {
        QCoreApplication app(argc, argv);
        std::fputs(kadrix::ApplicationName().toLocal8Bit().constData(), stdout);
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
