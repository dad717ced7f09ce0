#pragma once

#include <QList>
#include <QStaticText>
#include <QStatusBar>
#include <QString>

namespace kadrix {

// The one line at the foot of the main window that tells the pace, the line
// on show, the state and the share of the file read. It paints its text
// itself, and only when the text changes: no layout of the window runs for
// it, and its height is fixed, so the caption above it never moves. Its text
// is made of parts apart (" · "), each laid out once and kept: at a line
// only the parts from the first that changed are laid out and painted again.
// A double click selects its text, which becomes the X primary selection
// (and is put on the clipboard where there is none).
class StatusLine : public QStatusBar {
public:
    explicit StatusLine(QWidget* parent = nullptr);

    QString Text() const { return text_; }
    void SetText(const QString& text);
    bool Selected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Part {
        QStaticText text;
        int left = 0; // where it starts, from the left margin
    };

    void FixHeight();
    int Margin() const;
    const QStaticText& SeparatorText();
    // Lays out the parts from the first-th on; the others are as they were.
    void LayOut(const QStringList& parts, qsizetype first);

    QString text_;
    QList<Part> parts_;
    QStaticText separator_;
    bool selected_ = false;
};

} // namespace kadrix
