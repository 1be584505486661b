// Fonts asked for by family, with stand-ins where the family is not installed.
#pragma once

#include <QFont>
#include <QStringList>

namespace pidmodel {

/// `family` at `points`, falling back to a sans serif of similar metrics
/// (Liberation Sans, Arial, then the system's sans serif).
QFont SansFont(const QString& family, int points, bool bold = false);

}  // namespace pidmodel
