#include "display/slidingpicture.h"

#include <QColor>

#include <algorithm>
#include <cstring>

namespace pidmodel {
namespace {

// Copies the pixels of `rows` from column `from` of `source` to column `to`
// of `target`, `width` a row; within one image the two may overlap.
void CopyColumns(const QImage& source, int from, QImage& target, int to, int width,
                 const QRect& rows)
{
    if (width <= 0) {
        return;
    }
    for (int row = rows.top(); row <= rows.bottom(); ++row) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(row)) + from;
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(row)) + to;
        std::memmove(out, in, std::size_t(width) * sizeof(QRgb));
    }
}

}  // namespace

SlidingPicture::SlidingPicture(QSize size, double ratio, std::vector<QRect> parts)
    : buffer_(2 * size.width(), size.height(), QImage::Format_RGB32), width_(size.width())
{
    buffer_.fill(Qt::white);
    buffer_.setDevicePixelRatio(ratio);
    const QRect picture(QPoint(0, 0), size);
    for (const QRect& part : parts) {
        if (const QRect inside = part & picture; !inside.isEmpty()) {
            parts_.push_back(inside);
            region_ += inside;
        }
    }
}

void SlidingPicture::Slide(int pixels)
{
    if (pixels <= 0) {
        return;
    }
    if (shift_ + width_ + pixels > buffer_.width()) {
        for (const QRect& part : parts_) {
            CopyColumns(buffer_, shift_ + part.left(), buffer_, part.left(), part.width(), part);
        }
        shift_ = 0;
    }
    // The columns that stay at each part's right end, beside where the
    // picture now ends.
    for (const QRect& part : parts_) {
        const int first = std::max(part.left(), part.right() + 1 - pixels);
        CopyColumns(buffer_, shift_ + first, buffer_, shift_ + first + pixels,
                    part.right() + 1 - first, part);
    }
    shift_ += pixels;
}

void SlidingPicture::Take(const QImage& picture, const QRegion& where)
{
    for (const QRect& rect : where& region_) {
        CopyColumns(picture, rect.left(), buffer_, shift_ + rect.left(), rect.width(), rect);
    }
}

void SlidingPicture::Give(QImage& picture, const QRegion& where) const
{
    for (const QRect& rect : where& region_) {
        CopyColumns(buffer_, shift_ + rect.left(), picture, rect.left(), rect.width(), rect);
    }
}

}  // namespace pidmodel
