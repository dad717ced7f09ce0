#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace kadrix {

// The large caption that shows the current line. It paints its whole area in
// its background colour and draws the text word-wrapped, each line centred,
// with tab stops every eight average characters and "&" as a mnemonic
// prefix; the block is centred vertically and cut at top and bottom when it
// is taller than the widget.
class CaptionLabel : public QWidget {
public:
    explicit CaptionLabel(QWidget* parent = nullptr);

    QString Text() const { return text_; }
    void SetText(const QString& text);
    QColor Background() const { return background_; }
    void SetBackground(const QColor& color);
    QColor TextColor() const { return textColor_; }
    void SetTextColor(const QColor& color);
    // The changes until ShowNow are painted by it alone: none of them asks
    // the event loop for a paint of its own.
    void HoldUpdates() { held_ = true; }
    // Paints a change at once, rather than when the event loop gets to it;
    // with always, paints even what it shows already.
    void ShowNow(bool always = false);

    // The text as drawn (mnemonic prefixes resolved) and the positions of the
    // characters drawn underlined.
    struct Mnemonics {
        QString text;
        QList<int> underlined;
    };
    static Mnemonics ResolveMnemonics(const QString& text);

    // Top of the text block: half the height left over, rounded toward zero,
    // and negative when the text is taller than the widget.
    int TextTop() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int TextHeight() const;

    void Changed();

    QString text_;
    QColor background_;
    QColor textColor_;
    bool stale_ = false;
    bool held_ = false;
};

} // namespace kadrix
