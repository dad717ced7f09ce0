#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <optional>

namespace kadrix {

class PictureQueue;

// The large caption that shows the current line. It paints its whole area in
// its background colour and draws the text word-wrapped, each line centred,
// with tab stops every eight average characters and "&" as a mnemonic
// prefix; the block is centred vertically and cut at top and bottom when it
// is taller than the widget.
//
// Where the window system takes pictures ahead (PresentThrough), each line's
// picture, drawn the same way into an image, is handed to it for the refresh
// it is to go up on, and what the caption shows is the picture that went up
// last: an area shown anew or resized shows that one, not a line still to
// come.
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
    // with always, paints even what it shows already. Its picture goes up
    // on refresh (the next one for none) where pictures are taken ahead.
    void ShowNow(bool always = false, std::optional<std::uint64_t> refresh = std::nullopt);
    // Hands the caption's pictures to queue from now on, or draws them again
    // for none.
    void PresentThrough(PictureQueue* queue);
    bool Presented() const { return !queue_.isNull(); }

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

    // What the caption shows, and its picture at the widget's size.
    struct Look {
        QString text;
        QColor background;
        QColor textColor;
        QFont font;
    };
    Look Current() const { return {text_, background_, textColor_, font()}; }
    QImage Picture(const Look& look) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int TextHeight() const;

    void Changed();
    // The pictures placed over the widget again, the one on show and those
    // still to go up drawn anew, as they are now.
    void ShowAgain();
    void Up(quint64 ticket, bool shown);

    // A picture handed over and not up yet.
    struct Pending {
        std::uint64_t ticket;
        std::optional<std::uint64_t> refresh;
        Look look;
    };
    QPointer<PictureQueue> queue_;
    Look up_;
    std::deque<Pending> pending_;

    QString text_;
    QColor background_;
    QColor textColor_;
    bool stale_ = false;
    bool held_ = false;
};

} // namespace kadrix
