#pragma once

#include "FormStorage.h"

#include <QList>
#include <QRect>
#include <QSize>

#include <ostream>

namespace kadrix {

// Named in failures by its words, not by a dump of its bytes.
inline void PrintTo(const StoredRect& r, std::ostream* os)
{
    *os << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom;
}

namespace test {

// A window at its designed place, its primary screen 1024x768 at 96 dpi, that
// remembers the stored rectangles it was handed.
class FakeWindow : public PlacementHost {
public:
    WindowPlacement placement{0, 1, {-1, -1}, {-1, -1}, QRect(168, 108, 544, 140)};
    QSize screen{1024, 768};
    int ppi = 96;
    QList<StoredRect> applied;

    WindowPlacement Placement() const override { return placement; }
    void ApplyNormalRect(const StoredRect& rect) override
    {
        applied << rect;
        placement.normalRect = QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
    }
    QSize ScreenSize() const override { return screen; }
    int PixelsPerInch() const override { return ppi; }
};

} // namespace test
} // namespace kadrix
