// A tool window beside the main window: Escape closes it, as it closes a
// dialog, unless a child of it takes the key first (the trend's cursor).
#pragma once

#include <QWidget>

namespace pidmodel {

class ToolWindow : public QWidget {
    Q_OBJECT

public:
    explicit ToolWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace pidmodel
