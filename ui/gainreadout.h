// The number under a gain bar: the gain the model holds, as text. A screen
// reader reads its name and, through an interface of its own, the gain, a
// label having no value of its own to offer.
#pragma once

#include <QLabel>

namespace pidmodel {

class GainReadout : public QLabel {
    Q_OBJECT

public:
    explicit GainReadout(QWidget* parent = nullptr);
};

}  // namespace pidmodel
