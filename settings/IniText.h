#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kadrix {

// The settings file's format reads a value with an unquoted comma in it as a
// list, and a list keeps neither the blanks around its commas nor which of
// its parts were quoted. A hand-edited "NormPos=300, 200, 844, 340" or a
// path with a comma in it is one text all the same: this reads it from the
// file's own line, as the format reads any text value (escapes and quotes
// worked out, blanks at both ends dropped), with the commas and the blanks
// around them kept where they stand. Nothing when the file has no such value;
// where it has it twice, the last one counts, as for the format itself.
std::optional<QString> IniValueText(const QByteArray& file, const QString& section, const QString& name);

} // namespace kadrix
