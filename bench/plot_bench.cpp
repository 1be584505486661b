// The trend chart's cost per update with 60 s of samples (1,500 points per
// series): the program's own QPainter plot, drawn whole and as the window
// draws it (its kept picture scrolled, only the new strip drawn), against
// Qt Charts, all rendered into an image of the chart's default size. Each
// update adds two samples, as the window's frame of two ticks does.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstring>

#include "core/modelstate.h"
#include "core/trendrecorder.h"
#include "ui/trendplot.h"

#ifdef PIDMODEL_HAVE_QTCHARTS
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QValueAxis>
#endif

namespace {

constexpr int kPoints = 1500;
const QSize kSize(720, 440);

// 60 s of a damped response, one sample each 0.04 s, and one more sample per
// update so that every update has new data to show.
void Fill(pidmodel::TrendRecorder& recorder, pidmodel::ModelState& state, int samples)
{
    for (int i = 0; i < samples; ++i) {
        const double t = recorder.Time();
        state.Setpoint = 2.0f;
        state.Angle = static_cast<float>(2.0 - 2.0 * std::exp(-t / 3.0) * std::cos(2.0 * t));
        state.AppliedVoltage = static_cast<float>(20.0 * std::exp(-t / 3.0) * std::sin(2.0 * t));
        recorder.Record(state);
    }
}

// Moves the pixels of `rect` of `image` `pixels` to the left, as the screen
// moves what it shows.
void MoveLeft(QImage& image, const QRect& rect, int pixels)
{
    for (int row = rect.top(); row <= rect.bottom(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row)) + rect.left();
        std::memmove(line, line + pixels, std::size_t(rect.width() - pixels) * sizeof(QRgb));
    }
}

// Arg 1: the kept picture scrolled, its new strip drawn and copied whole;
// arg 2: as the window shows it, the picture's insides moved on the screen
// and only what changed painted.
void BM_OwnPlot(benchmark::State& bench)
{
    pidmodel::ModelState state{};
    pidmodel::StartUp(state);
    pidmodel::TrendRecorder recorder;
    Fill(recorder, state, kPoints);
    pidmodel::TrendPlot plot(recorder);
    plot.SetSpan(60.0);
    plot.resize(kSize);
    QImage image(kSize, QImage::Format_RGB32);
    for (auto _ : bench) {
        Fill(recorder, state, 2);
        if (bench.range(0) == 2) {
            const pidmodel::TrendFrame frame =
                plot.chart().PrepareFrame(image, plot.font(), image.rect());
            for (const QRect& moved : frame.scrolled) {
                MoveLeft(image, moved, frame.scroll);
            }
            QPainter painter(&image);
            painter.setClipRegion(frame.changed);
            plot.chart().PaintPrepared(painter, image.rect(), frame.changed);
            continue;
        }
        QPainter painter(&image);
        if (bench.range(0) == 1) {
            plot.chart().PaintIncremental(painter, image.rect());
        } else {
            plot.Paint(painter, image.rect());
        }
    }
}
BENCHMARK(BM_OwnPlot)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

#ifdef PIDMODEL_HAVE_QTCHARTS
void BM_QtCharts(benchmark::State& bench)
{
    pidmodel::ModelState state{};
    pidmodel::StartUp(state);
    pidmodel::TrendRecorder recorder;
    Fill(recorder, state, kPoints);
    auto* chart = new QChart;
    auto* angle = new QLineSeries;
    auto* setpoint = new QLineSeries;
    chart->addSeries(angle);
    chart->addSeries(setpoint);
    auto* x = new QValueAxis;
    auto* y = new QValueAxis;
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (auto* series : {angle, setpoint}) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
    QChartView view(chart);
    view.resize(kSize);
    QImage image(kSize, QImage::Format_RGB32);
    QList<QPointF> angles(kPoints);
    QList<QPointF> setpoints(kPoints);
    for (auto _ : bench) {
        Fill(recorder, state, 1);
        const std::size_t first = recorder.size() - kPoints;
        for (int i = 0; i < kPoints; ++i) {
            const auto& s = recorder[first + static_cast<std::size_t>(i)];
            angles[i] = QPointF(s.time, s.Angle);
            setpoints[i] = QPointF(s.time, s.Setpoint);
        }
        angle->replace(angles);
        setpoint->replace(setpoints);
        x->setRange(recorder[first].time, recorder.Time());
        y->setRange(-1.0, 4.0);
        QPainter painter(&image);
        view.render(&painter);
    }
}
BENCHMARK(BM_QtCharts)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
