#include "ui/chartwidget.h"

#include <QPainter>

namespace pidmodel {

ChartWidget::ChartWidget(Paint paint, QSize hint, QWidget* parent)
    : QWidget(parent), paint_(std::move(paint)), hint_(hint)
{
    setMinimumSize(hint / 2);
}

void ChartWidget::Redraw()
{
    stale_ = true;
    update();
}

void ChartWidget::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    if (stale_ || picture_.size() != pixels || picture_.devicePixelRatio() != ratio) {
        picture_ = QPixmap(pixels);
        picture_.setDevicePixelRatio(ratio);
        // The ground the widget stands on, as a direct paint would find it.
        picture_.fill(palette().color(backgroundRole()));
        QPainter painter(&picture_);
        paint_(painter, rect());
        stale_ = false;
    }
    QPainter(this).drawPixmap(0, 0, picture_);
}

}  // namespace pidmodel
