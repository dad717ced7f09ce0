#pragma once

#include "Color.h"

#include <QString>

namespace kadrix {

enum class FontPitch { Default, Variable, Fixed };

enum FontStyle : unsigned {
    fsBold = 1u << 0,
    fsItalic = 1u << 1,
    fsUnderline = 1u << 2,
    fsStrikeOut = 1u << 3,
};
using FontStyles = unsigned;

inline constexpr int kDefaultCharset = 1;

// A font as the caption and the stored settings describe it. Height is in
// pixels, negative for the character height; Size, in points, is derived
// from it at the screen's pixels per inch.
struct FontProps {
    int Charset = kDefaultCharset;
    TColor Color = clWindowText;
    int Height = -16;
    QString Name = QStringLiteral("MS Sans Serif");
    FontPitch Pitch = FontPitch::Default;
    FontStyles Style = fsBold;
    int PixelsPerInch = 96;

    int Size() const;
    void SetSize(int points);

    bool operator==(const FontProps&) const = default;
};

// a * b / c rounded half away from zero, as the Windows call of that name;
// -1 when c is 0 or the result does not fit in 32 bits.
int MulDiv(int a, int b, int c);

} // namespace kadrix
