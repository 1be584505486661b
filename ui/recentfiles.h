// The scenario files opened or saved last, remembered from one run of the
// program to the next, as desktop programs do.
#pragma once

#include <QString>
#include <QStringList>

namespace pidmodel {

class RecentFiles {
public:
    /// The most files remembered.
    static constexpr int kMost = 8;

    /// The files, latest first, those that no longer exist left out.
    [[nodiscard]] static QStringList Paths();
    /// `path` becomes the latest; the oldest beyond `kMost` go.
    static void Add(const QString& path);
    /// The folder of the latest file, or empty.
    [[nodiscard]] static QString LatestFolder();
};

}  // namespace pidmodel
