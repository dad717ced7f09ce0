#pragma once

#include <QString>

#include <exception>
#include <string>

class QFont;
class QRect;

namespace kadrix {

// The one error report of the program: the error box, its text and its title,
// the application title, and the guard that sends every escaping error there.

// The application title: the title of every error box.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// Shows message in the application's error box and returns when the user has
// closed it. Safe to call with no QApplication (it then only warns).
void ShowError(const std::string& message);
void ShowException(const std::exception_ptr& error);

// The text the error box shows for a message: a full stop is added when the
// last byte sorts after ".".
QString ErrorText(const std::string& message);
// The box's title: the application title cut to 255 characters.
QString ErrorTitle(const QString& title);
// What to give setWindowTitle() so that the window shows title as it is.
QString LiteralTitle(const QString& title);
// The text as the box shows it in font on a screen of that size: in lines
// that fit its width, a text too long for its height cut in the middle.
QString FitText(const QString& text, const QFont& font, const QRect& screen);

// Runs handler, sending any error it throws to the error report, so that no
// exception ever crosses the Qt event loop.
template <typename Handler>
void Guarded(Handler&& handler) noexcept
{
    try {
        handler();
    } catch (...) {
        ShowException(std::current_exception());
    }
}

} // namespace kadrix
