/*
 * Shows a TuneChart and leaves both painting and hit testing to it, passing the same rect() to
 * each so that the pointer finds designs where they are drawn. Mouse events become designHovered
 * and designChosen.
 */
#include "ui/lab/tunechartview.h"

#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace pidmodel {

TuneChartView::TuneChartView(QWidget* parent) : QWidget(parent)
{
    setObjectName("TuneChart");
    setMinimumSize(320, 150);
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
}

void TuneChartView::SetChart(TuneChart chart)
{
    chart_ = std::move(chart);
    update();
}

void TuneChartView::SetSelected(std::optional<std::array<int, 3>> gains, std::vector<float> step,
                                double stepFrom, double stepTo)
{
    chart_.selected = gains;
    chart_.selectedStep = std::move(step);
    chart_.stepFrom = stepFrom;
    chart_.stepTo = stepTo;
    update();
}

void TuneChartView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    chart_.Paint(painter, rect());
}

void TuneChartView::mouseMoveEvent(QMouseEvent* event)
{
    const auto gains = chart_.DesignAt(event->position().toPoint(), rect());
    // Emits on a change alone, so listeners are not called for each pixel moved.
    if (gains != hovered_) {
        hovered_ = gains;
        emit designHovered(gains);
    }
}

void TuneChartView::leaveEvent(QEvent*)
{
    if (hovered_) {
        hovered_.reset();
        emit designHovered(std::nullopt);
    }
}

void TuneChartView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (const auto gains = chart_.DesignAt(event->position().toPoint(), rect())) {
            emit designChosen(*gains);
        }
    }
}

}  // namespace pidmodel
