// Writing an exported file whole or not at all, and saying in plain words
// what stopped it.
#pragma once

#include <QFileDevice>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

namespace pidmodel {

/// Writes `path` through `write`, which returns false when it could not
/// write everything. The bytes go to a temporary file beside `path` that
/// replaces it only once every byte has been flushed to it; on any failure
/// the temporary file is removed and an existing `path` is left as it was.
/// A `path` that is a device or a pipe (/dev/stdout) is written in place, as
/// it cannot be replaced. Returns nothing on success, else why it failed (see
/// `DescribeWriteFailure`).
std::optional<QString> SaveWhole(const QString& path, const std::function<bool(QIODevice&)>& write);

/// Why `path` could not be written, in plain words that start in lower case:
/// "the disk is full", "no permission to write in “/srv”", ... Looks at the
/// folder and the disk as they are now; `error` and `systemText` are what the
/// failing step reported.
QString DescribeWriteFailure(const QString& path, QFileDevice::FileError error,
                             const QString& systemText);

/// Why a write to a stream (standard output) failed, in the same plain words,
/// from the system's error number: "the disk is full", ...
QString DescribeStreamFailure(int errorNumber);

}  // namespace pidmodel
