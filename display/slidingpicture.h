// Parts of a picture that move left by whole pixels as a view scrolls,
// without their pixels being copied: they lie in a buffer twice the
// picture's width, from a column that slides along it. Only when that
// column reaches the buffer's middle are the parts copied back to its
// start, once every picture's width of movement.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <vector>

namespace pidmodel {

class SlidingPicture {
public:
    /// Parts `parts` (device pixels, apart from each other) of a picture of
    /// `size` device pixels at `ratio` device pixels a logical pixel.
    SlidingPicture(QSize size, double ratio, std::vector<QRect> parts);

    /// Moves every part `pixels` (device) to the left. The `pixels` columns
    /// at a part's right end keep what they showed, for the caller to paint
    /// anew; all of a part narrower than `pixels` does.
    void Slide(int pixels);
    /// Copies the pixels of `picture` (of the picture's size) within
    /// `where` (device pixels) into the parts.
    void Take(const QImage& picture, const QRegion& where);
    /// Copies the parts' pixels within `where` (device pixels) into `picture`.
    void Give(QImage& picture, const QRegion& where) const;

    /// The parts, device pixels.
    [[nodiscard]] const QRegion& Parts() const { return region_; }
    /// The image that holds the parts, at the picture's ratio.
    [[nodiscard]] const QImage& Buffer() const { return buffer_; }
    /// Where `rect` of the picture's parts (device pixels) lies in `Buffer`.
    [[nodiscard]] QRect InBuffer(const QRect& rect) const { return rect.translated(shift_, 0); }

private:
    QImage buffer_;
    std::vector<QRect> parts_;
    QRegion region_;
    int width_ = 0;  // the picture's, device pixels
    int shift_ = 0;  // device pixels from the buffer's left edge to the picture's
};

}  // namespace pidmodel
