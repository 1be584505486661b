#include "ui/lab/gainmapview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace pidmodel {

GainMapView::GainMapView(QWidget* parent) : QWidget(parent)
{
    setObjectName("GainMap");
    setMouseTracking(true);
    setMinimumSize(300, 300);
}

void GainMapView::SetMap(std::vector<MapCell> cells, const MapSettings& settings)
{
    chart_.cells = std::move(cells);
    chart_.settings = settings;
    update();
}

void GainMapView::SetNote(const QString& note)
{
    chart_.note = note;
    update();
}

void GainMapView::SetCurrent(const std::array<int, 3>& gains, std::vector<bool> stable)
{
    chart_.current = gains;
    chart_.stable = std::move(stable);
    update();
}

QPoint GainMapView::CellCentre(int first, int second) const
{
    return chart_.CellRect(first, second, rect()).center().toPoint();
}

void GainMapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    chart_.Paint(painter, rect(), palette().window());
}

void GainMapView::mouseMoveEvent(QMouseEvent* event)
{
    const int index = chart_.CellAt(event->position().toPoint(), rect());
    if (index < 0) {
        QToolTip::hideText();
        return;
    }
    const MapCell& cell = chart_.cells[index];
    QString text =
        QString("Kp %1, Ki %2, Kd %3: ").arg(cell.gains[0]).arg(cell.gains[1]).arg(cell.gains[2]);
    if (cell.outcome == CellOutcome::Fault) {
        text += "the run faults";
    } else if (cell.metrics) {
        const StepMetrics& m = *cell.metrics;
        text +=
            QString("overshoot %1, settling %2, IAE %3 rad\u00B7s, effort %4 V\u00B7s")
                .arg(m.overshoot ? QString("%1 %").arg(*m.overshoot, 0, 'f', 1) : QString("\u2014"))
                .arg(m.settlingTime ? QString::number(*m.settlingTime, 'f', 2) + " s"
                                    : QString("never"))
                .arg(m.iae, 0, 'g', 3)
                .arg(m.effortAbs, 0, 'g', 3);
    }
    const Robustness& r = cell.robustness;
    text += r.sensitivityPeak
                ? QString("; Ms %1, phase margin %2")
                      .arg(*r.sensitivityPeak, 0, 'f', 2)
                      .arg(r.phaseMargin ? QString("%1\u00B0").arg(*r.phaseMargin, 0, 'f', 1)
                                         : QString("\u2014"))
                : QString("; the linear loop is unstable");
    QToolTip::showText(event->globalPosition().toPoint(), text, this);
}

void GainMapView::mousePressEvent(QMouseEvent* event)
{
    const int index = chart_.CellAt(event->position().toPoint(), rect());
    if (index >= 0 && event->button() == Qt::LeftButton) {
        emit cellChosen(chart_.cells[index].gains);
    }
}

}  // namespace pidmodel
