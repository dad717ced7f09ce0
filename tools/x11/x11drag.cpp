// Drags files onto a window as a file manager does, for the end-to-end
// tests: a small window that, when a mouse button goes down on it, starts an
// X drag-and-drop (XDND) of the files named on its command line, as
// text/uri-list. The test then moves the pointer onto the target and lets go
// with xdotool, as a user would with the mouse. It prints a line when the
// drag starts ("dragging"), whenever the window under the pointer says it
// would take the files or not ("accepted", "not accepted"), when the button
// is let go on a target that takes them ("dropped", then "finished" when the
// target is done with them) or on none ("refused"); then it ends.
#include <QDrag>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QRasterWindow>
#include <QUrl>

#include <cstdio>

namespace {

void Say(const char* what)
{
    std::puts(what);
    std::fflush(stdout);
}

class DragSource : public QRasterWindow {
public:
    explicit DragSource(QList<QUrl> urls) : urls_(std::move(urls)) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkCyan); }

    void mousePressEvent(QMouseEvent*) override
    {
        auto* mime = new QMimeData;
        mime->setUrls(urls_);
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        QObject::connect(drag, &QDrag::actionChanged, drag,
                         [](Qt::DropAction action) { Say(action == Qt::CopyAction ? "accepted" : "not accepted"); });
        // The target reads the files' names after the drop, from this
        // program: it stays until the target says it is done, which is when
        // Qt lets go of the drag.
        QObject::connect(drag, &QObject::destroyed, qApp, [] {
            Say("finished");
            QCoreApplication::quit();
        });
        Say("dragging");
        if (drag->exec(Qt::CopyAction) == Qt::CopyAction) {
            Say("dropped");
        } else {
            Say("refused");
            QCoreApplication::quit();
        }
    }

private:
    QList<QUrl> urls_;
};

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: x11drag FILE...\n", stderr);
        return 2;
    }
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i)
        urls << QUrl::fromLocalFile(QFile::decodeName(argv[i]));
    DragSource source(urls);
    source.setGeometry(0, 0, 120, 120);
    source.show();
    return app.exec();
}
