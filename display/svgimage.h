// A chart as SVG: the same painting as on the screen, into a vector image
// that prints sharp at any size.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

namespace pidmodel {

/// The SVG document of what `paint` draws into a `size` picture with `font`,
/// titled `title`.
QByteArray SvgImage(QSize size, const QFont& font, const QString& title,
                    const std::function<void(QPainter&, const QRect&)>& paint);

}  // namespace pidmodel
