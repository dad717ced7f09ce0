// The refresh clock of a window on Qt's Wayland platform, as playback asks
// it: a new picture on every refresh it tells of, the next refresh asked for
// at once. It prints how many refreshes it was told of while the window was
// shown, hidden, shown again and minimised, each for a while after a moment
// to settle, then the clock's name:
//   shown N
//   hidden N
//   shown-again N
//   minimised N on-screen|off-screen
//   clock NAME
// (a compositor that has no minimising keeps the window on screen).
// A headless compositor takes no input: the window is hidden, shown and
// minimised from within.
#include "RefreshClock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

void Spin(int ms, const std::function<bool()>& done = [] { return false; })
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms && !done())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    auto* label = new QLabel(QStringLiteral("0"), &window);
    (new QVBoxLayout(&window))->addWidget(label);
    window.resize(300, 100);
    window.show();
    Spin(10000, [&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
    const std::unique_ptr<kadrix::RefreshClock> clock = kadrix::MakeRefreshClock(&window);
    if (!clock) {
        std::printf("clock none\n");
        return 1;
    }
    int told = 0;
    QObject::connect(clock.get(), &kadrix::RefreshClock::refreshed, [&](quint64 msc, qint64) {
        ++told;
        label->setText(QString::number(msc));
        label->repaint();
        clock->NotifyAt(msc + 1);
    });
    // The first picture goes with the first question: playback starts on
    // the time grid, which draws a line.
    clock->NotifyAt(0);
    label->setText(QStringLiteral("1"));
    label->repaint();

    // usage: count(SETTLE, COUNT): refreshes told in COUNT ms after SETTLE ms.
    auto count = [&](int settle, int ms) {
        Spin(settle);
        told = 0;
        Spin(ms);
        return told;
    };
    std::printf("shown %d\n", count(500, 1000));
    window.hide();
    std::printf("hidden %d\n", count(300, 700));
    window.show();
    // Nothing is asked anew: the question left unanswered is answered once
    // pictures go up again, as playback's time grid draws them.
    QTimer grid;
    QObject::connect(&grid, &QTimer::timeout, [&] {
        label->setText(label->text() + QLatin1Char('.'));
        label->repaint();
    });
    grid.start(40);
    Spin(10000, [&] { return told > 0; });
    grid.stop();
    std::printf("shown-again %d\n", count(300, 1000));
    window.showMinimized();
    const int minimised = count(500, 700);
    std::printf("minimised %d %s\n", minimised,
                window.windowHandle()->isExposed() ? "on-screen" : "off-screen");
    std::printf("clock %s\n", qPrintable(clock->Name()));
    std::fflush(stdout);
    return 0;
}
