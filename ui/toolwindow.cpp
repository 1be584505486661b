#include "ui/toolwindow.h"

#include <QKeyEvent>
#include <QScreen>
#include <QSettings>

#include <algorithm>

#include "ui/describedview.h"
#include "ui/objectnames.h"

namespace pidmodel {
namespace {

constexpr int kGap = 8;  // between the main window and a tool window beside it

// `place` moved within `screen`, as far as it fits.
QRect WithinScreen(QRect place, const QRect& screen)
{
    place.setSize(place.size().boundedTo(screen.size()));
    place.moveLeft(std::clamp(place.left(), screen.left(), screen.right() - place.width() + 1));
    place.moveTop(std::clamp(place.top(), screen.top(), screen.bottom() - place.height() + 1));
    return place;
}

// The main window's controls, in screen coordinates: the column left of the
// arena, and the strip of the setpoint bar and its caption across the top.
struct Controls {
    QRect column;
    QRect strip;
};

Controls ControlsOf(const QWidget& main)
{
    Controls controls;
    const QWidget* area = main.findChild<QWidget*>("ClientArea");
    if (area == nullptr) {
        return controls;
    }
    for (const QWidget* child : area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible() || child->objectName() == "Canvas") {
            continue;
        }
        const QRect global(child->mapToGlobal(QPoint(0, 0)), child->size());
        const bool top =
            child->objectName() == kSetpointBarName || child->objectName() == kSetpointCaptionName;
        (top ? controls.strip : controls.column) |= global;
    }
    return controls;
}

// Where a window of `size` (its frame included) goes first beside `main`:
// right of it, below it or left of it, where that fits the screen; else over
// the arena alone, right of the controls' column and below the setpoint
// bar, as large as the screen lets it be there.
QRect BesideMain(const QSize& size, const QWidget& main, const QRect& screen)
{
    const QRect frame = main.frameGeometry();
    const QRect candidates[] = {
        {QPoint(frame.right() + 1 + kGap, frame.top()), size},
        {QPoint(frame.left(), frame.bottom() + 1 + kGap), size},
        {QPoint(frame.left() - kGap - size.width(), frame.top()), size},
    };
    for (const QRect& candidate : candidates) {
        if (screen.contains(candidate)) {
            return candidate;
        }
    }
    const Controls controls = ControlsOf(main);
    const int left =
        std::max(screen.right() + 1 - size.width(),
                 controls.column.isNull() ? screen.left() : controls.column.right() + 1 + kGap);
    const int top = std::max(
        screen.top(), controls.strip.isNull() ? screen.top() : controls.strip.bottom() + 1 + kGap);
    return QRect(QPoint(left, top), size) & screen;
}

}  // namespace

ToolWindow::ToolWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    InstallToolWindowRole();
}

ToolWindow::~ToolWindow()
{
    if (placed_ && isVisible()) {
        KeepPlace();
    }
}

void ToolWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ToolWindow::showEvent(QShowEvent* event)
{
    if (!placed_) {
        placed_ = true;
        Place();
    }
    PlainTipDescriptions(*this);
    QWidget::showEvent(event);
}

void ToolWindow::hideEvent(QHideEvent* event)
{
    KeepPlace();
    QWidget::hideEvent(event);
}

QString ToolWindow::SettingsKey() const
{
    return "windows/" + objectName() + "/geometry";
}

void ToolWindow::KeepPlace() const
{
    if (!objectName().isEmpty()) {
        QSettings().setValue(SettingsKey(), geometry());
    }
}

void ToolWindow::Place()
{
    // Beside the main window, even for a tool window of a tool window's.
    const QWidget* main = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    while (main != nullptr && qobject_cast<const ToolWindow*>(main) != nullptr &&
           main->parentWidget() != nullptr) {
        main = main->parentWidget()->window();
    }
    const QScreen* shown = main != nullptr ? main->screen() : screen();
    const QRect screen = shown->availableGeometry();
    // The client area within the screen less the frame around it.
    const QRect room = screen.adjusted(kFrameWidth / 2, kFrameHeight - kFrameWidth / 2,
                                       -kFrameWidth / 2, -kFrameWidth / 2);
    const QRect kept = QSettings().value(SettingsKey()).toRect();
    if (!objectName().isEmpty() && kept.isValid()) {
        setGeometry(WithinScreen(kept, room));
        return;
    }
    resize(size().boundedTo(room.size()).expandedTo(minimumSize()).boundedTo(room.size()));
    if (main == nullptr) {
        return;
    }
    // A window's position is its frame's; over the arena it may need to be smaller.
    const QRect place = BesideMain(size() + QSize(kFrameWidth, kFrameHeight), *main, screen);
    resize((place.size() - QSize(kFrameWidth, kFrameHeight)).expandedTo(minimumSizeHint()));
    move(place.topLeft());
}

}  // namespace pidmodel
