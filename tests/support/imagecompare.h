// Two pictures of one chart compared pixel by pixel, within what
// antialiasing moves: a picture kept and drawn strip by strip against the
// chart drawn whole.
#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>

#include <algorithm>
#include <cstdlib>

namespace pidmodel {

// A pixel differs when a channel differs by more than this: the strip's
// antialiased edges against the whole's.
inline constexpr int kChannelTolerance = 24;
// At most this share of the pixels may differ so.
inline constexpr double kDifferingShare = 0.0002;

// The share of the pixels of `a` and `b` (of one size) within `rect` (device
// pixels; all of them by default) that differ by more than the tolerance,
// both read as 32-bit RGB.
inline double DifferingShare(const QImage& a, const QImage& b, QRect rect = {})
{
    const QImage first = a.convertToFormat(QImage::Format_RGB32);
    const QImage second = b.convertToFormat(QImage::Format_RGB32);
    rect = rect.isNull() ? first.rect() : rect & first.rect();
    std::size_t differing = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(first.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(second.constScanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb p = rowA[x];
            const QRgb q = rowB[x];
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q))});
            differing += most > kChannelTolerance;
        }
    }
    return double(differing) / (double(rect.width()) * rect.height());
}

}  // namespace pidmodel
