// Reading a scenario file: a regular file or a pipe, within its budget of
// bytes; devices and folders are refused with their reason.
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "scenario/scenario.h"

namespace pidmodel {

namespace {

// Why `file` (open) is not one to read a scenario from, if it is not.
std::optional<QString> NotReadable(const QFile& file)
{
    struct stat status {};
    if (::fstat(file.handle(), &status) != 0) {
        return QString("cannot be examined (%1)").arg(std::strerror(errno));
    }
    if (S_ISDIR(status.st_mode)) {
        return QString("is a folder, not a scenario file");
    }
    if (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode)) {
        return QString("is a device, not a scenario file");
    }
    if (S_ISREG(status.st_mode) && status.st_size > kMostScenarioBytes) {
        return QString("is %1 MiB, more than the %2 MiB a scenario file may hold")
            .arg(double(status.st_size) / (1 << 20), 0, 'f', 1)
            .arg(kMostScenarioBytes >> 20);
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> ReadScenarioBytes(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (QFileInfo(path).isDir()) {
        return QString("%1: is a folder, not a scenario file").arg(path);
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return QString("%1: cannot be read (%2)").arg(path, file.errorString());
    }
    if (const auto reason = NotReadable(file)) {
        return QString("%1: %2").arg(path, *reason);
    }
    // A pipe tells its size only by its end: one byte more than allowed says enough.
    bytes = file.read(kMostScenarioBytes + 1);
    if (bytes.size() > kMostScenarioBytes) {
        return QString("%1: holds more than the %2 MiB a scenario file may hold")
            .arg(path)
            .arg(kMostScenarioBytes >> 20);
    }
    return std::nullopt;
}

ScenarioRead ReadScenarioFile(const QString& path)
{
    QByteArray bytes;
    if (const auto error = ReadScenarioBytes(path, bytes)) {
        return {std::nullopt, *error};
    }
    return ReadScenario(bytes, path);
}

}  // namespace pidmodel
