#include "LabelFontDialog.h"

#include "Colors.h"
#include "DesktopPlacement.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kadrix {
namespace {

struct NamedColor {
    const char* name;
    TColor color;
};

// The sixteen colours of the classic font dialog.
constexpr NamedColor kColors[] = {
    {"Черный", RgbColor(0, 0, 0)},          {"Темно-бордовый", RgbColor(128, 0, 0)},
    {"Зеленый", RgbColor(0, 128, 0)},       {"Оливковый", RgbColor(128, 128, 0)},
    {"Темно-синий", RgbColor(0, 0, 128)},   {"Фиолетовый", RgbColor(128, 0, 128)},
    {"Сине-зеленый", RgbColor(0, 128, 128)}, {"Серый", RgbColor(128, 128, 128)},
    {"Серебряный", RgbColor(192, 192, 192)}, {"Красный", RgbColor(255, 0, 0)},
    {"Лайм", RgbColor(0, 255, 0)},          {"Желтый", RgbColor(255, 255, 0)},
    {"Синий", RgbColor(0, 0, 255)},         {"Фуксия", RgbColor(255, 0, 255)},
    {"Морская волна", RgbColor(0, 255, 255)}, {"Белый", RgbColor(255, 255, 255)},
};

QIcon Swatch(const QColor& color)
{
    QPixmap pixmap(24, 12);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// A height in the stored pixels. Where those are the screen's own, Qt's
// whole logical pixels cannot say every one of them (26 at 1.5 is 17.33): the
// height is given in points, which Qt keeps as they are.
void SetPixelHeight(QFont& font, int pixels)
{
    if (StoredPixelScale() == 1)
        font.setPixelSize(pixels);
    else
        font.setPointSizeF(pixels * 72.0 / StoredPixelsPerInch());
}

// Qt's picker selects the style by its name, and a font that has none it
// names by its weight and slant in the words of the translation
// ("Полужирный"), which no face lists ("Bold", "Book"): it would fall on
// another of the face's styles, an italic one as like as not. The face's
// own name for the style the font is drawn in is one the face lists.
QFont WithFaceStyle(QFont font)
{
    const QFontInfo drawn(font);
    if (QFontDatabase::styles(drawn.family()).contains(drawn.styleName()))
        font.setStyleName(drawn.styleName());
    return font;
}

} // namespace

QFont ToQFont(const FontProps& props)
{
    QFont font(props.Name);
    // A height from a damaged settings file would ask the font engine for
    // glyphs of any size; beyond a screen's height there is nothing to see.
    const int largest = qRound(2048 * StoredPixelScale());
    const int height = props.Height == 0 ? qRound(16 * StoredPixelScale()) : std::clamp(props.Height, -largest, largest);
    if (height < 0) {
        SetPixelHeight(font, -height);
    } else {
        // A positive height is the whole cell, internal leading included.
        SetPixelHeight(font, height);
        const qreal cell = (QFontMetrics(font).ascent() + QFontMetrics(font).descent()) * StoredPixelScale();
        if (cell > 0)
            SetPixelHeight(font, std::max(1, int(std::lround(double(height) * height / cell))));
    }
    font.setBold(props.Style & fsBold);
    font.setItalic(props.Style & fsItalic);
    font.setUnderline(props.Style & fsUnderline);
    font.setStrikeOut(props.Style & fsStrikeOut);
    switch (props.Pitch) {
    case FontPitch::Fixed:
        font.setFixedPitch(true);
        font.setStyleHint(QFont::Monospace);
        break;
    case FontPitch::Variable:
        font.setFixedPitch(false);
        break;
    case FontPitch::Default:
        break;
    }
    return font;
}

FontProps FromQFont(const QFont& font, TColor color, int pixelsPerInch)
{
    FontProps props;
    props.PixelsPerInch = pixelsPerInch;
    props.Name = font.family();
    props.Color = color;
    props.Charset = kDefaultCharset;
    props.Pitch = FontPitch::Default;
    if (font.pixelSize() > 0)
        props.Height = -qRound(font.pixelSize() * StoredPixelScale());
    else
        props.SetSize(int(std::lround(font.pointSizeF())));
    props.Style = (font.bold() ? fsBold : 0u) | (font.italic() ? fsItalic : 0u) |
                  (font.underline() ? fsUnderline : 0u) | (font.strikeOut() ? fsStrikeOut : 0u);
    return props;
}

LabelFontDialog::LabelFontDialog(QWidget* parent)
    : QDialog(parent), picker_(new QFontDialog(this)), colorBox_(new QComboBox(this))
{
    setWindowTitle(QStringLiteral("Шрифт"));
    // MS Sans Serif of 8 points, 11 pixels at 96 per inch.
    font_.PixelsPerInch = StoredPixelsPerInch();
    font_.Height = MulDiv(-11, font_.PixelsPerInch, 96);
    font_.Style = 0;

    picker_->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    picker_->setWindowFlags(Qt::Widget);
    picker_->setSizeGripEnabled(false);
    picker_->installEventFilter(this);

    for (const auto& c : kColors)
        colorBox_->addItem(Swatch(ResolveColor(c.color, palette())), QString::fromUtf8(c.name), c.color);

    auto* colorRow = new QHBoxLayout;
    auto* colorLabel = new QLabel(QStringLiteral("&Цвет:"), this);
    colorLabel->setBuddy(colorBox_);
    colorRow->addWidget(colorLabel);
    colorRow->addWidget(colorBox_);
    colorRow->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picker_);
    layout->addLayout(colorRow);
    layout->addWidget(buttons);
}

bool LabelFontDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The embedded picker is a dialog of its own: Esc or Enter would close
    // it inside this one. Both belong to this dialog.
    if (watched == picker_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void LabelFontDialog::ShowColor(TColor color)
{
    const QColor resolved = ResolveColor(color, palette());
    const TColor rgb = ToTColor(resolved);
    int index = colorBox_->findData(rgb);
    if (index < 0) {
        // A colour outside the sixteen stays selectable as it is.
        const int last = colorBox_->count() - 1;
        if (colorBox_->count() > int(std::size(kColors)))
            colorBox_->removeItem(last);
        colorBox_->addItem(Swatch(resolved), resolved.name(QColor::HexRgb).toUpper(), rgb);
        index = colorBox_->count() - 1;
    }
    colorBox_->setCurrentIndex(index);
}

FontProps LabelFontDialog::Chosen() const
{
    FontProps chosen = FromQFont(picker_->currentFont(), colorBox_->currentData().toInt(),
                                 font_.PixelsPerInch);
    chosen.Charset = font_.Charset;
    return chosen;
}

bool LabelFontDialog::Execute()
{
    QFont start = ToQFont(font_);
    // The picker lists sizes in points.
    const int points = std::abs(font_.Size());
    start.setPointSizeF(points > 0 ? points : 8);
    picker_->setCurrentFont(WithFaceStyle(start));
    ShowColor(font_.Color);
    picker_->show();
    if (exec() != QDialog::Accepted)
        return false;
    font_ = Chosen();
    return true;
}

} // namespace kadrix
