#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kadrix {

// The text forms of stored values and the forgiving rules for reading them
// back that the settings file has always been read with.

// Cuts blanks and control characters from both ends.
QString TrimText(const QString& text);

// A whole number in decimal, with an optional sign; "$1F" and "0x1F" are
// read as hexadecimal. Nothing for anything else.
std::optional<qint64> ParseInteger(const QString& text);
// The same within 32 bits.
std::optional<int> ParseInt32(const QString& text);
// 0 when the text is not such a number.
int IntegerOrZero(const QString& text);

// The words of text between runs of the characters that isSeparator picks;
// no empty words. Plain code rather than a regular expression: the settings
// are read before the window first shows, and a pattern would load and
// compile the expression engine for it.
QStringList SplitWords(const QString& text, bool (*isSeparator)(QChar));

// The member of names that equals text, ignoring letter case.
std::optional<QString> MatchName(const QString& text, const QStringList& names);

// "[fsBold,fsItalic]": the members present, in the order of names.
QString SetText(const QStringList& present, const QStringList& names);
// The members named in text, split at blanks, commas and brackets, ignoring
// letter case and skipping words that name no member; in the order of names.
QStringList ParseSet(const QString& text, const QStringList& names);

} // namespace kadrix
