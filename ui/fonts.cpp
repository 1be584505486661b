/*
 * Builds a font from several families tried in order, so a missing one falls through to the next.
 */
#include "ui/fonts.h"

namespace pidmodel {

QFont SansFont(const QString& family, int points, bool bold)
{
    QFont font;
    font.setFamilies(
        QStringList{family, QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setPointSize(points);
    font.setBold(bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

}  // namespace pidmodel
