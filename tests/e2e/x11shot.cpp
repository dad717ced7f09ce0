// Saves a PNG of the whole X screen, of one window (given its id) or of a
// rectangle inside that window, for the end-to-end tests and the README's
// screenshot. Two grabs of the same pixels give byte-identical files, so the
// tests compare them with cmp.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 3 && argc != 7) {
        std::fprintf(stderr, "usage: x11shot FILE.png [WINDOW-ID [X Y WIDTH HEIGHT]]\n");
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
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "x11shot: no screen\n");
        return 1;
    }
    const QPixmap shot = screen->grabWindow(window, rect[0], rect[1], rect[2], rect[3]);
    return !shot.isNull() && shot.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
