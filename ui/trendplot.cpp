/*
 * Shows a recording as a chart widget and lets the pointer and the keys move a cursor over it;
 * TrendChart does the drawing, and this code decides when a frame is prepared and what is
 * repainted. Setters that go through Changed drop the prepared frame and ask for a full repaint,
 * while Advance prepares a frame, scrolls the pixels that stay valid and repaints the rest.
 * prepared_ tells paintEvent which of the two it serves. The recorder is held by reference and
 * must outlive the widget.
 */
#include "ui/trendplot.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "display/pixel.h"

namespace pidmodel {

TrendPlot::TrendPlot(const TrendRecorder& recorder, QWidget* parent)
    : QWidget(parent), recorder_(recorder), chart_(recorder)
{
    // Qt then does not clear the background before a paint, so the chart must cover the region it
    // is asked to paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);  // the cursor keys
    setMinimumSize(360, 240);
}

void TrendPlot::SetSpan(double seconds)
{
    chart_.SetSpan(seconds);
    Changed();
}

void TrendPlot::SetShowTerms(bool show)
{
    chart_.SetShowTerms(show);
    Changed();
}

void TrendPlot::SetEnvelope(std::optional<GoalEnvelope> envelope)
{
    chart_.SetEnvelope(envelope);
    Changed();
}

void TrendPlot::SetCursor(std::optional<std::size_t> index)
{
    chart_.SetCursor(index);
    Changed();
}

void TrendPlot::SetGhosts(std::vector<GhostRun> ghosts)
{
    chart_.SetGhosts(std::move(ghosts));
    Changed();
}

void TrendPlot::Changed()
{
    prepared_ = false;
    update();
}

// SetCursor emits nothing, so a cursor set by code does not come back as a user's move.
void TrendPlot::MoveCursor(std::optional<std::size_t> index)
{
    SetCursor(index);
    emit cursorMoved(chart_.Cursor());
}

void TrendPlot::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        setFocus();
        MoveCursor(chart_.SampleAt(ToPixel(event->position().x()), rect()));
    }
}

void TrendPlot::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::LeftButton) {
        MoveCursor(chart_.SampleAt(ToPixel(event->position().x()), rect()));
    }
}

void TrendPlot::keyPressEvent(QKeyEvent* event)
{
    // With no samples, size() - 1 below would wrap round to a huge index.
    if (recorder_.size() == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    const std::size_t last = recorder_.size() - 1;
    const std::size_t at = chart_.Cursor().value_or(last);
    // A second of model time from the cursor, in samples, at least one.
    const auto second = [&](int direction) {
        std::size_t i = at;
        const double from = recorder_[at].time;
        while (direction < 0 ? i > 0 : i < last) {
            // With samples 0.25 s apart, Page Up from 3.0 s stops at 2.0 s, four samples back.
            // Adding -1 to the unsigned index wraps to i - 1, and the loop's condition ends it at
            // 0.
            i += direction;
            if (std::abs(recorder_[i].time - from) >= 1.0) {
                break;
            }
        }
        return i;
    };
    switch (event->key()) {
        case Qt::Key_Left:
            MoveCursor(at > 0 ? at - 1 : 0);
            break;
        case Qt::Key_Right:
            MoveCursor(std::min(at + 1, last));
            break;
        case Qt::Key_PageUp:
            MoveCursor(second(-1));
            break;
        case Qt::Key_PageDown:
            MoveCursor(second(+1));
            break;
        case Qt::Key_Escape:
            // The cursor goes first; without one, Escape closes the window.
            if (chart_.Cursor()) {
                MoveCursor(std::nullopt);
            } else {
                QWidget::keyPressEvent(event);
            }
            break;
        default:
            QWidget::keyPressEvent(event);
    }
}

void TrendPlot::Advance()
{
    if (!isVisible()) {
        prepared_ = false;  // brought up to date when it is painted whole on showing
        return;
    }
    const TrendFrame frame = chart_.PrepareFrame(*this, font(), rect());
    prepared_ = true;
    for (const QRect& inside : frame.scrolled) {
        // A frame.scroll of 3 moves the pixels 3 to the left.
        scroll(-frame.scroll, 0, inside);
    }
    update(frame.changed);
}

void TrendPlot::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // A part is what a frame changed, the frame prepared; the whole may
    // follow a change of the chart that no frame has prepared yet.
    if (!prepared_ && (QRegion(rect()) - event->region()).isEmpty()) {
        chart_.PaintIncremental(painter, rect());
        prepared_ = true;
    } else {
        chart_.PaintPrepared(painter, rect(), event->region());
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().highlight(), 2));
        painter.setBrush(Qt::NoBrush);
        // Inset by one, the pen's two pixels stay inside the widget.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void TrendPlot::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void TrendPlot::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TrendPlot::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        chart_.ForgetLabels();  // laid out in the old font
    }
    QWidget::changeEvent(event);
}

}  // namespace pidmodel
