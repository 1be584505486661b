// A label whose text changes often without moving anything around it.
#pragma once

#include <QLabel>
#include <QWidget>

namespace pidmodel {

/// The text of a `SteadyLabel`, as a screen reader meets it: a fixed name
/// (`setAccessibleName`, "Status line") whose new texts, many a second, are
/// no renaming to announce, and the text shown as its value, read when asked.
class SteadyText : public QLabel {
    Q_OBJECT

public:
    explicit SteadyText(QWidget* parent = nullptr);
};

/// A label whose text changes often (every frame, every change of a gain)
/// without laying out the window around it again: the text lies in a child
/// that fills this widget, which has no layout, so a new text asks nothing
/// of the window's layout (which would ask every label of the window for its
/// size, and so lay out each one's text). A one-line label keeps the font's
/// height; a wrapped one asks the window for a new layout only where its
/// text needs another height at its width.
class SteadyLabel : public QWidget {
public:
    /// Its text's fixed name, for a screen reader.
    void SetAccessibleName(const QString& name);
    enum class Lines { One, Wrapped };

    explicit SteadyLabel(QWidget* parent = nullptr, Lines lines = Lines::One);
    [[nodiscard]] QLabel* label() const { return label_; }
    /// Shows `text` in the label.
    void SetText(const QString& text);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* label_;
    Lines lines_;
    int neededHeight_ = -1;  // px, the wrapped text's at the width now
};

}  // namespace pidmodel
