#pragma once

#include "Error.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kadrix {

// What Kadrix makes of its command line: at most one file to open at start,
// and --help and --version. Qt takes its own options (-platform, -style, ...)
// out of the arguments when the application object is made.

// A mistake in how the command line is written: said with the usage.
class UsageError : public Error {
public:
    using Error::Error;
};

// The lines that say how the command line is written, for a mistake in it.
QString UsageText();

// The text --help or --version asks for, when either stands before a "--".
std::optional<QString> InfoText(const QStringList& arguments);

// Prints what --help or --version asks for and tells whether it did: the
// program then ends, before it needs a display.
bool AnswerInfoOption(int argc, char** argv);

// Takes --frame-log LOG (or --frame-log=LOG), standing before any "--",
// out of arguments, and gives LOG made absolute against currentDir. Throws
// UsageError when no name follows it, or when it is given more than once.
std::optional<QString> TakeFrameLog(QStringList& arguments, const QString& currentDir);

// Throws UsageError for the first argument before any "--" that is written
// as an option Kadrix does not know, once Qt and the frame log have taken
// theirs out: a name starting with "-" goes after "--".
void RefuseUnknownOptions(const QStringList& arguments);

// The file to open at start from the arguments that Qt left (the program
// name first): the first one after dropping a "--", made absolute against
// currentDir; none when there is no name. Names after it are ignored, with a
// warning.
std::optional<QString> StartFile(const QStringList& arguments, const QString& currentDir);

} // namespace kadrix
