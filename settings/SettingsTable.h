#pragma once

#include "Color.h"
#include "FontProps.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <climits>
#include <cstdint>
#include <functional>

namespace kadrix {

// Every value kept between runs, with its key and text form. A window's
// values stand in its own section, named after the window's class:
//   Flags, ShowCmd, PixelsPerInch     its placement, whole numbers;
//   MinMaxPos, NormPos                four numbers "left,top,right,bottom",
//                                     each also under its name with the
//                                     primary screen's size, "NormPos(1024x768)",
//                                     which is read first;
//   Visible                           1 when saved as the window was destroyed;
//   the properties of MainFormProps() in their order.
// The recent list has a section of its own (kRecentSectionSuffix), its names
// under "Item_0", "Item_1", ... (kRecentItemKey), oldest first.
inline constexpr char kFlagsKey[] = "Flags";
inline constexpr char kShowCmdKey[] = "ShowCmd";
inline constexpr char kPixelsPerInchKey[] = "PixelsPerInch";
inline constexpr char kMinMaxPosKey[] = "MinMaxPos";
inline constexpr char kNormPosKey[] = "NormPos";
inline constexpr char kVisibleKey[] = "Visible";
inline constexpr char kRecentSectionSuffix[] = ".MRUManager";
inline constexpr char kRecentItemKey[] = "Item_%1";

// What a value stored as a whole number may be; anything else, a text that
// is no number included, is read as otherwise. By default 32 bits, signed or
// not, else 0.
struct IntegerRange {
    qint64 least = INT_MIN;
    qint64 most = UINT_MAX;
    qint64 otherwise = 0;
};

// One stored property: its value name, how its text is read back, and how to
// get and set it. Setters receive the text in its canonical form (a decimal
// number within its range, the exact member name, the bracketed set).
struct StoredProp {
    enum class Kind { Integer, Enumeration, Set, Text };
    QString name;
    Kind kind = Kind::Text;
    QStringList members; // of an enumeration or a set
    std::function<QString()> get;
    std::function<void(const QString&)> set;
    IntegerRange range{}; // of an integer
};

// The main window's values kept between runs, as the window has them: it
// hands each over for the save and takes it back at the restore.
class StoredValues {
public:
    virtual ~StoredValues() = default;
    virtual const FontProps& LabelFont() const = 0;
    virtual void SetLabelFont(const FontProps& font) = 0;
    virtual TColor LabelColor() const = 0;
    virtual void SetLabelColor(TColor color) = 0;
    virtual std::uint32_t TimerInterval() const = 0;
    virtual void SetTimerInterval(std::uint32_t interval) = 0;
    virtual bool Wrap1Checked() const = 0;
    virtual void SetWrap1Checked(bool checked) = 0;
};

// The first-run values the window starts with, kept until a stored value
// replaces them. The font's others are those of FontProps; the pace's and
// the loop's are playback's (kDefaultInterval, on).
inline constexpr TColor kFirstLabelColor = clWindow;
inline constexpr int kFirstLabelFontSize = 12; // points

// The main window's stored properties, in the order they are stored.
QList<StoredProp> MainFormProps(StoredValues& window);

} // namespace kadrix
