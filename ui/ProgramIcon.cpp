#include "ProgramIcon.h"

#include <QPixmap>

#include "kadrix.xpm"

namespace kadrix {

QPixmap ProgramIcon()
{
    return QPixmap(kadrix_icon);
}

} // namespace kadrix
