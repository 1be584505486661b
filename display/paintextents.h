// A paint device that draws nothing and keeps where a painter would have
// drawn: the places of what is painted over a picture, to paint them again
// when it moves or goes.
#pragma once

#include <QPaintDevice>
#include <QRegion>

#include <memory>

namespace pidmodel {

class PaintExtents : public QPaintDevice {
public:
    /// How far (logical pixels) each place reaches beyond what is drawn:
    /// antialiased edges and the glyphs' overhang lie within it.
    static constexpr int kMargin = 2;

    /// A device of `like`'s size (logical pixels) and resolution, so that
    /// text is laid out as it is on `like`.
    explicit PaintExtents(const QPaintDevice& like);
    ~PaintExtents() override;
    PaintExtents(const PaintExtents&) = delete;
    PaintExtents& operator=(const PaintExtents&) = delete;

    /// Every pixel (logical) a painter on this device has drawn on, within
    /// its clip, each shape's bounding rectangle widened by its pen and `kMargin`.
    [[nodiscard]] const QRegion& Region() const;

    [[nodiscard]] QPaintEngine* paintEngine() const override;

protected:
    [[nodiscard]] int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;

    std::unique_ptr<Engine> engine_;
    int width_ = 0;
    int height_ = 0;
    int dpiX_ = 96;
    int dpiY_ = 96;
    int physicalDpiX_ = 96;
    int physicalDpiY_ = 96;
};

}  // namespace pidmodel
