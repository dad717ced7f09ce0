#include "MRUManager.h"

#include "CutMiddle.h"
#include "SettingsStore.h"
#include "SettingsTable.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace kadrix {
namespace {

const QString kItemName = QString::fromLatin1(kRecentItemKey);
constexpr QChar kEllipsis(0x2026);

// text cut in its middle to the most characters that fit, as few as none.
QString CutToFit(const QString& text, const std::function<bool(const QString&)>& fits)
{
    qsizetype low = 0; // characters kept that fit
    qsizetype high = text.size();
    while (low < high) {
        const qsizetype keep = (low + high + 1) / 2;
        if (fits(CutMiddle(text, keep - keep / 2, keep / 2)))
            low = keep;
        else
            high = keep - 1;
    }
    return CutMiddle(text, low - low / 2, low / 2);
}

} // namespace

void MRUManager::Place(const QString& name, int userData)
{
    qsizetype found = -1;
    for (qsizetype i = 0; i < items_.size(); ++i)
        if (SameFileName(items_[i].name, name, names_)) {
            found = i;
            break;
        }
    if (mode_ == Mode::Append) {
        if (found < 0) {
            items_.append({name, userData});
            while (items_.size() > kCapacity)
                items_.removeFirst();
        } else {
            items_.move(found, items_.size() - 1);
        }
        items_.last().userData = userData;
    } else {
        if (found < 0) {
            items_.prepend({name, userData});
            while (items_.size() > kCapacity)
                items_.removeLast();
        } else {
            items_.move(found, 0);
        }
        items_.first().userData = userData;
    }
}

void MRUManager::Changed()
{
    if (!holdNotifications_ && OnChange)
        OnChange();
}

void MRUManager::Add(const QString& name, int userData)
{
    Place(name, userData);
    Changed();
}

void MRUManager::Add(const std::string& name, int userData)
{
    Add(NameFromBytes(QByteArray::fromStdString(name)), userData);
}

void MRUManager::Clear()
{
    items_.clear();
    Changed();
}

void MRUManager::Load(const SettingsStore& store, const QString& section)
{
    items_.clear();
    holdNotifications_ = true;
    mode_ = Mode::InsertTop;
    struct Restore {
        MRUManager& m;
        ~Restore()
        {
            m.mode_ = Mode::Append;
            m.holdNotifications_ = false;
            m.Changed();
        }
    } restore{*this};
    for (int n = kCapacity - 1; n >= 0; --n) {
        const QString name = store.ReadName(section, kItemName.arg(n)).value_or(QString());
        // An earlier Kadrix for Windows stored its names with "/".
        if (!name.isEmpty())
            Place(NativeName(name), 0);
    }
}

void MRUManager::Save(SettingsStore& store, const QString& section) const
{
    store.EraseSection(section);
    for (qsizetype i = 0; i < items_.size(); ++i)
        store.WriteName(section, kItemName.arg(i), items_[i].name);
}

void MRUManager::Click(int index, const QString& caption) const
{
    if (index < 0 || index >= items_.size() || !OnClick)
        return;
    const Entry entry = items_[index];
    OnClick(this, entry.name, caption, entry.userData);
}

QString MRUManager::Caption(int index, const QString& name, const TextWidth& width, int most)
{
    const QChar position = index < 9 ? QChar(u'1' + index) : QChar(u'A' + (index - 9));
    // A name from a damaged settings file can be a megabyte long: the menu
    // would measure all of it at every showing, for a caption wider than
    // any screen. Both ends of a path say the most.
    QString shown = ShownName(name);
    if (shown.size() > kLongestShownName)
        shown = CutMiddle(shown, kLongestShownName / 2, kLongestShownName - kLongestShownName / 2 - 1);
    if (width)
        shown = FitName(shown, width, most);
    // A single "&" would underline the next letter and vanish.
    return QStringLiteral("&") + position + QLatin1Char('\t') + shown.replace(u'&', QStringLiteral("&&"));
}

// Whole folders give way, never part of one: the fewest folders that make
// the name fit, of those the run that keeps the most of it, and of those the
// one nearest the middle, so both the start of the path and the folders that
// hold the file stay where they can. The first folder (the root, a drive)
// stays while another can go.
QString MRUManager::FitName(const QString& name, const TextWidth& width, int most)
{
    const auto fits = [&](const QString& text) { return width(text) <= most; };
    if (fits(name))
        return name;
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (slash < 0)
        return CutToFit(name, fits);
    const QString file = name.mid(slash + 1);
    // The folders, each with the separator after it.
    QStringList folders;
    for (qsizetype start = 0, i = 0; i <= slash; ++i)
        if (name[i] == u'/' || name[i] == u'\\') {
            folders << name.mid(start, i - start + 1);
            start = i + 1;
        }
    // Widths add up well enough to choose by; the choice is measured.
    QList<int> widths;
    for (const QString& folder : folders)
        widths << width(folder);
    const int whole = width(name);
    const qsizetype n = folders.size();
    const qsizetype first = n > 1 ? 1 : 0;
    for (qsizetype count = 1; count <= n - first; ++count) {
        struct Run {
            qsizetype start;
            int kept;
        };
        QList<Run> runs;
        for (qsizetype start = first; start + count <= n; ++start) {
            int cut = 0;
            for (qsizetype i = start; i < start + count; ++i)
                cut += widths[i];
            runs.append({start, whole - cut});
        }
        // Twice the distance of a run's middle from the middle of the
        // folders that may go.
        const auto offMiddle = [&](const Run& run) {
            return std::abs(2 * run.start + count - (2 * first + (n - first)));
        };
        std::stable_sort(runs.begin(), runs.end(), [&](const Run& a, const Run& b) {
            return a.kept != b.kept ? a.kept > b.kept : offMiddle(a) < offMiddle(b);
        });
        for (const Run& run : runs) {
            const QString& last = folders[run.start + count - 1];
            const QString shown = folders.mid(0, run.start).join(QString()) + kEllipsis + last.back() +
                                  folders.mid(run.start + count).join(QString()) + file;
            if (fits(shown))
                return shown;
        }
    }
    if (fits(kEllipsis + file))
        return kEllipsis + file;
    return CutToFit(name, fits);
}

} // namespace kadrix
