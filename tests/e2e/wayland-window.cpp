// The main window of Kadrix, shown on the platform Kadrix would choose and
// closed through File > Exit a moment later; it prints the platform's name.
// A headless Wayland compositor takes no input, so the real binary could not
// be closed there the way a user does, and killed it would store nothing.
#include "Application.h"
#include "PreferredPlatform.h"
#include "MainFormSrc.h"

#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    kadrix::PreferPlatform(argc, argv);
    kadrix::Application app(argc, argv);
    TMainForm form;
    form.show();
    QTimer::singleShot(1500, &form, [&form] { form.Exit1Click(); });
    app.exec();
    std::printf("%s\n", qPrintable(QGuiApplication::platformName()));
    return 0;
}
