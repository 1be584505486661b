#include "scenario/boundedread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pidmodel {
namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int get() const { return fd_; }

private:
    int fd_ = -1;
};

QString Mebibytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1 << 20), 'f', 1);
}

// Why the open file `status` describes is not one `how` reads, if it is not.
std::optional<QString> NotOfItsKind(const struct stat& status, const BoundedRead& how)
{
    if (S_ISDIR(status.st_mode)) {
        return QString("is a folder, not %1").arg(how.noun);
    }
    if (S_ISFIFO(status.st_mode) && how.kinds == FileKinds::RegularOnly) {
        return QString("is a pipe, not %1 on disk").arg(how.noun);
    }
    if (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode)) {
        return QString("is a device, not %1").arg(how.noun);
    }
    if (S_ISREG(status.st_mode) && status.st_size > how.mostBytes) {
        return QString("is %1 MiB, more than the %2 MiB %3 may hold")
            .arg(Mebibytes(status.st_size), QString::number(how.mostBytes >> 20), how.noun);
    }
    return std::nullopt;
}

// Waits until the pipe `fd` has data or its writer is gone. A pipe that no
// program has opened for writing yet is waited on: a read would end it.
void AwaitPipe(int fd)
{
    pollfd wait{fd, POLLIN, 0};
    while (::poll(&wait, 1, -1) < 0 && errno == EINTR) {
    }
}

// Reads `fd` to its end, at most `most` + 1 bytes; a pipe is waited on, a
// regular file that has nothing to give at once is not.
std::optional<QString> ReadToEnd(int fd, bool pipe, qint64 most, QByteArray& bytes)
{
    bytes.clear();
    char block[1 << 16];
    while (bytes.size() <= most) {
        if (pipe) {
            AwaitPipe(fd);
        }
        const auto wanted = std::min<qint64>(sizeof block, most + 1 - bytes.size());
        const ssize_t got = ::read(fd, block, std::size_t(wanted));
        if (got > 0) {
            bytes.append(block, got);
            continue;
        }
        if (got == 0) {
            return std::nullopt;
        }
        if (errno == EINTR || (pipe && (errno == EAGAIN || errno == EWOULDBLOCK))) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return QString("waits for data instead of giving it: not a file that can be read");
        }
        return QString("cannot be read (%1)").arg(std::strerror(errno));
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> ReadBounded(const QString& path, const BoundedRead& how, QByteArray& bytes)
{
    const QByteArray native = QFile::encodeName(path);
    const Descriptor file(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        if (errno == EISDIR) {
            return QString("%1: is a folder, not %2").arg(path, how.noun);
        }
        return QString("%1: cannot be read (%2)").arg(path, std::strerror(errno));
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        return QString("%1: cannot be examined (%2)").arg(path, std::strerror(errno));
    }
    if (const auto reason = NotOfItsKind(status, how)) {
        return QString("%1: %2").arg(path, *reason);
    }
    if (const auto reason = ReadToEnd(file.get(), S_ISFIFO(status.st_mode), how.mostBytes, bytes)) {
        return QString("%1: %2").arg(path, *reason);
    }
    // A pipe tells its size only by its end: one byte more than allowed says enough.
    if (bytes.size() > how.mostBytes) {
        bytes.clear();
        return QString("%1: holds more than the %2 MiB %3 may hold")
            .arg(path, QString::number(how.mostBytes >> 20), how.noun);
    }
    return std::nullopt;
}

bool PlainFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains('/') && !name.contains('\\') && name != "." &&
           name != "..";
}

std::optional<QString> FileInFolder(const QString& folder, const QString& name)
{
    if (!PlainFileName(name) || folder.isEmpty()) {
        return std::nullopt;
    }
    if (folder.startsWith(":/")) {
        return QDir(folder).filePath(name);
    }
    const QString within = QFileInfo(folder).canonicalFilePath();
    const QString file = QFileInfo(QDir(folder).filePath(name)).canonicalFilePath();
    if (within.isEmpty() || file.isEmpty() || QFileInfo(file).absolutePath() != within) {
        return std::nullopt;
    }
    return file;
}

}  // namespace pidmodel
