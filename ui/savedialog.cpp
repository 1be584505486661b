/*
 * Runs a modal file dialog set up for opening, saving or choosing a folder, and returns the first
 * selected path. Its icon provider tells a folder from a file and takes a file's type from its
 * extension, so listing a file does not read its contents.
 */
#include "ui/savedialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>

namespace pidmodel {

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const
{
    return icon(info.isDir() ? Folder : File);
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const
{
    if (info.isDir()) {
        return QStringLiteral("Folder");
    }
    // MatchExtension is what keeps the file closed; the default mode may read its contents. A type
    // without a description falls back to its MIME name.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

QString AskPath(QWidget* parent, PathUse use, const QString& caption, const QString& suggested,
                const QString& filter)
{
    // The dialog does not own its icon provider, so this one is static and outlives every dialog
    // that uses it.
    static NameOnlyIconProvider iconProvider;
    QFileDialog dialog(parent, caption, suggested, filter);
    const bool save = use == PathUse::Save;
    dialog.setObjectName(save                     ? "SaveDialog"
                         : use == PathUse::Folder ? "FolderDialog"
                                                  : "OpenDialog");
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile accepts a name that does not exist yet, as saving needs; ExistingFile refuses it.
    dialog.setFileMode(save                     ? QFileDialog::AnyFile
                       : use == PathUse::Folder ? QFileDialog::Directory
                                                : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ShowDirsOnly, use == PathUse::Folder);
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
    // A dialog that chooses a file changes none: no renaming, deleting,
    // moving by drag or new folders.
    dialog.setOption(QFileDialog::ReadOnly);
    dialog.setIconProvider(&iconProvider);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

}  // namespace pidmodel
