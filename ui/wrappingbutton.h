// A push button whose caption wraps onto as many lines as its width needs.
#pragma once

#include <QPushButton>

namespace pidmodel {

class WrappingButton : public QPushButton {
    Q_OBJECT

public:
    explicit WrappingButton(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace pidmodel
