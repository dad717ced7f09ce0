#pragma once

class QPixmap;

namespace kadrix {

// The open eye of kadrix.xpm, for the window and the About box.
QPixmap ProgramIcon();

} // namespace kadrix
