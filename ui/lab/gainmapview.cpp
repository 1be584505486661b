/*
 * Shows a map of gain settings as a grid of cells that can be explored by mouse or keyboard. The
 * chart member holds all the state: the cells, the gains in force, the note and the cursor, an
 * index into the cells or −1 for none. The setters change it and ask for a repaint. Choosing a
 * cell only emits its gains; the mark of the gains in force moves when the owner calls SetCurrent.
 */
#include "ui/lab/gainmapview.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace pidmodel {

GainMapView::GainMapView(QWidget* parent) : QWidget(parent)
{
    setObjectName("GainMap");
    // Without tracking, move events arrive only while a button is held, and the cell tooltips need
    // them on a plain hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(300, 300);
}

void GainMapView::SetMap(std::vector<MapCell> cells, const MapSettings& settings)
{
    chart_.cells = std::move(cells);
    chart_.settings = settings;
    // Keeps the cursor inside the new map: 10 becomes 4 on a map of five cells, and an empty map
    // gives −1, no cursor. The cast comes before the subtraction because an unsigned size of zero
    // would wrap.
    chart_.cursor = std::min(chart_.cursor, int(chart_.cells.size()) - 1);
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
    QToolTip::showText(event->globalPosition().toPoint(), CellText(chart_.cells[index]), this);
}

// A cell with neither a fault nor metrics gets no step figures, but the robustness part is added
// in each case. A missing settling time reads "never", and a missing sensitivity peak is taken to
// mean an unstable linear loop.
QString GainMapView::CellText(const MapCell& cell) const
{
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
    return text;
}

QString GainMapView::CursorText() const
{
    if (chart_.cells.empty()) {
        return chart_.note.isEmpty() ? QString("The map is being computed.") : chart_.note;
    }
    if (chart_.cursor < 0) {
        return "The arrow keys move a cell cursor over the map, from the gains in force; Enter "
               "applies the cell's gains.";
    }
    return CellText(chart_.cells[std::size_t(chart_.cursor)]);
}

void GainMapView::MoveCursor(int byFirst, int bySecond)
{
    // The index arithmetic below holds only for a full square grid, so the arrow keys do nothing
    // on an empty or partial map.
    if (chart_.cells.size() != std::size_t(kGainValues * kGainValues)) {
        return;
    }
    // The first key press only places the cursor, whatever its direction: on the gains in force,
    // or on cell 0 if the map does not contain them.
    if (chart_.cursor < 0) {
        const auto here =
            std::find_if(chart_.cells.begin(), chart_.cells.end(),
                         [&](const MapCell& cell) { return cell.gains == chart_.current; });
        chart_.cursor = here != chart_.cells.end() ? int(here - chart_.cells.begin()) : 0;
    } else {
        // The index is first × kGainValues + second. With ten values per gain, cursor 25 is first
        // 2, second 5, and Right makes it 35. Clamping each part by itself stops the cursor at an
        // edge instead of letting it wrap into the next row of the index.
        const int first = std::clamp(chart_.cursor / kGainValues + byFirst, 0, kGainValues - 1);
        const int second = std::clamp(chart_.cursor % kGainValues + bySecond, 0, kGainValues - 1);
        chart_.cursor = first * kGainValues + second;
    }
    update();
    const QRectF cell =
        GainMapChart::CellRect(chart_.cursor / kGainValues, chart_.cursor % kGainValues, rect());
    QToolTip::showText(mapToGlobal(cell.bottomRight().toPoint()), CursorText(), this);
    // A description is fetched on demand, so a screen reader has to be told that it changed.
    QAccessibleEvent moved(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&moved);
}

void GainMapView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Left:
            return MoveCursor(-1, 0);
        case Qt::Key_Right:
            return MoveCursor(1, 0);
        case Qt::Key_Up:
            return MoveCursor(0, 1);
        case Qt::Key_Down:
            return MoveCursor(0, -1);
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (chart_.cursor >= 0 && std::size_t(chart_.cursor) < chart_.cells.size()) {
                emit cellChosen(chart_.cells[std::size_t(chart_.cursor)].gains);
                return;
            }
            // Enter without a cursor falls through to the base class, which leaves the key for the
            // parent widget.
            break;
        default:
            break;
    }
    QWidget::keyPressEvent(event);
}

// A click reports the cell but leaves the keyboard's cursor where it was.
void GainMapView::mousePressEvent(QMouseEvent* event)
{
    const int index = chart_.CellAt(event->position().toPoint(), rect());
    if (index >= 0 && event->button() == Qt::LeftButton) {
        emit cellChosen(chart_.cells[index].gains);
    }
}

}  // namespace pidmodel
