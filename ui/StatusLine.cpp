#include "StatusLine.h"

#include <QClipboard>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace kadrix {
namespace {

// Room around the text, in multiples of the font's height.
constexpr double kPadding = 0.2;

} // namespace

StatusLine::StatusLine(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    setFocusPolicy(Qt::NoFocus);
    // Every pixel is painted here: nothing below it is painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FixHeight();
}

void StatusLine::FixHeight()
{
    const QFontMetrics metrics(font());
    setFixedHeight(metrics.height() + 2 * qRound(kPadding * metrics.height()));
}

void StatusLine::SetText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    selected_ = false;
    update();
}

void StatusLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colors = palette();
    painter.fillRect(rect(), colors.color(selected_ ? QPalette::Highlight : QPalette::Window));
    const QFontMetrics metrics(font());
    const int margin = metrics.averageCharWidth();
    const QRect room = rect().adjusted(margin, 0, -margin, 0);
    painter.setPen(colors.color(selected_ ? QPalette::HighlightedText : QPalette::WindowText));
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(text_, Qt::ElideRight, room.width()));
}

void StatusLine::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || text_.isEmpty())
        return;
    selected_ = true;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(text_, clipboard->supportsSelection() ? QClipboard::Selection : QClipboard::Clipboard);
    update();
}

void StatusLine::mousePressEvent(QMouseEvent* event)
{
    if (selected_) {
        selected_ = false;
        update();
    }
    event->accept();
}

void StatusLine::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        FixHeight();
    QStatusBar::changeEvent(event);
}

} // namespace kadrix
