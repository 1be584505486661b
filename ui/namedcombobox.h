// A combo box a screen reader reads by its name, then its choice. Qt's own
// interface for a combo box on Linux gives its current text as its name,
// so that "Kp" or "none" is read with nothing to say what it chooses.
#pragma once

#include <QComboBox>

namespace pidmodel {

class NamedComboBox : public QComboBox {
    Q_OBJECT

public:
    /// Its accessible name (`setAccessibleName`), else its buddy label's
    /// text, is what a screen reader reads as its name; its choice, as its value.
    explicit NamedComboBox(QWidget* parent = nullptr);
};

}  // namespace pidmodel
