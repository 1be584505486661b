#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <vector>

#include "core/change.h"
#include "core/session.h"
#include "core/stepmetrics.h"
#include "display/trendchart.h"

namespace pidmodel {
namespace {

// A pixel differs when a channel differs by more than this: the strip's
// antialiased edges against the whole's.
constexpr int kChannelTolerance = 24;
// At most this share of the pixels may differ so.
constexpr double kDifferingShare = 0.0002;

// The share of pixels of `a` and `b` that differ by more than the tolerance.
double DifferingShare(const QImage& a, const QImage& b)
{
    std::size_t differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = rowA[x];
            const QRgb q = rowB[x];
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q))});
            differing += most > kChannelTolerance;
        }
    }
    return double(differing) / (double(a.width()) * a.height());
}

struct Case {
    const char* name;
    double pixelRatio;
    LoopChange loop;  ///< dotted curves and the limit band where set
    bool terms = false;
};

// Frame after frame the trend draws only its new strip into the picture it
// keeps; at each of several moments that picture, with what is drawn over
// it, is the whole chart drawn afresh, within the tolerance above. The
// recording steps, changes gains and steps back, so markers come and go,
// the scales change and the view scrolls past the span.
TEST(TrendChartPicture, DrawnStripByStripIsTheWholeDrawnAtOnce)
{
    LoopChange noisy;
    noisy.noise = SensorNoise{0.01f, 4};
    noisy.voltageLimit = 30.0f;
    const Case cases[] = {
        {"classic", 1.0, {}},
        {"terms, noise and a limit", 1.0, noisy, true},
        {"at 1.5 device pixels a pixel", 1.5, noisy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session(Session::Keeping::Recorded);
        Change setup;
        setup.gains = {20, 0, 5};
        setup.loop = c.loop;
        std::vector<ScenarioEvent> events(3);
        events[0].at = 2.0;
        events[0].change.setpointMilliradians = 1500;
        events[1].at = 20.0;
        events[1].change.gains = {30, 2, 3};
        events[2].at = 41.0;
        events[2].change.setpointMilliradians = 500;
        session.Open({}, setup, events, std::nullopt);
        TrendChart chart(session.recorder());
        chart.SetShowTerms(c.terms);
        const LoopOptions& options = session.simulation().Options();
        chart.SetLoopView(options.MeasuresOtherThanTheAngle(), options.voltageLimit);
        const QRect area(0, 0, 720, 480);
        QImage kept(area.size() * c.pixelRatio, QImage::Format_ARGB32_Premultiplied);
        kept.setDevicePixelRatio(c.pixelRatio);
        int compared = 0;
        for (int frame = 1; frame <= 700; ++frame) {
            session.Tick();
            session.Tick();
            chart.SetMetrics(MeasureLatestStep(session.recorder()));
            QPainter painter(&kept);
            chart.PaintIncremental(painter, area);
            painter.end();
            if (frame % 100 != 0) {
                continue;
            }
            QImage whole(kept.size(), QImage::Format_ARGB32_Premultiplied);
            whole.setDevicePixelRatio(c.pixelRatio);
            QPainter fresh(&whole);
            chart.Paint(fresh, area);
            fresh.end();
            EXPECT_LE(DifferingShare(kept, whole), kDifferingShare) << "frame " << frame;
            ++compared;
        }
        EXPECT_EQ(compared, 7);
        // It drew whole only where its key changed, not frame by frame.
        EXPECT_LT(chart.WholePictures(), 100u);
    }
}

}  // namespace
}  // namespace pidmodel
