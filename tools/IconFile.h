#pragma once

#include <string>

namespace kadrix {

// A Windows icon file (.ico) holding one opaque 16-colour image, made from an
// XPM image of at most 16 colours given as #RRGGBB: the program's icon has
// one source, ui/kadrix.xpm, from which the executable's icon resource is
// made when building for Windows. Raises std::runtime_error on an XPM it
// cannot read.
std::string IcoFromXpm(const std::string& xpm);

} // namespace kadrix
