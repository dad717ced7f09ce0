#pragma once

#include <QByteArray>
#include <QString>

namespace kadrix {

// File names as the file system has them. On Linux a name is bytes, and old
// archives carry names in CP1251 or CP866 that are no UTF-8; such a name
// travels through the program as a QString that keeps each of those bytes as
// a lone surrogate (U+DC80 to U+DCFF), so that it comes back byte for byte
// for the file call. Every UTF-8 name is its plain text. On Windows names are
// UTF-16 text, which the engine takes as UTF-8, and a path is written with
// "\" between its folders. (FileNamesPosix.cpp, FileNamesWin.cpp)

QString NameFromBytes(const QByteArray& bytes);
// The engine's form of the name, which it also shows and hands to the recent
// list: on Windows in NativeName()'s form.
QByteArray BytesOfName(const QString& name);

// The name as the system writes it: on Windows with "\" wherever Qt's
// dialogs, a drop or an earlier Kadrix's recent list wrote "/"; elsewhere as
// it is, since "\" is a character of Linux names.
QString NativeName(const QString& name);

// True when the name holds bytes that are no text (see above).
bool HasRawBytes(const QString& name);

// The name for showing: the bytes that are no text read as Windows Cyrillic,
// the page such names most often come in.
QString ShownName(const QString& name);

// UTF-8 with every byte that is not part of a well-formed character kept as
// a lone surrogate, and back: the name form of Linux, usable anywhere.
QString DecodeKeepingBytes(const QByteArray& bytes);
QByteArray EncodeKeepingBytes(const QString& text);

// Bytes shown as well as they can be: UTF-8 where they are UTF-8, any other
// byte read as Windows Cyrillic. An error message holds a name as bytes.
QString ShownText(const QByteArray& bytes);

// How the file system tells two names apart: byte for byte (Linux and other
// Unix systems), or ignoring letter case as Windows does.
enum class NameCase { Exact, IgnoreCase };
NameCase FileSystemNameCase();
bool SameFileName(const QString& a, const QString& b, NameCase rule);

} // namespace kadrix
