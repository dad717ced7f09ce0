#include "StatusLine.h"

#include <QClipboard>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QtMath>

namespace kadrix {
namespace {

// Room around the text, in multiples of the font's height.
constexpr double kPadding = 0.2;

// Between the parts of the text (StatusText.h).
const QString& Separator()
{
    static const QString separator = QStringLiteral(" · ");
    return separator;
}

QStaticText Prepared(const QString& text, const QFont& font)
{
    QStaticText staticText(text);
    staticText.setTextFormat(Qt::PlainText);
    staticText.prepare(QTransform(), font);
    return staticText;
}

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
    // Laid out once there is text: a line hidden from the start never is.
    separator_ = QStaticText();
}

const QStaticText& StatusLine::SeparatorText()
{
    if (separator_.text().isEmpty())
        separator_ = Prepared(Separator(), font());
    return separator_;
}

int StatusLine::Margin() const
{
    return QFontMetrics(font()).averageCharWidth();
}

void StatusLine::LayOut(const QStringList& parts, qsizetype first)
{
    parts_.resize(parts.size());
    const int gap = qCeil(SeparatorText().size().width());
    int left = first > 0 ? parts_[first - 1].left + qCeil(parts_[first - 1].text.size().width()) + gap : 0;
    for (qsizetype i = first; i < parts.size(); ++i) {
        if (parts_[i].text.text() != parts[i])
            parts_[i].text = Prepared(parts[i], font());
        parts_[i].left = left;
        left += qCeil(parts_[i].text.size().width()) + gap;
    }
}

void StatusLine::SetText(const QString& text)
{
    if (text == text_)
        return;
    const QStringList parts = text.split(Separator());
    qsizetype first = 0;
    while (first < parts.size() && first < parts_.size() && parts_[first].text.text() == parts[first])
        ++first;
    const bool wasSelected = selected_;
    text_ = text;
    selected_ = false;
    LayOut(parts, first);
    if (wasSelected || first == 0 || first > parts_.size()) {
        update();
        return;
    }
    const int from = Margin() + parts_[first - 1].left + qCeil(parts_[first - 1].text.size().width());
    update(QRect(from, 0, width() - from, height()));
}

void StatusLine::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QPalette& colors = palette();
    painter.fillRect(event->rect(), colors.color(selected_ ? QPalette::Highlight : QPalette::Window));
    painter.setPen(colors.color(selected_ ? QPalette::HighlightedText : QPalette::WindowText));
    painter.setFont(font());
    const int margin = Margin();
    painter.setClipRect(event->rect().intersected(rect().adjusted(margin, 0, -margin, 0)));
    const int top = (height() - QFontMetrics(font()).height()) / 2;
    const int gap = qCeil(SeparatorText().size().width());
    for (qsizetype i = 0; i < parts_.size(); ++i) {
        const int left = margin + parts_[i].left;
        const int right = left + qCeil(parts_[i].text.size().width()) + gap;
        if (right < event->rect().left())
            continue;
        if (left > event->rect().right())
            break;
        painter.drawStaticText(left, top, parts_[i].text);
        if (i + 1 < parts_.size())
            painter.drawStaticText(right - gap, top, SeparatorText());
    }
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
    if (event->type() == QEvent::FontChange) {
        FixHeight();
        const QString text = text_;
        text_.clear();
        parts_.clear();
        SetText(text);
    }
    QStatusBar::changeEvent(event);
}

} // namespace kadrix
