#include "CutMiddle.h"

namespace kadrix {

QString CutMiddle(const QString& text, qsizetype head, qsizetype tail)
{
    if (head + tail >= text.size())
        return text;
    if (head > 0 && text[head - 1].isHighSurrogate())
        --head;
    if (tail > 0 && text[text.size() - tail].isLowSurrogate())
        --tail;
    return text.left(head) + QChar(0x2026) + text.right(tail);
}

} // namespace kadrix
