#pragma once

#include <QStatusBar>
#include <QString>

namespace kadrix {

// The one line at the foot of the main window that tells the pace, the line
// on show, the state and the share of the file read. It paints its text
// itself, and only when the text changes: no layout of the window runs for
// it, and its height is fixed, so the caption above it never moves. A double
// click selects its text, which becomes the X primary selection (and is put
// on the clipboard where there is none).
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
    void FixHeight();

    QString text_;
    bool selected_ = false;
};

} // namespace kadrix
