#include "Application.h"
#include "CommandLine.h"
#include "Console.h"
#include "EndSignals.h"
#include "Error.h"
#include "ErrorReport.h"
#include "FileNames.h"
#include "FrameLog.h"
#include "MainFormSrc.h"
#include "NameSources.h"
#include "PreferredPlatform.h"
#include "SettingsStore.h"

#include <QDir>
#include <QSessionManager>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

namespace {

// The status of a run that the end of the desktop session ended without its
// settings saved: EX_IOERR of sysexits.h.
constexpr int kSettingsNotSaved = 74;

} // namespace

int main(int argc, char* argv[])
{
    if (kadrix::AnswerInfoOption(argc, argv))
        return 0;
    kadrix::PreferPlatform(argc, argv);
    kadrix::SurviveBrokenPipes();
    std::unique_ptr<kadrix::Application> app;
    int status = 0;
    kadrix::Guarded([&] {
        app = std::make_unique<kadrix::Application>(argc, argv);
        kadrix::KeepQtSettingsInUserFolder();
        app->LoadTranslations();
        // The arguments Qt left, the file names as the system has them.
        QStringList arguments = kadrix::ProgramArguments(argc, argv);
        std::unique_ptr<TMainForm> form;
        std::optional<QString> file;
        try {
            const std::optional<QString> frameLog = kadrix::TakeFrameLog(arguments, QDir::currentPath());
            kadrix::RefuseUnknownOptions(arguments);
            file = kadrix::StartFile(arguments, QDir::currentPath());
            form = std::make_unique<TMainForm>();
            if (frameLog) {
                // Emptied as it opens, the log would take the text's place.
                kadrix::RefuseLogOver(*frameLog, {{file.value_or(QString()), "the file to play"},
                                                  {kadrix::SettingsStore().FileName(), "the settings file"}});
                form->LogFrames(*frameLog);
            }
        } catch (const kadrix::UsageError& e) {
            kadrix::TellUser(kadrix::Answer::Error,
                             std::string("Kadrix: ") + e.what() + "\n" + kadrix::UsageText().toStdString());
            status = 2;
            return;
        } catch (const kadrix::Error& e) {
            // A mistake on the command line: said where it was typed.
            kadrix::TellUser(kadrix::Answer::Error, std::string("Kadrix: ") + e.what() + "\n");
            status = 2;
            return;
        }
        // The end of the desktop session keeps what was set in the run.
        const auto endSession = [form = form.get()] {
            bool saved = false;
            kadrix::Guarded([&] { saved = form->EndSession(); });
            QCoreApplication::exit(saved ? 0 : kSettingsNotSaved);
        };
        kadrix::EndOnSignals(form.get(), endSession);
        app->OnSessionEnd(endSession);
        // The error box only when the session manager lets the program speak
        // to the user: otherwise the log-out would wait on it.
        QObject::connect(app.get(), &QGuiApplication::commitDataRequest, form.get(),
                         [form = form.get()](QSessionManager& manager) {
                             bool asked = false;
                             kadrix::Guarded([&] {
                                 form->SaveSettings([&] { return asked = manager.allowsErrorInteraction(); });
                             });
                             if (asked)
                                 manager.release();
                         });
        form->show();
        // From the event loop: the window is up with its settings restored,
        // and a failure reaches the error box like any other.
        if (file)
            QTimer::singleShot(0, form.get(), [form = form.get(), name = *file] {
                kadrix::Guarded([&] { form->OpenFile(name); });
            });
        status = app->exec();
        // The window goes before the application.
        app->OnSessionEnd({});
    });
    return status;
}
