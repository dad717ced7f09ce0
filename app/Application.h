#pragma once

#include <QApplication>

#include <functional>

namespace kadrix {

// The application object: the program's style, its translations, and the
// window system's request to end the program.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    // The interface is Russian: Qt's own dialogs and buttons are shown in
    // Russian too when the translations are installed.
    void LoadTranslations();

    // Called instead of Qt's own closing of every window when the window
    // system ends the program: the X session manager at a log-out, Windows
    // at the end of its session.
    void OnSessionEnd(std::function<void()> end) { sessionEnd_ = std::move(end); }

protected:
    bool event(QEvent* event) override;

private:
    std::function<void()> sessionEnd_;
};

} // namespace kadrix
