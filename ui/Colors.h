#pragma once

#include "Color.h"

#include <QColor>
#include <QPalette>

namespace kadrix {

// The colour a stored colour stands for on this desktop: system colours take
// the matching role of the palette (window: Base, window text: Text).
QColor ResolveColor(TColor color, const QPalette& palette);

// The stored form of a colour chosen in a dialog: always RGB.
TColor ToTColor(const QColor& color);

} // namespace kadrix
