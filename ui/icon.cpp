#include "ui/icon.h"

#include <QPixmap>

#include "ui/icons/wrench16.xpm"
#include "ui/icons/wrench32.xpm"

namespace pidmodel {

QIcon WrenchIcon()
{
    QIcon icon;
    icon.addPixmap(QPixmap(wrench32_xpm));
    icon.addPixmap(QPixmap(wrench16_xpm));
    return icon;
}

}  // namespace pidmodel
