#include "ui/statusline.h"

#include <QtMath>

#include <cmath>

#include "core/modelstate.h"

namespace pidmodel {
namespace {

// `value` to `decimals` places, never as "-0.000"; a runaway value in four
// significant digits, so that the line keeps its length.
QString Fixed(double value, int decimals)
{
    constexpr double kRunaway = 1e6;
    if (!(std::abs(value) < kRunaway)) {
        return QString::number(value, 'g', 4);
    }
    const double shownAsZero = 0.5 * std::pow(10.0, -decimals);
    return QString::number(std::abs(value) < shownAsZero ? 0.0 : value, 'f', decimals);
}

// An angle as a person reads it: rad to the mrad, degrees to a tenth.
QString AngleText(float radians)
{
    const double value = radians;
    return QString("%1 rad (%2\u00B0)").arg(Fixed(value, 3), Fixed(qRadiansToDegrees(value), 1));
}

}  // namespace

QString StatusText(const ModelState& state, bool paused)
{
    QString text =
        QString("Angle %1   Setpoint %2   Voltage %3 V")
            .arg(AngleText(state.Angle), AngleText(state.Setpoint), Fixed(state.AppliedVoltage, 2));
    if (paused) {
        text += "   Paused";
    }
    return text;
}

}  // namespace pidmodel
