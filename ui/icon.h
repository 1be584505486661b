// The program's icon: a grey open-end wrench.
#pragma once

#include <QIcon>

namespace pidmodel {

/// The wrench at 32 × 32 and 16 × 16 pixels, in 16 colours.
QIcon WrenchIcon();

}  // namespace pidmodel
