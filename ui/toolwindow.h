// A tool window beside the main window: Escape closes it, as it closes a
// dialog, unless a child of it takes the key first (the trend's cursor). It
// opens within the screen, where the settings say it was last, or the first
// time beside the main window where it covers none of its controls; its
// place and size are kept in the settings each time it is hidden.
#pragma once

#include <QWidget>

namespace pidmodel {

class ToolWindow : public QWidget {
    Q_OBJECT

public:
    explicit ToolWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);
    /// Keeps its place and size.
    ~ToolWindow() override;

    /// The room a tool window's frame needs around its client area, at
    /// most: a title bar and borders (logical pixels).
    static constexpr int kFrameHeight = 40;
    static constexpr int kFrameWidth = 16;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Its size within the screen, and its place: as kept, else beside the main window.
    void Place();
    void KeepPlace() const;
    [[nodiscard]] QString SettingsKey() const;

    bool placed_ = false;
};

}  // namespace pidmodel
