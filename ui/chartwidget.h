// A widget that shows a chart painted by a function, and keeps its picture:
// the chart is painted again only when its data changed (`Redraw`) or the
// widget's size did. A paint for any other reason (a sibling's new layout,
// an exposure) shows the kept picture, so that a change elsewhere in a
// window does not paint every chart again. A chart may have a second,
// light layer over the kept picture (a plane's poles over its locus), drawn
// at each paint: a change of that layer alone (`RedrawOver`) keeps the picture.
#pragma once

#include <QPixmap>
#include <QWidget>

#include <functional>

namespace pidmodel {

class ChartWidget : public QWidget {
    Q_OBJECT

public:
    using Paint = std::function<void(QPainter&, const QRect&)>;

    /// A widget painting with `paint`, `hint` its size hint (half of it its least size).
    ChartWidget(Paint paint, QSize hint, QWidget* parent = nullptr);
    /// The same, with `over` painted over the kept picture at each paint.
    ChartWidget(Paint paint, Paint over, QSize hint, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return hint_; }
    /// The chart's data changed: it is painted again at the next paint.
    void Redraw();
    /// Only the layer over the picture changed: the picture is kept.
    void RedrawOver();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Paint paint_;
    Paint over_;
    QSize hint_;
    QPixmap picture_;
    bool stale_ = true;
};

}  // namespace pidmodel
