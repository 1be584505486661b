/*
 * Builds the icon size by size: `WrenchIcon` asks `WrenchImage` for each entry of `kIconSizes`,
 * which returns an embedded drawing or renders the SVG resource.
 */
#include "ui/icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "ui/icons/wrench16.xpm"
#include "ui/icons/wrench32.xpm"

namespace pidmodel {

QImage WrenchImage(int size)
{
    if (size == 16) {
        return QImage(wrench16_xpm);
    }
    if (size == 32) {
        return QImage(wrench32_xpm);
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, which would show wherever the vectors leave the
    // background open.
    image.fill(Qt::transparent);
    QSvgRenderer vectors(QStringLiteral(":/icons/wrench.svg"));
    QPainter painter(&image);
    vectors.render(&painter);
    return image;
}

QIcon WrenchIcon()
{
    QIcon icon;
    for (const int size : kIconSizes) {
        icon.addPixmap(QPixmap::fromImage(WrenchImage(size)));
    }
    return icon;
}

}  // namespace pidmodel
