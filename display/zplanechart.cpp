#include "display/zplanechart.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "display/pixel.h"

namespace pidmodel {
namespace {

constexpr double kPlaneReach = 1.25;  // the z-plane shown: |Re|, |Im| up to this

}  // namespace

void ZPlaneChart::Paint(QPainter& painter, const QRect& area) const
{
    painter.fillRect(area, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(area.width(), area.height()) - 16;
    const QPointF centre(area.left() + area.width() / 2.0, area.top() + area.height() / 2.0);
    const double scale = side / (2 * kPlaneReach);
    const auto at = [&](std::complex<double> z) {
        return ClampPixel(QPointF(centre.x() + z.real() * scale, centre.y() - z.imag() * scale));
    };
    painter.setPen(QColor(0xE0, 0xE0, 0xE0));
    painter.drawLine(at({-kPlaneReach, 0}), at({kPlaneReach, 0}));
    painter.drawLine(at({0, -kPlaneReach}), at({0, kPlaneReach}));
    // Constant damping ratio (spirals) and natural frequency (closed curves).
    const double dt = integrationTime > 0.0 ? integrationTime : kStartIntegrationTime;
    for (int tenth = 1; tenth <= 9; ++tenth) {
        const double zeta = tenth / 10.0;
        const double wd = std::sqrt(1 - zeta * zeta);
        QPainterPath upper, lower;
        for (int i = 0; i <= 60; ++i) {
            const double wn = std::numbers::pi / (dt * wd) * i / 60.0;
            const std::complex<double> z = std::exp(std::complex(-zeta * wn, wn * wd) * dt);
            i == 0 ? upper.moveTo(at(z)) : upper.lineTo(at(z));
            i == 0 ? lower.moveTo(at(std::conj(z))) : lower.lineTo(at(std::conj(z)));
        }
        painter.drawPath(upper);
        painter.drawPath(lower);
    }
    for (int k = 1; k <= 10; ++k) {
        const double wn = k * std::numbers::pi / (10 * dt);
        QPainterPath curve;
        for (int i = 0; i <= 40; ++i) {
            const double angle = std::numbers::pi / 2 * i / 40.0;
            const std::complex<double> z =
                std::exp(std::complex(-std::cos(angle), std::sin(angle)) * wn * dt);
            i == 0 ? curve.moveTo(at(z)) : curve.lineTo(at(z));
        }
        for (int i = 40; i >= 0; --i) {
            const double angle = std::numbers::pi / 2 * i / 40.0;
            curve.lineTo(
                at(std::conj(std::exp(std::complex(-std::cos(angle), std::sin(angle)) * wn * dt))));
        }
        painter.drawPath(curve);
    }
    painter.setPen(QPen(Qt::black, 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, scale, scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x60, 0x80, 0xD0, 0x50));
    for (const std::complex<double>& z : locus) {
        painter.drawEllipse(at(z), 1.6, 1.6);
    }
    painter.setPen(QPen(QColor(0xC0, 0x10, 0x10), 2));
    for (const Pole& pole : poles) {
        const QPointF p = at(pole.z);
        painter.drawLine(p + QPointF(-5, -5), p + QPointF(5, 5));
        painter.drawLine(p + QPointF(-5, 5), p + QPointF(5, -5));
    }
}

}  // namespace pidmodel
