// Asking for a file to open or a place to save, with a file dialog that
// never opens the files it lists.
#pragma once

#include <QFileIconProvider>
#include <QString>

class QWidget;

namespace pidmodel {

/// Icons and type names told from the file name alone. The stock provider
/// reads a file's first bytes to tell its type, and reading some files
/// (/proc/kmsg) waits for ever, holding the file dialog and the window.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    [[nodiscard]] QIcon icon(const QFileInfo& info) const override;
    [[nodiscard]] QString type(const QFileInfo& info) const override;
};

/// Whether a path is asked for to read a file, to write one, or is a folder to read.
enum class PathUse { Open, Save, Folder };

/// Asks for a path, starting at `suggested`; empty if cancelled.
QString AskPath(QWidget* parent, PathUse use, const QString& caption, const QString& suggested,
                const QString& filter);

}  // namespace pidmodel
