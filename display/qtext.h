// The core's texts (UTF-8 string views in its tables) as the windows and
// the report show them.
#pragma once

#include <QString>

#include <string_view>

namespace pidmodel {

/// `text`, UTF-8, as a QString.
inline QString ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace pidmodel
