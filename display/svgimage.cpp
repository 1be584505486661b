#include "display/svgimage.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

namespace pidmodel {
namespace {

// A CSS pixel: the size in mm the document gives is the picture's in pixels.
constexpr int kCssPixelsPerInch = 96;

}  // namespace

QByteArray SvgImage(QSize size, const QFont& font, const QString& title,
                    const std::function<void(QPainter&, const QRect&)>& paint)
{
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setResolution(kCssPixelsPerInch);  // a browser shows it at its size in pixels
    generator.setTitle(title);
    generator.setDescription("Drawn by PID Controller Model");
    {
        QPainter painter(&generator);
        painter.setFont(font);
        paint(painter, QRect(QPoint(0, 0), size));
    }
    // A browser knows no "Sans Serif" family: every family falls back to CSS's own.
    const QByteArray family = "font-family=\"" + font.family().toUtf8() + "\"";
    svg.replace(family, "font-family=\"" + font.family().toUtf8() + ", sans-serif\"");
    return svg;
}

}  // namespace pidmodel
