#pragma once

#include "FontProps.h"

#include <QDialog>
#include <QFont>

class QComboBox;
class QFontDialog;

namespace kadrix {

// Qt's font dialog (face, style, size, underline, strike-out) with the text
// colour added, which Qt's own dialog does not offer. It keeps the font last
// chosen in it and opens on that font.
class LabelFontDialog : public QDialog {
    Q_OBJECT

public:
    explicit LabelFontDialog(QWidget* parent = nullptr);

    FontProps Font() const { return font_; }
    void SetFont(const FontProps& font) { font_ = font; }

    // Runs the dialog on its own font; on OK the font becomes the one chosen
    // and true is returned, on Cancel nothing changes.
    bool Execute();

    // For tests that drive the dialog without a user.
    QFontDialog* Picker() const { return picker_; }
    QComboBox* ColorBox() const { return colorBox_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowColor(TColor color);
    FontProps Chosen() const;

    FontProps font_;
    QFontDialog* picker_;
    QComboBox* colorBox_;
};

// Conversions between a stored font and Qt's.
QFont ToQFont(const FontProps& font);
FontProps FromQFont(const QFont& font, TColor color, int pixelsPerInch);

} // namespace kadrix
