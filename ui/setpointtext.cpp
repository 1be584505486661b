/*
 * Turns typed text into whole milliradians or a refusal that quotes Range(). ReadSetpointText()
 * takes off one unit at most, parses the rest in the C locale, scales it to rad, then rounds and
 * checks the range.
 */
#include "ui/setpointtext.h"

#include <QLocale>

#include <cmath>
#include <numbers>

#include "core/simulation.h"

namespace pidmodel {
namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

QString Range()
{
    const double highest = kHighestSetpointMilliradians / 1000.0;
    return QString("0 to %1 rad (0 to %2\u00B0)")
        .arg(highest, 0, 'g', 6)
        .arg(highest * kDegreesPerRadian, 0, 'f', 2);
}

}  // namespace

SetpointRead ReadSetpointText(const QString& text)
{
    QString number = text.trimmed();
    double perUnit = 1.0;  // rad per unit written
    for (const auto& [suffix, factor] :
         {std::pair{QStringLiteral("\u00B0"), 1.0 / kDegreesPerRadian},
          std::pair{QStringLiteral("degrees"), 1.0 / kDegreesPerRadian},
          std::pair{QStringLiteral("deg"), 1.0 / kDegreesPerRadian},
          std::pair{QStringLiteral("rad"), 1.0}}) {
        // "90 deg" leaves "90", which becomes 1.5708 rad and in the end 1571 mrad. Text without a
        // unit counts as rad.
        if (number.endsWith(suffix, Qt::CaseInsensitive)) {
            number.chop(suffix.size());
            number = number.trimmed();
            perUnit = factor;
            break;
        }
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok) * perUnit;
    if (!ok || !std::isfinite(value)) {
        return {std::nullopt, QString("\u201C%1\u201D is not a setpoint: give a number of rad, "
                                      "or of degrees with \u00B0, from %2")
                                  .arg(text, Range())};
    }
    // Rounding comes before the range check, so 10.0004 rad still passes as 10000 mrad, while
    // 10.0006 rad gives 10001 and is refused.
    const double milliradians = std::nearbyint(value * 1000.0);
    if (!(milliradians >= 0.0 && milliradians <= kHighestSetpointMilliradians)) {
        return {std::nullopt,
                QString("%1 is outside the setpoint bar's %2: nothing changed").arg(text, Range())};
    }
    return {static_cast<int>(milliradians), {}};
}

}  // namespace pidmodel
