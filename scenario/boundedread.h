// Reading a file that someone else wrote: within a budget of bytes, of a
// kind chosen beforehand, and without waiting on a file that never ends.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pidmodel {

/// The kinds of file a read accepts besides folders and devices, which it
/// always refuses.
enum class FileKinds {
    RegularOrPipe,  ///< a pipe is read to its end, waiting for its writer (/dev/stdin, <(...))
    RegularOnly,    ///< a file on disk that gives all its bytes at once
};

/// What a read is for, as its messages name it.
struct BoundedRead {
    qint64 mostBytes = 0;
    FileKinds kinds = FileKinds::RegularOnly;
    const char* noun = "file";  ///< "a scenario file", "an image", ...
};

/// The bytes of the file at `path`, read as `how` allows, or why not,
/// naming the path. The file is opened without blocking, so a pipe that no
/// program writes to is never waited on where `how` refuses pipes, and a
/// regular file that would wait for data (/proc/kmsg) is refused at once.
/// A larger file than `how.mostBytes` is refused before anything is read.
std::optional<QString> ReadBounded(const QString& path, const BoundedRead& how, QByteArray& bytes);

/// Whether `name` names a file plainly: not empty, no folder in it (neither
/// "/" nor "\\"), neither "." nor "..".
bool PlainFileName(const QString& name);

/// The canonical path of `name` in `folder`, after every link is resolved,
/// if it lies in that folder (not below it, not outside it); a name with a
/// folder in it, "." or ".." is refused. Folders built into the program
/// (":/...") are taken as they are.
std::optional<QString> FileInFolder(const QString& folder, const QString& name);

}  // namespace pidmodel
