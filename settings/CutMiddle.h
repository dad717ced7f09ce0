#pragma once

#include <QString>

namespace kadrix {

// text with all but its first head and last tail characters given way to an
// ellipsis, never splitting a character of two UTF-16 units; as it is when
// it is no longer than that.
QString CutMiddle(const QString& text, qsizetype head, qsizetype tail);

} // namespace kadrix
