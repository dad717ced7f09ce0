#pragma once

#include <QProxyStyle>

namespace kadrix {

// The program's style as the desktop or the -style option chose it, but for
// one thing: the menu bar's extension button (shown only when the window is
// too narrow for the menu) gets an icon that is read from the style at its
// first paint. Reading it at once would load every image-format plugin the
// system has before the window first shows: most of Qt's start-up cost that a
// window with a menu pays beyond a bare one.
class DeferredIconStyle : public QProxyStyle {
public:
    explicit DeferredIconStyle(const QString& key);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace kadrix
