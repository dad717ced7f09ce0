#pragma once

#include "FileNames.h"
#include "RecentFiles.h"

#include <QList>
#include <QString>

#include <functional>
#include <string>

namespace kadrix {

class SettingsStore;

// The recent-files list: at most ten names, oldest first. Adding a name that
// is already there, as the file system compares names, moves that entry to
// the newest place, keeping its first spelling.
class MRUManager : public RecentFiles {
public:
    static constexpr int kCapacity = 10;

    explicit MRUManager(NameCase names = FileSystemNameCase()) : names_(names) {}

    struct Entry {
        QString name;
        int userData = 0;
        bool operator==(const Entry&) const = default;
    };

    const QList<Entry>& Items() const { return items_; }

    void Add(const QString& name, int userData);
    // The engine's file names are bytes in the file system's encoding.
    void Add(const std::string& name, int userData) override;
    void Clear();

    // Reads "Item_9" down to "Item_0" of the section, skipping gaps, so the
    // list keeps the stored order; each name in the system's form
    // (NativeName()).
    void Load(const SettingsStore& store, const QString& section);
    // Replaces the whole section by "Item_0", "Item_1", ...; an empty list
    // leaves no section.
    void Save(SettingsStore& store, const QString& section) const;

    // Told after every change of the list (once for a whole load).
    std::function<void()> OnChange;

    // A menu entry at index was chosen: raises OnClick with the entry's name,
    // the entry's caption and user data, if the index is still in the list.
    void Click(int index, const QString& caption) const;
    std::function<void(const MRUManager* sender, const QString& recentName, const QString& caption,
                       int userData)>
        OnClick;

    // How wide a text shows, in pixels.
    using TextWidth = std::function<int(const QString&)>;

    // The menu caption of the entry at index: "&1<TAB>name" ... "&A<TAB>name",
    // the name as it is shown (ShownName()), an "&" in it doubled so that it
    // shows; a name longer than kLongestShownName characters is cut in its
    // middle, and with width given, one wider than most pixels is cut to fit
    // (FitName()).
    static QString Caption(int index, const QString& name, const TextWidth& width = {}, int most = 0);
    static constexpr qsizetype kLongestShownName = 255;

    // name cut to at most most pixels, as file managers cut a long path: the
    // middle of its folders gives way to an ellipsis and the file's own name
    // stays whole; only a file name too wide by itself is cut in its middle.
    static QString FitName(const QString& name, const TextWidth& width, int most);

private:
    enum class Mode { Append, InsertTop };
    void Place(const QString& name, int userData);
    void Changed();

    NameCase names_;
    QList<Entry> items_;
    Mode mode_ = Mode::Append;
    bool holdNotifications_ = false;
};

} // namespace kadrix
