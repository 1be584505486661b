#include "ui/chartwidget.h"

#include <QPainter>

namespace pidmodel {

ChartWidget::ChartWidget(Paint paint, QSize hint, QWidget* parent)
    : QWidget(parent), paint_(std::move(paint)), hint_(hint)
{
    setMinimumSize(hint / 2);
}

ChartWidget::ChartWidget(Paint paint, Paint over, QSize hint, QWidget* parent)
    : ChartWidget(std::move(paint), hint, parent)
{
    over_ = std::move(over);
}

void ChartWidget::Redraw()
{
    stale_ = true;
    update();
}

void ChartWidget::RedrawOver()
{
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
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
    if (over_) {
        // In the font the picture was painted in: a painter on an image starts with the default.
        painter.setFont(QFont());
        over_(painter, rect());
    }
}

}  // namespace pidmodel
