#pragma once

#include <QObject>

namespace kadrix {

// Places a dialog on the screen each time it is shown: centred horizontally,
// with its top at the given fraction of the room left over vertically.
class DialogPlacer : public QObject {
public:
    DialogPlacer(QWidget* dialog, double verticalFraction);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double verticalFraction_;
};

} // namespace kadrix
