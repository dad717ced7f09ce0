#pragma once

#include <QApplication>
#include <QFont>
#include <QRect>
#include <QString>

#include <exception>
#include <functional>
#include <string>

namespace kadrix {

// The application object: its title (shown on the taskbar and as the title
// of every message box) and the one error report of the program.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    static Application* Instance();

    // The interface is Russian: Qt's own dialogs and buttons are shown in
    // Russian too when the translations are installed.
    void LoadTranslations();

    // Called instead of Qt's own closing of every window when the window
    // system ends the program: the X session manager at a log-out, Windows
    // at the end of its session.
    void OnSessionEnd(std::function<void()> end) { sessionEnd_ = std::move(end); }

    QString Title() const { return title_; }
    void SetTitle(const QString& title) { title_ = title; }

    // Shows message in the application's error box and returns when the user
    // has closed it. Safe to call with no Application (it then only warns).
    static void ShowError(const std::string& message);
    static void ShowException(const std::exception_ptr& error);

    // The text the error box shows for a message: a full stop is added when
    // the last byte sorts after ".".
    static QString ErrorText(const std::string& message);
    // The box's title: the application title cut to 255 characters.
    static QString ErrorTitle(const QString& title);
    // What to give setWindowTitle() so that the window shows title as it is.
    static QString LiteralTitle(const QString& title);
    // The text as the box shows it in font on a screen of that size: in
    // lines that fit its width, a text too long for its height cut in the
    // middle.
    static QString FitText(const QString& text, const QFont& font, const QRect& screen);

protected:
    bool event(QEvent* event) override;

private:
    QString title_;
    std::function<void()> sessionEnd_;
};

// Runs handler, sending any error it throws to the error report, so that no
// exception ever crosses the Qt event loop.
template <typename Handler>
void Guarded(Handler&& handler) noexcept
{
    try {
        handler();
    } catch (...) {
        Application::ShowException(std::current_exception());
    }
}

} // namespace kadrix
