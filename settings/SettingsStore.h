#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

class QSettings;

namespace kadrix {

// The company word of the settings' location. The main window sets it
// before anything is stored; it is read each time the store is opened.
extern QString DefCompanyName;

// The running program's file name without folder and last extension: the
// last part of the settings' location, so a renamed program keeps its own.
QString ApplicationName();

// Whether Qt keeps the native store in a file, as everywhere but on Windows,
// where it is the registry key itself: only a file needs its folder made, and
// a file shows whether it can be written. (SettingsStorePosix.cpp,
// SettingsStoreWin.cpp)
bool StoreIsAFile();

// Where the user's settings files live, by the XDG base directory rules:
// $XDG_CONFIG_HOME when it is an absolute path, else .config in the home
// folder ($HOME when absolute, else the one the user database names, never
// the root folder). Empty when there is none, and where the store is no file.
QString UserSettingsFolder();

// Puts Qt's own per-user settings (those its dialogs keep) in that folder
// too, before any is read; nothing to do where the store is no file.
void KeepQtSettingsInUserFolder();

// The per-user store: one key (a QSettings file, the registry on Windows)
// named after the company word and the program, holding sections of text
// values. Errors are raised as kadrix::Error.
class SettingsStore {
public:
    // Opens the key of DefCompanyName and ApplicationName().
    SettingsStore();
    SettingsStore(const QString& company, const QString& application);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Creates the key if it does not exist yet; false when that fails. For a
    // file that is its folder: the file itself is first written by Close().
    bool CreateKey();
    // False when the store exists but cannot be read (a settings file of
    // another owner's, mode 0400): it then reads as empty.
    bool Readable() const;

    // The text of a value, or nothing when it is missing. A value that is not
    // plain text raises "Invalid data type for '<name>'"; one that holds no
    // data reads as an empty text, whatever its type. In a file every value is
    // text, commas and all, but for Qt's own marked types ("@ByteArray(...)").
    std::optional<QString> Read(const QString& section, const QString& name) const;
    bool Contains(const QString& section, const QString& name) const;
    // A file name: text as Read() gives it, or the bytes WriteName() keeps for
    // a name that is no text (FileNames.h).
    std::optional<QString> ReadName(const QString& section, const QString& name) const;

    // Raises "Failed to create key <section>" when the store cannot be
    // created and "Failed to set data for '<name>'" when it cannot be written.
    void Write(const QString& section, const QString& name, const QString& value);
    void EraseSection(const QString& section);
    // A file name: as text, or, when it holds bytes that are no text, as
    // those bytes in Qt's own form ("@ByteArray(...)").
    void WriteName(const QString& section, const QString& name, const QString& fileName);

    // Writes everything out in one step; raises as Write does. Nothing of a
    // store that is not closed reaches the file, and the file is replaced as
    // a whole, never left half-written. What is no file (a device, a pipe) is
    // never replaced: it is written into where it takes the text, and
    // otherwise the save fails with nothing touched.
    void Close();

    QString FileName() const;

private:
    // What stands at the store's place, as far as saving goes.
    enum class Target {
        Replaced,  // a file, a link to one, or nothing yet: written beside, renamed over
        InPlace,   // a character device or a pipe: written into, never replaced
        Unwritable // a folder, a socket, a block device, or no place at all
    };

    void CheckWritable(const QString& section, const QString& name);
    bool MakeFolder() const;
    void ApplyPending(QSettings& settings) const;
    [[noreturn]] void FailToWrite() const;

    // The system's part (SettingsStorePosix.cpp, SettingsStoreWin.cpp):
    // finding and reading the store, whether it can be written, and writing
    // the changes out.
    void Open(const QString& company, const QString& application);
    bool Writable() const;
    void WriteOut();

    struct Change {
        QString key;
        std::optional<QVariant> value; // nothing: remove the key or section
    };

    // Null where there is nothing to read as a store (a device, a pipe):
    // it reads as an empty one, and is never opened for it.
    std::unique_ptr<QSettings> settings_;
    QString location_;
    Target target_ = Target::Replaced;
    bool readable_ = true;
    std::vector<Change> pending_;
    QString firstWritten_;
    bool writable_ = false;
};

} // namespace kadrix
