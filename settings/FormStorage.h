#pragma once

#include "SettingsTable.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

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

// The normal rectangle as stored: its left, top, right and bottom, whatever
// numbers a damaged file holds; right is beyond left.
struct StoredRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const StoredRect&) const = default;
};

// What the store needs of the window it keeps.
class PlacementHost {
public:
    virtual ~PlacementHost() = default;
    virtual WindowPlacement Placement() const = 0;
    // The stored normal rectangle, as the file holds it: where on the screens
    // it may stand is the window's to judge.
    virtual void ApplyNormalRect(const StoredRect& rect) = 0;
    virtual QSize ScreenSize() const = 0; // of the primary screen, in pixels
    virtual int PixelsPerInch() const = 0;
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

    QString RecentSection() const { return section_ + QLatin1String(kRecentSectionSuffix); }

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
