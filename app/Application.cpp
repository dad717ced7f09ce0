#include "Application.h"
#include "DeferredIconStyle.h"

#include <QLibraryInfo>
#include <QStyle>
#include <QTranslator>

namespace kadrix {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // Wayland matches the window to its desktop entry, and so to its icon,
    // by this name.
    setDesktopFileName(QStringLiteral(KADRIX_APP_ID));
    // X11 desktops match the window to its desktop entry by the class of
    // WM_CLASS (its StartupWMClass), which Qt takes from this name, and
    // otherwise from the name the program was started by (the link kadrix).
    setApplicationName(QStringLiteral("Kadrix"));
    setStyle(new DeferredIconStyle(style()->name()));
}

void Application::LoadTranslations()
{
    auto* translator = new QTranslator(this);
    if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    else
        delete translator;
}

bool Application::event(QEvent* event)
{
    // Qt hands the window system's request to end (the X session manager's
    // "die", the end of a Windows session) on as a spontaneous Quit, as it
    // does quit(), which this program never calls. The Quit that follows
    // the close of the last window is not spontaneous.
    if (event->type() == QEvent::Quit && event->spontaneous() && sessionEnd_) {
        sessionEnd_();
        return true;
    }
    return QApplication::event(event);
}

} // namespace kadrix
