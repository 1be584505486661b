/*
 * Splits typed text into parts and returns three gains only when all of them pass, so a caller
 * gets a full set or none.
 */
#include "ui/gainstext.h"

#include <QRegularExpression>
#include <QStringList>

#include "ui/gainscrollbar.h"

namespace pidmodel {

GainsRead ReadGainsText(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    // A run of separators splits once, so "30,, 2; 6" still gives three parts.
    const QStringList parts = text.trimmed().split(separators, Qt::SkipEmptyParts);
    const QString refused =
        QString(
            "\u201C%1\u201D are not gains: give Kp, Ki and Kd as three whole numbers from 0 "
            "to %2, such as \u201C30, 2, 6\u201D; nothing changed")
            .arg(text)
            .arg(GainScrollBar::kTopValue);
    if (parts.size() != 3) {
        return {std::nullopt, refused};
    }
    std::array<int, 3> gains{};
    for (std::size_t i = 0; i < gains.size(); ++i) {
        bool ok = false;
        // With base 10 fixed, "010" is ten, while "0x1E", "2.5" and numbers too big for an int
        // clear ok.
        const int gain = parts[qsizetype(i)].toInt(&ok, 10);
        if (!ok || gain < 0 || gain > GainScrollBar::kTopValue) {
            return {std::nullopt, refused};
        }
        gains[i] = gain;
    }
    return {gains, {}};
}

}  // namespace pidmodel
