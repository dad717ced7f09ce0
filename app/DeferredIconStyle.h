#pragma once

#include <QProxyStyle>

namespace kadrix {

// The program's style as the desktop or the -style option chose it, but for
// one thing: the menu bar's extension button (shown only when the window is
// too narrow for the menu) gets an icon that is read from the style at its
// first paint. The icon is an image file of the style, and reading one makes
// Qt load every image-format plugin the system has to ask it about the
// format: time and memory spent before the window first shows, for a button
// that most runs never show.
class DeferredIconStyle : public QProxyStyle {
public:
    explicit DeferredIconStyle(const QString& key);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace kadrix
