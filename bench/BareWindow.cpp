// The yardstick for Kadrix: about the least a Qt 6 program can be that shows
// a file line by line. One window holding a label, a precise QTimer, and at
// each tick one line of the file read and set as the label's text; at the
// end of the file it starts again from the top.
//
// With --menu the label sits in a main window under a menu bar with the
// titles of Kadrix's menus: the least a Qt program with a menu can be, which
// shows what a menu bar costs at start-up on its own.
//
// usage: BareWindow FILE INTERVAL-MS [--menu]
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const bool withMenu = argc == 4 && std::strcmp(argv[3], "--menu") == 0;
    if (argc != 3 && !withMenu) {
        std::fprintf(stderr, "usage: BareWindow FILE INTERVAL-MS [--menu]\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "BareWindow: cannot open %s\n", argv[1]);
        return 1;
    }
    const int interval = QByteArray(argv[2]).toInt();

    // As large as Kadrix's caption, in the same font.
    auto owned = std::make_unique<QLabel>();
    QLabel* label = owned.get();
    label->setWindowTitle(QStringLiteral("BareWindow"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setAutoFillBackground(true);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(16);
    font.setBold(true);
    label->setFont(font);

    QMainWindow menuWindow;
    QWidget* window = label;
    if (withMenu) {
        for (const char* title : {"&Файл", "&Настройки", "?"})
            menuWindow.menuBar()->addMenu(QString::fromUtf8(title));
        menuWindow.setWindowTitle(label->windowTitle());
        menuWindow.setCentralWidget(owned.release());
        window = &menuWindow;
    }
    window->setGeometry(168, 108, 544, withMenu ? 140 : 112);

    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, label, [&] {
        QByteArray line = file.readLine(1023);
        if (line.isEmpty() && file.atEnd() && file.seek(0))
            line = file.readLine(1023);
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        label->setText(QString::fromUtf8(line));
    });
    timer.start(interval);
    window->show();
    return app.exec();
}
