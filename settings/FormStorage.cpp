#include "FormStorage.h"

#include "Error.h"
#include "MRUManager.h"
#include "SettingsStore.h"
#include "TextForms.h"

#include <array>

namespace kadrix {
namespace {

QString ScreenSuffix(const QSize& screen)
{
    return QStringLiteral("(%1x%2)").arg(screen.width()).arg(screen.height());
}

// The text under the name for this screen size, else under the plain name.
QString PositionText(const SettingsStore& store, const QString& section, const QString& plain, const QSize& screen)
{
    QString text = store.Read(section, plain + ScreenSuffix(screen)).value_or(QString());
    if (text.isEmpty())
        text = store.Read(section, plain).value_or(QString());
    return text;
}

// Words 1 to 4 of a position text; a missing or non-numeric word keeps its
// fallback.
std::array<int, 4> PositionWords(const QString& text, std::array<int, 4> fallback)
{
    const QStringList words = SplitWords(text, [](QChar c) { return c == u',' || c == u' '; });
    for (int i = 0; i < 4 && i < words.size(); ++i)
        if (const auto value = ParseInt32(words[i]))
            fallback[i] = *value;
    return fallback;
}

int IntegerOr(const std::optional<QString>& text, int fallback)
{
    return text ? ParseInt32(*text).value_or(fallback) : fallback;
}

QString FourNumbers(int a, int b, int c, int d)
{
    return QStringLiteral("%1,%2,%3,%4").arg(a).arg(b).arg(c).arg(d);
}

} // namespace

FormStorage::FormStorage(PlacementHost& host, QString section, MRUManager* recent, QList<StoredProp> props)
    : host_(host), section_(std::move(section)), recent_(recent), props_(std::move(props))
{
}

// On the first showing of the window. A failure to read the placement or the
// recent list ends the restore there: nothing will be saved at the close, so
// the values that could not be read stay as they are. Failures in the
// properties are skipped one by one.
void FormStorage::Restore()
{
    saved_ = false;
    SettingsStore store;
    // Reading works without the key; a store that cannot be created is
    // reported by the save. One that is there but cannot be read would be
    // taken for an empty one, and the save at the close would put the
    // defaults over the user's settings.
    store.CreateKey();
    if (!store.Readable())
        throw Error(QStringLiteral("Failed to create key %1").arg(store.FileName()).toStdString());
    ReadPlacement(store);
    if (recent_)
        recent_->Load(store, RecentSection());
    restored_ = true;
    LoadProps(store);
}

void FormStorage::ReadPlacement(const SettingsStore& store)
{
    const QRect r = host_.Placement().normalRect;
    const QSize screen = host_.ScreenSize();
    // Flags and the minimised and maximised positions move no window: they
    // are read for a value that is not text, which ends the restore as one
    // in NormPos does, and a MinMaxPos alone still counts as a placement.
    (void)store.Read(section_, QLatin1String(kFlagsKey));
    const QString minMax = PositionText(store, section_, QLatin1String(kMinMaxPosKey), screen);

    const QString norm = PositionText(store, section_, QLatin1String(kNormPosKey), screen);
    std::array<int, 4> ltrb{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    if (!norm.isEmpty())
        ltrb = PositionWords(norm, ltrb);

    const int ppi = IntegerOr(store.Read(section_, QLatin1String(kPixelsPerInchKey)), host_.PixelsPerInch());
    if ((minMax.isEmpty() && norm.isEmpty()) || ppi != host_.PixelsPerInch() || ltrb[0] >= ltrb[2])
        return;
    host_.ApplyNormalRect({ltrb[0], ltrb[1], ltrb[2], ltrb[3]});
}

void FormStorage::LoadProps(const SettingsStore& store)
{
    for (const StoredProp& prop : props_) {
        try {
            const QString text = TrimText(store.Read(section_, prop.name).value_or(prop.get()));
            switch (prop.kind) {
            case StoredProp::Kind::Integer: {
                const IntegerRange& range = prop.range;
                const auto value = ParseInteger(text);
                const bool fits = value && *value >= range.least && *value <= range.most;
                prop.set(QString::number(fits ? *value : range.otherwise));
                break;
            }
            case StoredProp::Kind::Enumeration:
                if (const auto name = MatchName(text, prop.members))
                    prop.set(*name);
                break;
            case StoredProp::Kind::Set:
                prop.set(SetText(ParseSet(text, prop.members), prop.members));
                break;
            case StoredProp::Kind::Text:
                prop.set(text);
                break;
            }
        } catch (...) {
            // A value that cannot be read leaves its property as it is.
        }
    }
}

void FormStorage::SaveOnClose()
{
    Save();
}

void FormStorage::SaveOnDestroy()
{
    if (saved_)
        return;
    destroying_ = true;
    const std::string before = failure_;
    try {
        Save();
    } catch (const Error& e) {
        if (before.empty() || e.what() != before)
            throw;
    }
}

void FormStorage::Save()
{
    if (!restored_)
        return;
    try {
        SettingsStore store;
        WritePlacement(store);
        store.Write(section_, QLatin1String(kVisibleKey), destroying_ ? QStringLiteral("1") : QStringLiteral("0"));
        if (recent_)
            recent_->Save(store, RecentSection());
        SaveProps(store);
        store.Close();
    } catch (const Error& e) {
        failure_ = e.what();
        throw;
    }
    failure_.clear();
    saved_ = true;
}

void FormStorage::WritePlacement(SettingsStore& store) const
{
    const WindowPlacement p = host_.Placement();
    const QString suffix = ScreenSuffix(host_.ScreenSize());
    const QString minMax = FourNumbers(p.minPosition.x(), p.minPosition.y(), p.maxPosition.x(), p.maxPosition.y());
    const QRect& r = p.normalRect;
    const QString norm = FourNumbers(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    const QLatin1String minMaxPos(kMinMaxPosKey);
    const QLatin1String normPos(kNormPosKey);
    store.Write(section_, QLatin1String(kFlagsKey), QString::number(p.flags));
    store.Write(section_, QLatin1String(kShowCmdKey), QString::number(p.showCmd));
    store.Write(section_, QLatin1String(kPixelsPerInchKey), QString::number(host_.PixelsPerInch()));
    store.Write(section_, minMaxPos + suffix, minMax);
    store.Write(section_, minMaxPos, minMax);
    store.Write(section_, normPos + suffix, norm);
    store.Write(section_, normPos, norm);
}

void FormStorage::SaveProps(SettingsStore& store) const
{
    for (const StoredProp& prop : props_)
        store.Write(section_, prop.name, TrimText(prop.get()));
}

} // namespace kadrix
