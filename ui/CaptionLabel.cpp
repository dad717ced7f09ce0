#include "CaptionLabel.h"

#include "PictureQueue.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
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

void Paint(QPainter& painter, const CaptionLabel::Look& look, const QSize& size)
{
    const QRect area(QPoint(), size);
    painter.fillRect(area, look.background);
    // Nothing to lay out: the window's first paint need not load the
    // caption's font.
    if (look.text.isEmpty())
        return;
    painter.setPen(look.textColor);
    QTextLayout layout;
    const int textHeight =
        int(std::ceil(LayOut(layout, CaptionLabel::ResolveMnemonics(look.text), look.font, size.width())));
    painter.setClipRect(area);
    layout.draw(&painter, QPointF(0, (size.height() - textHeight) / 2));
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
    if (held_)
        return;
    if (queue_) {
        // A change outside playback (a font, a colour) is shown at once, on
        // the line on show.
        stale_ = false;
        if (pending_.empty())
            up_.text = text_;
        ShowAgain();
        return;
    }
    update();
}

void CaptionLabel::ShowNow(bool always, std::optional<std::uint64_t> refresh)
{
    held_ = false;
    if (queue_ && (stale_ || always) && isVisible()) {
        stale_ = false;
        const Look look = Current();
        pending_.push_back({0, refresh, look});
        pending_.back().ticket = queue_->Queue(Picture(look), refresh);
        return;
    }
    if ((stale_ || always) && isVisible())
        repaint();
    else if (stale_)
        update();
}

void CaptionLabel::PresentThrough(PictureQueue* queue)
{
    if (queue == queue_)
        return;
    if (queue_)
        disconnect(queue_, nullptr, this, nullptr);
    queue_ = queue;
    pending_.clear();
    up_ = Current();
    if (!queue_) {
        update();
        return;
    }
    connect(queue_, &PictureQueue::up, this, &CaptionLabel::Up);
    connect(queue_, &PictureQueue::failed, this, [this] { PresentThrough(nullptr); });
    stale_ = false;
    ShowAgain();
}

QImage CaptionLabel::Picture(const Look& look) const
{
    const qreal ratio = devicePixelRatioF();
    QImage image(qRound(width() * ratio), qRound(height() * ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    Paint(painter, look, size());
    return image;
}

void CaptionLabel::ShowAgain()
{
    if (!queue_ || !isVisible() || !window())
        return;
    queue_->Place(QRect(mapTo(window(), QPoint()), size()), devicePixelRatioF());
    // A line set while the caption was hidden is the one on show now.
    if (stale_ && !held_) {
        stale_ = false;
        pending_.clear();
        up_.text = text_;
    }
    up_.background = background_;
    up_.textColor = textColor_;
    up_.font = font();
    queue_->ShowNow(Picture(up_));
    // Handed over again for the same refreshes: the server keeps the later
    // of two pictures for one refresh.
    for (Pending& pending : pending_) {
        pending.look.background = background_;
        pending.look.textColor = textColor_;
        pending.look.font = font();
        pending.ticket = queue_->Requeue(pending.ticket, Picture(pending.look), pending.refresh);
    }
}

void CaptionLabel::Up(quint64 ticket, bool shown)
{
    // The pictures go up in the order they were handed over; one handed over
    // again leaves its first ticket unknown.
    const auto it = std::find_if(pending_.begin(), pending_.end(),
                                 [ticket](const Pending& pending) { return pending.ticket == ticket; });
    if (it == pending_.end())
        return;
    if (shown)
        up_ = it->look;
    pending_.erase(pending_.begin(), it + 1);
}

void CaptionLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange && queue_)
        Changed();
}

void CaptionLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ShowAgain();
}

void CaptionLabel::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    ShowAgain();
}

void CaptionLabel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ShowAgain();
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
    // Under the queue's pictures, nothing the widget paints is seen.
    if (queue_)
        return;
    stale_ = false;
    QPainter painter(this);
    Paint(painter, Current(), size());
}

} // namespace kadrix
