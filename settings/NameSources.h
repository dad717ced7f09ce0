#pragma once

#include <QByteArray>
#include <QStringList>

class QUrl;

namespace kadrix {

// Where file names come into the program from outside, kept as the file
// system has them (FileNames.h): its command line and what is dropped on its
// window. (NameSourcesPosix.cpp, NameSourcesWin.cpp)

// The program's arguments after the application object took out Qt's own
// options (argc and argv as it left them), the program first, with file
// names as the system has them: Linux's bytes, Windows' UTF-16 command line
// (the argv Windows gives a program holds them in the ANSI code page, which
// loses every character it lacks).
QStringList ProgramArguments(int argc, char** argv);

// The local file of a dropped URL, bytes as the file system has them; empty
// when it names no local file.
QByteArray LocalFileBytes(const QUrl& url);

} // namespace kadrix
