/*
 * Closes the window on an Escape without modifiers and leaves every other key to QWidget.
 */
#include "ui/toolwindow.h"

#include <QKeyEvent>

namespace pidmodel {

ToolWindow::ToolWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

void ToolWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace pidmodel
