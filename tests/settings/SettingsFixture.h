#pragma once

#include "SettingsStore.h"
#include "StoreFile.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

// Points the per-user store at a private temporary folder for each test.
class SettingsFixture : public ::testing::Test {
protected:
    SettingsFixture()
    {
        // Where the store's file is looked for; the registry has no folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigDir()));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ConfigDir());
        kadrix::DefCompanyName = QStringLiteral("Orvanta");
        // A registry key outlives the test; a file goes with its folder.
        kadrix::test::RemoveStore(StoreFile());
    }
    ~SettingsFixture() override { kadrix::test::RemoveStore(StoreFile()); }

    QString ConfigDir() const { return dir_.filePath(QStringLiteral("config")); }
    QString StoreFile() const { return kadrix::SettingsStore().FileName(); }

    void WriteStoreFile(const QByteArray& content) const
    {
        ASSERT_TRUE(kadrix::test::WriteStoreFile(StoreFile(), content));
    }
    QByteArray StoreFileContent() const { return kadrix::test::ReadStoreFile(StoreFile()); }

    // What a fresh reader sees, as text, or "<missing>".
    QString Stored(const QString& section, const QString& name) const
    {
        return kadrix::SettingsStore().Read(section, name).value_or(QStringLiteral("<missing>"));
    }
    QStringList Keys(const QString& section) const
    {
        // The file itself, or the registry key of the program.
        const auto settings = kadrix::test::kStoreIsAFile
                                  ? std::make_unique<QSettings>(StoreFile(), QSettings::NativeFormat)
                                  : std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                                kadrix::DefCompanyName, kadrix::ApplicationName());
        settings->beginGroup(section);
        return settings->childKeys();
    }

private:
    QTemporaryDir dir_;
};

// For tests of the settings file itself: its folder, its permissions, its
// text format. Windows keeps the store in the registry, which has none of them.
#define SKIP_WITHOUT_STORE_FILE()                                                                          \
    if (!kadrix::test::kStoreIsAFile)                                                                      \
    GTEST_SKIP() << "the store is a registry key here, not a file"

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
