/*
 * Builds the list that ties the main window's stored values to their text forms, for use by both
 * save and restore. Each entry pairs a getter, which renders the window's present state as text,
 * with a setter, which turns text back into state. The closures keep a pointer to the StoredValues
 * object and read it when called, not when the list is built, so that object must outlive the
 * list.
 */
#include "SettingsTable.h"

#include "Playback.h"
#include "TextForms.h"

namespace kadrix {

// The setters convert without checking and rely on the canonical text that StoredProp promises: a
// pitch name not in the list would give index -1, cast straight to FontPitch.
QList<StoredProp> MainFormProps(StoredValues& window)
{
    using Kind = StoredProp::Kind;
    // The position is the number cast to and from FontPitch, so the order must follow that
    // enumeration.
    const QStringList pitches{QStringLiteral("fpDefault"), QStringLiteral("fpVariable"), QStringLiteral("fpFixed")};
    // Position i stands for bit i of Style: fsBold is 1, fsItalic 2, fsUnderline 4, fsStrikeOut 8.
    const QStringList styles{QStringLiteral("fsBold"), QStringLiteral("fsItalic"), QStringLiteral("fsUnderline"),
                             QStringLiteral("fsStrikeOut")};
    const QStringList booleans{QStringLiteral("False"), QStringLiteral("True")};
    // A pointer, because [=] on a reference would copy the object itself, and StoredValues is
    // abstract.
    StoredValues* w = &window;
    // 64 bits hold both a negative font height and an interval above INT_MAX.
    auto number = [](qint64 value) { return QString::number(value); };
    // Makes a setter for one font field: it copies the window's whole font, changes that field and
    // hands the font back, so the other fields keep their values.
    auto font = [w](auto change) {
        return [w, change](const QString& text) {
            FontProps f = w->LabelFont();
            change(f, text);
            w->SetLabelFont(f);
        };
    };
    // Below one step the timer would never tick while Stop stays available,
    // and "+" would wrap around: the built-in pace instead.
    const IntegerRange pace{kIntervalStep, kLongestInterval, kDefaultInterval};
    return {
        {QStringLiteral("Label_FontCharset"), Kind::Integer, {}, [=] { return number(w->LabelFont().Charset); },
         font([](FontProps& f, const QString& t) { f.Charset = int(t.toLongLong() & 0xFF); })},
        {QStringLiteral("Label_FontColor"), Kind::Integer, {}, [=] { return number(w->LabelFont().Color); },
         font([](FontProps& f, const QString& t) { f.Color = TColor(quint32(t.toLongLong())); })},
        {QStringLiteral("Label_FontHeight"), Kind::Integer, {}, [=] { return number(w->LabelFont().Height); },
         font([](FontProps& f, const QString& t) { f.Height = int(t.toLongLong()); })},
        {QStringLiteral("Label_FontName"), Kind::Text, {}, [=] { return w->LabelFont().Name; },
         font([](FontProps& f, const QString& t) { f.Name = t; })},
        {QStringLiteral("Label_FontPitch"), Kind::Enumeration, pitches,
         [=] { return pitches[int(w->LabelFont().Pitch)]; },
         font([=](FontProps& f, const QString& t) { f.Pitch = FontPitch(pitches.indexOf(t)); })},
        {QStringLiteral("Label_FontSize"), Kind::Integer, {}, [=] { return number(w->LabelFont().Size()); },
         font([](FontProps& f, const QString& t) { f.SetSize(int(t.toLongLong())); })},
        {QStringLiteral("Label_FontStyle"), Kind::Set, styles,
         [=] {
             // With Style 5, bits 0 and 2 are set, which gives "[fsBold,fsUnderline]".
             QStringList present;
             for (int i = 0; i < styles.size(); ++i)
                 if (w->LabelFont().Style & (1u << i))
                     present << styles[i];
             return SetText(present, styles);
         },
         font([=](FontProps& f, const QString& t) {
             const QStringList present = ParseSet(t, styles);
             // Cleared first, so that a style the text does not name is switched off.
             f.Style = 0;
             for (int i = 0; i < styles.size(); ++i)
                 if (present.contains(styles[i]))
                     f.Style |= 1u << i;
         })},
        {QStringLiteral("Timer_Interval"), Kind::Integer, {}, [=] { return number(w->TimerInterval()); },
         [w](const QString& t) { w->SetTimerInterval(std::uint32_t(t.toLongLong())); }, pace},
        {QStringLiteral("Label_Color"), Kind::Integer, {}, [=] { return number(w->LabelColor()); },
         [w](const QString& t) { w->SetLabelColor(TColor(quint32(t.toLongLong()))); }},
        {QStringLiteral("Wrap1_Checked"), Kind::Enumeration, booleans,
         [=] { return booleans[w->Wrap1Checked() ? 1 : 0]; },
         [w](const QString& t) { w->SetWrap1Checked(t == QLatin1String("True")); }},
    };
}

} // namespace kadrix
