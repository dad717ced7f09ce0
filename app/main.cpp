#include "Application.h"
#include "CommandLine.h"
#include "DesktopPlacement.h"
#include "EndSignals.h"
#include "FileNames.h"
#include "MainFormSrc.h"

#include <QDir>
#include <QSessionManager>
#include <QTimer>

#include <memory>

int main(int argc, char* argv[])
{
    if (kadrix::AnswerInfoOption(argc, argv))
        return 0;
    kadrix::PreferPlatform(argc, argv);
    std::unique_ptr<kadrix::Application> app;
    kadrix::Guarded([&] {
        app = std::make_unique<kadrix::Application>(argc, argv);
        app->LoadTranslations();
        const auto file = kadrix::StartFile(kadrix::ProgramArguments(argc, argv), QDir::currentPath());
        auto form = std::make_unique<TMainForm>();
        // The end of the desktop session keeps what was set in the run.
        kadrix::EndOnSignals(form.get(), [form = form.get()] {
            kadrix::Guarded([&] { form->close(); });
            QCoreApplication::exit(0);
        });
        QObject::connect(app.get(), &QGuiApplication::commitDataRequest, form.get(),
                         [form = form.get()](QSessionManager&) { kadrix::Guarded([&] { form->SaveSettings(); }); });
        form->show();
        // From the event loop: the window is up with its settings restored,
        // and a failure reaches the error box like any other.
        if (file)
            QTimer::singleShot(0, form.get(), [form = form.get(), name = *file] {
                kadrix::Guarded([&] { form->OpenFile(name); });
            });
        app->exec();
    });
    return 0;
}
