#pragma once

#include <QByteArray>
#include <QByteArrayList>

#include <optional>

namespace kadrix {

// The platform Kadrix asks Qt for, given the environment and the command
// line (without the program name): X11 wherever an X server is there, also
// in a Wayland session, where it is XWayland; nothing where the user chose
// one (QT_QPA_PLATFORM or -platform) or there is no X server.
std::optional<QByteArray> PreferredPlatform(const QByteArray& display, const QByteArray& waylandDisplay,
                                            const QByteArray& userPlatform, const QByteArrayList& arguments);

// The command line with the preferred platform added, for QApplication; the
// new arguments live as long as the program.
void PreferPlatform(int& argc, char**& argv);

// Whether this build's Qt has an X11 platform to prefer where an X server is
// there. Wine hands DISPLAY on to Windows programs, whose Qt has none.
// (PreferredPlatformX11.cpp, PreferredPlatformOther.cpp)
bool HasX11Platform();

} // namespace kadrix
