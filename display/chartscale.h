// A chart's linear mapping from values to pixels.
#pragma once

#include "display/pixel.h"

namespace pidmodel {

/// Values from `low` to `high` onto pixels from `pixelLow` to `pixelHigh`.
struct ChartScale {
    double low = 0.0;
    double high = 1.0;
    double pixelLow = 0.0;
    double pixelHigh = 1.0;

    /// The pixel of `value`, clamped to the painter's range.
    [[nodiscard]] double Map(double value) const { return ClampPixel(Raw(value)); }
    /// The pixel of `value`, unclamped: for curves, cut to the plot before drawing.
    [[nodiscard]] double Raw(double value) const
    {
        return pixelLow + (value - low) * (pixelHigh - pixelLow) / (high - low);
    }
};

}  // namespace pidmodel
