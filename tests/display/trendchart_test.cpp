#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "core/change.h"
#include "core/session.h"
#include "core/stepmetrics.h"
#include "display/trendchart.h"
#include "tests/support/imagecompare.h"

namespace pidmodel {
namespace {

// Moves the pixels of `rect` (logical) of `image` `pixels` (logical) to the
// left, as a screen moves what it shows.
void MoveLeft(QImage& image, const QRect& rect, int pixels)
{
    const double ratio = image.devicePixelRatio();
    const QRect device(rect.topLeft() * ratio, rect.size() * ratio);
    const int by = static_cast<int>(pixels * ratio);
    for (int row = device.top(); row <= device.bottom(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row)) + device.left();
        std::memmove(line, line + by, std::size_t(device.width() - by) * sizeof(QRgb));
    }
}

// The rows of the time labels' band, below the plots (logical pixels).
constexpr int kTimeBandRows = 24;

struct Case {
    const char* name;
    double pixelRatio;
    LoopChange loop;  ///< dotted curves and the limit band where set
    bool terms = false;
    bool overlays = false;  ///< a cursor and a goal envelope over the plots
};

// What the chart's two ways of keeping its picture show, beside the chart
// drawn whole.
struct Pictures {
    Pictures(const TrendRecorder& recorder, const QRect& area, double pixelRatio)
        : kept(recorder), screened(recorder), area(area)
    {
        for (QImage* image : {&keptImage, &screen}) {
            *image = QImage(area.size() * pixelRatio, QImage::Format_ARGB32_Premultiplied);
            image->setDevicePixelRatio(pixelRatio);
        }
    }
    // The setup of all the charts, and again of each chart drawn whole afresh.
    void Each(const std::function<void(TrendChart&)>& set)
    {
        set(kept);
        set(screened);
        settings.push_back(set);
    }
    // What a frame sets on all the charts, and on a chart drawn whole then.
    void EachFrame(const std::function<void(TrendChart&)>& set)
    {
        set(kept);
        set(screened);
        frameSettings = set;
    }
    void Frame()
    {
        QPainter painter(&keptImage);
        kept.PaintIncremental(painter, area);
        painter.end();
        // As the screen does: it moves what the frame says, then paints
        // only its changed part.
        const TrendFrame frame = screened.PrepareFrame(screen, QFont(), area);
        for (const QRect& inside : frame.scrolled) {
            MoveLeft(screen, inside, frame.scroll);
        }
        QPainter onScreen(&screen);
        onScreen.setClipRegion(frame.changed);
        screened.PaintPrepared(onScreen, area, frame.changed);
    }
    // The chart drawn whole by a chart of its own, which keeps nothing from
    // frames before.
    [[nodiscard]] QImage Whole(const TrendRecorder& recorder) const
    {
        TrendChart chart(recorder);
        for (const auto& set : settings) {
            set(chart);
        }
        frameSettings(chart);
        QImage whole(keptImage.size(), QImage::Format_ARGB32_Premultiplied);
        whole.setDevicePixelRatio(keptImage.devicePixelRatio());
        QPainter fresh(&whole);
        chart.Paint(fresh, area);
        return whole;
    }

    std::vector<std::function<void(TrendChart&)>> settings;
    std::function<void(TrendChart&)> frameSettings = [](TrendChart&) {};
    TrendChart kept;
    TrendChart screened;
    QRect area;
    QImage keptImage;
    QImage screen;
};

// Frame after frame the trend draws only its new strip into the picture it
// keeps; at each of several moments that picture, with what is drawn over
// it, is the whole chart drawn afresh, within the tolerance above. So is a
// screen that moves its plots' insides and paints only what each frame
// says changed. The recording steps, changes gains and steps back, so
// markers come and go, the scales change and the view scrolls past the span.
TEST(TrendChartPicture, DrawnStripByStripIsTheWholeDrawnAtOnce)
{
    LoopChange noisy;
    noisy.noise = SensorNoise{0.01f, 4};
    noisy.voltageLimit = 30.0f;
    const Case cases[] = {
        {"classic", 1.0, {}},
        {"terms, noise and a limit", 1.0, noisy, true},
        {"at 1.5 device pixels a pixel", 1.5, noisy},
        {"a cursor and goals, at 2 device pixels a pixel", 2.0, {}, false, true},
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
        Pictures pictures(session.recorder(), QRect(0, 0, 720, 480), c.pixelRatio);
        const LoopOptions& options = session.simulation().Options();
        pictures.Each([&](TrendChart& chart) {
            chart.SetShowTerms(c.terms);
            chart.SetLoopView(options.MeasuresOtherThanTheAngle(), options.voltageLimit);
            if (c.overlays) {
                chart.SetEnvelope(GoalEnvelope{20.0, 4.0, 1.0, std::nullopt});
            }
        });
        int compared = 0;
        std::optional<std::size_t> cursor;
        for (int frame = 1; frame <= 700; ++frame) {
            session.Tick();
            session.Tick();
            if (c.overlays && frame == 250) {
                cursor = session.recorder().size() - 40;
            }
            pictures.EachFrame(
                [metrics = MeasureLatestStep(session.recorder()), cursor](TrendChart& chart) {
                    chart.SetMetrics(metrics);
                    chart.SetCursor(cursor);
                });
            pictures.Frame();
            if (frame % 100 != 0) {
                continue;
            }
            const QImage whole = pictures.Whole(session.recorder());
            // The time labels' band alone too: what moves there with the
            // view and what stays, the value labels reaching into it.
            const QRect band(QPoint(0, pictures.area.bottom() - kTimeBandRows + 1) * c.pixelRatio,
                             QSize(pictures.area.width(), kTimeBandRows) * c.pixelRatio);
            for (const auto& [name, picture] :
                 {std::pair{"kept", &pictures.keptImage}, std::pair{"screen", &pictures.screen}}) {
                EXPECT_LE(DifferingShare(*picture, whole), kDifferingShare)
                    << name << ", frame " << frame;
                EXPECT_LE(DifferingShare(*picture, whole, band), kDifferingShare)
                    << name << "'s time labels, frame " << frame;
            }
            ++compared;
        }
        EXPECT_EQ(compared, 7);
        // It drew whole only where its key changed, not frame by frame.
        EXPECT_LT(pictures.kept.WholePictures(), 100u);
        EXPECT_LT(pictures.screened.WholePictures(), 100u);
    }
}

}  // namespace
}  // namespace pidmodel
