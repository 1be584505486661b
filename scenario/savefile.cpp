/*
 * Replaces a file only after its new contents have been written and flushed, and turns a failure
 * into a sentence for the user. SaveWhole sends ordinary paths through a QSaveFile and writes
 * devices and pipes directly; either way a failing step's error code and text go to
 * DescribeWriteFailure. That function first examines the folder and disk as they stand, then falls
 * back on the reported error. DescribeStreamFailure does the same job from an errno value alone,
 * with no path to examine.
 */
#include "scenario/savefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>

namespace pidmodel {
namespace {

QString Quoted(const QString& path)
{
    return QString("\u201c%1\u201d").arg(QDir::toNativeSeparators(path));
}

// The cause that can be told from the folder alone, if any.
std::optional<QString> FolderProblem(const QString& path)
{
    // The absolute path gives a bare name such as "out.csv" a folder to test, the current one. The
    // tests run from broad to narrow, and the first that holds is the one reported.
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    if (!folder.exists()) {
        return QString("the folder %1 does not exist").arg(Quoted(folder.filePath()));
    }
    if (!folder.isDir()) {
        return QString("%1 is not a folder").arg(Quoted(folder.filePath()));
    }
    if (target.isDir()) {
        return QString("%1 is a folder").arg(Quoted(target.filePath()));
    }
    // Comes before the permission tests, since a folder on a read-only disk also counts as not
    // writable and would be blamed on permissions.
    if (QStorageInfo(folder.filePath()).isReadOnly()) {
        return QString("the disk that holds %1 is read-only").arg(Quoted(folder.filePath()));
    }
    if (!folder.isWritable()) {
        return QString("no permission to write in %1").arg(Quoted(folder.filePath()));
    }
    if (target.exists() && !target.isWritable()) {
        return QString("no permission to replace %1").arg(Quoted(target.filePath()));
    }
    return std::nullopt;
}

}  // namespace

QString DescribeWriteFailure(const QString& path, QFileDevice::FileError error,
                             const QString& systemText)
{
    // A cause found in the folder outranks the reported error, as it can name the exact folder or
    // file at fault.
    if (const auto problem = FolderProblem(path)) {
        return *problem;
    }
    const QStorageInfo disk(QFileInfo(path).absolutePath());
    if (error == QFileDevice::ResourceError || (disk.isValid() && disk.bytesAvailable() == 0)) {
        return QString("the disk is full");
    }
    if (error == QFileDevice::PermissionsError) {
        return QString("no permission to write %1").arg(Quoted(path));
    }
    // "Unknown error" is Qt's text when it has no cause to give, so it is treated like an empty
    // one.
    if (!systemText.isEmpty() && !systemText.contains("Unknown error", Qt::CaseInsensitive)) {
        return QString("the system reported \u201c%1\u201d").arg(systemText);
    }
    return QString("the system gave no reason");
}

QString DescribeStreamFailure(int errorNumber)
{
    switch (errorNumber) {
        case ENOSPC:
        // An exhausted quota reads as a full disk, even if the disk itself has room.
        case EDQUOT:
            return QString("the disk is full");
        case EACCES:
        case EPERM:
            return QString("no permission to write there");
        case EROFS:
            return QString("the disk is read-only");
        case EPIPE:
            return QString("the reading end was closed");
        case 0:
            return QString("the system gave no reason");
        default:
            return QString("the system reported \u201c%1\u201d").arg(std::strerror(errorNumber));
    }
}

std::optional<QString> SaveWhole(const QString& path, const std::function<bool(QIODevice&)>& write)
{
    const QFileInfo target(path);
    // A folder is left to QSaveFile, whose open refuses it; FolderProblem then supplies the
    // wording.
    if (target.exists() && !target.isFile() && !target.isDir()) {
        // A device or a pipe (/dev/stdout, /dev/full): written in place. The
        // whole-file swap would rename a new file over the device node itself.
        QFile device(path);
        if (!device.open(QIODevice::WriteOnly) || !write(device) || !device.flush()) {
            return DescribeWriteFailure(path, device.error(), device.errorString());
        }
        return std::nullopt;
    }
    QSaveFile file(path);
    // Error and text are copied before cancelWriting, so that the message describes the step that
    // failed and not the cancelling.
    const auto failed = [&]() -> std::optional<QString> {
        const QFileDevice::FileError error = file.error();
        const QString text = file.errorString();
        file.cancelWriting();
        return DescribeWriteFailure(path, error, text);
    };
    if (!file.open(QIODevice::WriteOnly)) {
        return failed();
    }
    // The file buffers what it is given: only the flush shows whether the
    // bytes reached the disk, and a commit after a failed flush would still
    // put the short file in place.
    if (!write(file) || !file.flush()) {
        return failed();
    }
    // A failed commit discards the temporary file itself, so no cancel is needed here.
    if (!file.commit()) {
        return DescribeWriteFailure(path, file.error(), file.errorString());
    }
    return std::nullopt;
}

}  // namespace pidmodel
