#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

namespace kadrix {

class MRUManager;
class SettingsStore;

// Where a window stands, in the terms of the stored values.
struct WindowPlacement {
    int flags = 0;
    int showCmd = 1; // 1 normal, 2 minimised, 3 maximised
    QPoint minPosition{-1, -1};
    QPoint maxPosition{-1, -1};
    QRect normalRect; // the outer rectangle in the normal state
};

// What the store needs of the window it keeps.
class PlacementHost {
public:
    virtual ~PlacementHost() = default;
    virtual WindowPlacement Placement() const = 0;
    // The stored normal rectangle, whatever the file held: of positive size,
    // no wider or taller than the screens of ScreenRects() together, and
    // shown by at least one of them.
    virtual void ApplyNormalRect(const QRect& rect) = 0;
    virtual QSize ScreenSize() const = 0; // of the primary screen, in pixels
    virtual int PixelsPerInch() const = 0;
    virtual QList<QRect> ScreenRects() const = 0; // the primary screen first
};

// One stored property: its value name, how its text is read back, and how to
// get and set it. Setters receive the text in its canonical form (a decimal
// number, the exact member name, the bracketed set).
struct StoredProp {
    enum class Kind { Integer, Enumeration, Set, Text };
    QString name;
    Kind kind = Kind::Text;
    QStringList members; // of an enumeration or a set
    std::function<QString()> get;
    std::function<void(const QString&)> set;
};

// Keeps a window's normal rectangle, its recent-files list and a few of its
// properties between runs: restored when the window is first shown, saved
// when it closes (and when it is destroyed, if that save did not happen or
// failed).
class FormStorage {
public:
    FormStorage(PlacementHost& host, QString section, MRUManager* recent, QList<StoredProp> props);

    // Raise kadrix::Error after doing what they could; see the .cpp.
    void Restore();
    void SaveOnClose();
    // Tries a failed save once more, but raises no failure that the save
    // before it raised already: that one has been told.
    void SaveOnDestroy();

    bool Restored() const { return restored_; }
    bool Saved() const { return saved_; }

    QString RecentSection() const { return section_ + QStringLiteral(".MRUManager"); }

private:
    void Save();
    void ReadPlacement(const SettingsStore& store);
    void WritePlacement(SettingsStore& store) const;
    void LoadProps(const SettingsStore& store);
    void SaveProps(SettingsStore& store) const;

    PlacementHost& host_;
    QString section_;
    MRUManager* recent_;
    QList<StoredProp> props_;
    bool restored_ = false;
    bool saved_ = false;
    bool destroying_ = false;
    std::string failure_; // of the last save, empty when it succeeded
};

} // namespace kadrix
