// Saves a PNG of the whole X screen, of one window (given its id) or of a
// rectangle inside that window, for the end-to-end tests and the README's
// screenshot. Two grabs of the same pixels give byte-identical files, so the
// tests compare them with cmp.
//
// With --stdin it stays up and takes one grab per line of input,
// "WINDOW-ID X Y WIDTH HEIGHT FILE.png" (window 0: the screen; width and
// height -1: all of it), answering "ok" or "failed" on a line of its own:
// starting a Qt program per grab is slow enough on a loaded machine to miss
// a state that lasts one tick.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

bool Grab(const QString& file, WId window, int x, int y, int width, int height)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QPixmap shot = screen->grabWindow(window, x, y, width, height);
    return !shot.isNull() && shot.save(file, "PNG");
}

int Serve()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        unsigned long long window = 0;
        int x = 0, y = 0, width = -1, height = -1;
        std::string file;
        bool ok = false;
        if (in >> window >> x >> y >> width >> height && in.get() == ' ' && std::getline(in, file) && !file.empty())
            ok = Grab(QString::fromLocal8Bit(file.c_str()), WId(window), x, y, width, height);
        std::cout << (ok ? "ok" : "failed") << std::endl;
        QCoreApplication::processEvents();
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    if (argc == 2 && QByteArray(argv[1]) == "--stdin")
        return Serve();
    if (argc != 2 && argc != 3 && argc != 7) {
        std::fprintf(stderr, "usage: x11shot FILE.png [WINDOW-ID [X Y WIDTH HEIGHT]]\n"
                             "       x11shot --stdin\n");
        return 2;
    }
    const WId window = argc > 2 ? WId(QByteArray(argv[2]).toULongLong(nullptr, 0)) : 0;
    int rect[4] = {0, 0, -1, -1};
    for (int i = 0; argc == 7 && i < 4; ++i) {
        bool ok = false;
        rect[i] = QByteArray(argv[3 + i]).toInt(&ok);
        if (!ok) {
            std::fprintf(stderr, "x11shot: not a number: %s\n", argv[3 + i]);
            return 2;
        }
    }
    return Grab(QString::fromLocal8Bit(argv[1]), window, rect[0], rect[1], rect[2], rect[3]) ? 0 : 1;
}
