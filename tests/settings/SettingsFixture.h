#pragma once

#include "SettingsStore.h"
#include "StoreFile.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Points the per-user store at a private temporary folder for each test.
class SettingsFixture : public ::testing::Test {
protected:
    SettingsFixture()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ConfigDir());
        kadrix::DefCompanyName = QStringLiteral("Orvanta");
    }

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
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvanta"),
                           kadrix::ApplicationName());
        settings.beginGroup(section);
        return settings.childKeys();
    }

private:
    QTemporaryDir dir_;
};

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
