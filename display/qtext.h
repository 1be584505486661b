// The core's texts (UTF-8 string views in its tables) as the windows and
// the report show them.
#pragma once

#include <QString>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

namespace pidmodel {

/// `text`, UTF-8, as a QString.
inline QString ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

/// `part` of `whole` as a percentage, in enough decimals (one at least)
/// that a share above none never reads as 0: 46 of 132 651 is "0.03".
inline QString SharePercent(std::size_t part, std::size_t whole)
{
    const double share = 100.0 * double(part) / double(std::max<std::size_t>(1, whole));
    const int decimals =
        share > 0.0 && share < 1.0 ? int(std::ceil(-std::log10(share))) + (share < 0.1) : 1;
    return QString::number(share, 'f', std::clamp(decimals, 1, 9));
}

/// `text` as a tooltip shows it: as written, never read as rich text.
inline QString PlainToolTip(const QString& text)
{
    return text.isEmpty() ? text : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

/// `text` as a screen reader should read it: rich text as its plain text,
/// other text as it is.
inline QString PlainText(const QString& text)
{
    if (!Qt::mightBeRichText(text)) {
        return text;
    }
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

/// `text` as a button's caption shows it: an "&" as itself, not a shortcut.
inline QString PlainCaption(QString text)
{
    return text.replace('&', "&&");
}

}  // namespace pidmodel
