#include "PreferredPlatform.h"

#include <vector>

namespace kadrix {

std::optional<QByteArray> PreferredPlatform(const QByteArray& display, const QByteArray& waylandDisplay,
                                            const QByteArray& userPlatform, const QByteArrayList& arguments)
{
    if (display.isEmpty() || !userPlatform.isEmpty())
        return std::nullopt;
    for (const QByteArray& argument : arguments)
        if (argument == "-platform" || argument == "--platform")
            return std::nullopt;
    // Where the X server goes away with the Wayland session, Wayland is
    // still there.
    return waylandDisplay.isEmpty() ? QByteArray("xcb") : QByteArray("xcb;wayland");
}

// A Wayland client cannot place its window, nor learn where the compositor
// put it, and Qt picks its Wayland platform in a Wayland session wherever it
// is installed: the window would land anywhere, and the place stored would be
// made up. Under XWayland it stands where it is put.
void PreferPlatform(int& argc, char**& argv)
{
    QByteArrayList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    if (!HasX11Platform())
        return;
    const auto platform = PreferredPlatform(qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"),
                                            qgetenv("QT_QPA_PLATFORM"), arguments);
    if (!platform || argc < 1)
        return;
    static QByteArray name = *platform;
    static char option[] = "-platform";
    static std::vector<char*> extended;
    extended.assign(argv, argv + argc);
    extended.insert(extended.begin() + 1, {option, name.data()});
    extended.push_back(nullptr);
    argc += 2;
    argv = extended.data();
}

} // namespace kadrix
