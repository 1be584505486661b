// The core's texts (UTF-8 string views in its tables) as the windows and
// the report show them.
#pragma once

#include <QString>
#include <QTextDocument>

#include <string_view>

namespace pidmodel {

/// `text`, UTF-8, as a QString.
inline QString ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

/// `text` as a tooltip shows it: as written, never read as rich text.
inline QString PlainToolTip(const QString& text)
{
    return text.isEmpty() ? text : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

/// `text` as a button's caption shows it: an "&" as itself, not a shortcut.
inline QString PlainCaption(QString text)
{
    return text.replace('&', "&&");
}

}  // namespace pidmodel
