#include "Application.h"

#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <QtGlobal>

namespace kadrix {

QString LiteralTitle(const QString& text)
{
    QString title = text;
    return title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // Wayland matches the window to its desktop entry, and so to its icon,
    // by this name.
    setDesktopFileName(QStringLiteral(KADRIX_APP_ID));
}

void Application::LoadTranslations()
{
    auto* translator = new QTranslator(this);
    if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    else
        delete translator;
}

Application* Application::Instance()
{
    return dynamic_cast<Application*>(QCoreApplication::instance());
}

QString Application::ErrorText(const std::string& message)
{
    std::string text = message;
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return QString::fromUtf8(text);
}

QString Application::ErrorTitle(const QString& title)
{
    QString cut = title.left(255);
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

void Application::ShowError(const std::string& message)
{
    try {
        Application* app = Instance();
        if (!app) {
            qWarning("%s", message.c_str());
            return;
        }
        QMessageBox box(QMessageBox::Critical, ErrorTitle(app->Title()), ErrorText(message),
                        QMessageBox::Ok);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    } catch (...) {
        // Showing the error failed as well (out of memory, most likely): the
        // terminal is all that is left.
        qWarning("%s", message.c_str());
    }
}

void Application::ShowException(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        ShowError(e.what());
    } catch (...) {
        ShowError("Unknown error");
    }
}

} // namespace kadrix
