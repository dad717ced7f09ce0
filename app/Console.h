#pragma once

#include <string_view>

namespace kadrix {

// What the command line answers: what was asked for (--help, --version), or
// a mistake in it.
enum class Answer { Output, Error };

// Tells the user who started the program, where that user reads it: on
// standard output or standard error, as UTF-8 (a Linux file name's own bytes
// may stand in it). Kadrix.exe is a program of Windows' graphical subsystem,
// with no console of its own: there the text goes to the standard handle
// the program was given (a file or a pipe), else to the console of the
// program that started it (cmd, PowerShell), else, started with no console
// (from Explorer or a shortcut), into a message box. (ConsolePosix.cpp,
// ConsoleWin.cpp)
void TellUser(Answer answer, std::string_view utf8);

} // namespace kadrix
