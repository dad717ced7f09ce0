#include "Application.h"
#include "CommandLine.h"
#include "DesktopPlacement.h"
#include "EndSignals.h"
#include "Error.h"
#include "FileNames.h"
#include "MainFormSrc.h"

#include <QDir>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>

int main(int argc, char* argv[])
{
    if (kadrix::AnswerInfoOption(argc, argv))
        return 0;
    kadrix::PreferPlatform(argc, argv);
    std::unique_ptr<kadrix::Application> app;
    int status = 0;
    kadrix::Guarded([&] {
        app = std::make_unique<kadrix::Application>(argc, argv);
        app->LoadTranslations();
        // What Qt left of the arguments, as the file system has the names:
        // arguments() would take bytes that are no UTF-8 for text.
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << kadrix::NameFromBytes(argv[i]);
        std::unique_ptr<TMainForm> form;
        try {
            const std::optional<QString> frameLog = kadrix::TakeFrameLog(arguments, QDir::currentPath());
            form = std::make_unique<TMainForm>();
            if (frameLog)
                form->LogFrames(*frameLog);
        } catch (const kadrix::Error& e) {
            // A mistake on the command line: said where it was typed.
            std::fprintf(stderr, "Kadrix: %s\n", e.what());
            status = 2;
            return;
        }
        const auto file = kadrix::StartFile(arguments, QDir::currentPath());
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
    return status;
}
