#include "CaptionLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace kadrix {
namespace {

// Lays text out at width and returns its height; the caller may then draw it.
qreal LayOut(QTextLayout& layout, const CaptionLabel::Mnemonics& m, const QFont& font, qreal width)
{
    layout.setText(m.text);
    layout.setFont(font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    option.setTabStopDistance(8 * QFontMetricsF(font).averageCharWidth());
    layout.setTextOption(option);

    QList<QTextLayout::FormatRange> formats;
    for (int pos : m.underlined) {
        QTextLayout::FormatRange range;
        range.start = pos;
        range.length = 1;
        range.format.setFontUnderline(true);
        formats.append(range);
    }
    layout.setFormats(formats);

    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    if (layout.lineCount() == 0) // an empty text measures as one line
        y = QFontMetricsF(font).height();
    return y;
}

} // namespace

CaptionLabel::CaptionLabel(QWidget* parent)
    : QWidget(parent), background_(palette().color(QPalette::Base)),
      textColor_(palette().color(QPalette::Text))
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CaptionLabel::SetText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    Changed();
}

void CaptionLabel::SetBackground(const QColor& color)
{
    background_ = color;
    Changed();
}

void CaptionLabel::SetTextColor(const QColor& color)
{
    textColor_ = color;
    Changed();
}

void CaptionLabel::Changed()
{
    stale_ = true;
    if (!held_)
        update();
}

void CaptionLabel::ShowNow(bool always)
{
    held_ = false;
    if ((stale_ || always) && isVisible())
        repaint();
    else if (stale_)
        update();
}

CaptionLabel::Mnemonics CaptionLabel::ResolveMnemonics(const QString& text)
{
    Mnemonics m;
    m.text.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            m.text += text[i];
            continue;
        }
        if (++i == text.size())
            break; // a trailing prefix has nothing to mark
        if (text[i] != u'&')
            m.underlined.append(int(m.text.size()));
        m.text += text[i];
    }
    return m;
}

int CaptionLabel::TextHeight() const
{
    QTextLayout layout;
    return int(std::ceil(LayOut(layout, ResolveMnemonics(text_), font(), width())));
}

int CaptionLabel::TextTop() const
{
    return (height() - TextHeight()) / 2;
}

void CaptionLabel::paintEvent(QPaintEvent*)
{
    stale_ = false;
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    // Nothing to lay out: the window's first paint need not load the
    // caption's font.
    if (text_.isEmpty())
        return;
    painter.setPen(textColor_);
    QTextLayout layout;
    const int textHeight = int(std::ceil(LayOut(layout, ResolveMnemonics(text_), font(), width())));
    painter.setClipRect(rect());
    layout.draw(&painter, QPointF(0, (height() - textHeight) / 2));
}

} // namespace kadrix
