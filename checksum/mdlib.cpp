#include "checksum/mdlib.h"

#include <QCryptographicHash>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlix {

namespace {

void writeDigest(const QCryptographicHash &hash, char *result)
{
    const QByteArray hex = hash.result().toHex();
    std::memcpy(result, hex.constData(), size_t(mdDigits));
}

// Closes the descriptor on every way out.
class FileHandle
{
public:
    explicit FileHandle(int fd)
        : m_fd(fd)
    {}
    ~FileHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a special file");
}

bool sameVersion(const struct stat &before, const struct stat &after)
{
    return before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
           before.st_mtim.tv_nsec == after.st_mtim.tv_nsec;
}

qint64 readSome(int fd, char *into, qint64 size)
{
    for (;;) {
        const ssize_t n = ::read(fd, into, size_t(size));
        if (n >= 0 || errno != EINTR)
            return qint64(n);
    }
}

} // namespace

MDContext::MDContext()
    : m_hash(QCryptographicHash::Md5)
{}

void MDContext::add(const char *data, qsizetype length)
{
    if (length > 0)
        m_hash.addData(QByteArrayView(data, length));
}

void MDContext::writeDigest(char *result) const
{
    vorlix::writeDigest(m_hash, result);
}

void MDStringFix(const char *data, qsizetype length, char *result)
{
    MDContext context;
    context.add(data, length);
    context.writeDigest(result);
}

MDStatus MDFile(const QByteArray &nativePath, char *result, const MDProgress &progress,
                QString *error)
{
    const auto fail = [error](MDStatus status, const QString &reason) {
        if (error)
            *error = reason;
        return status;
    };
    const auto systemError = [&fail] { return fail(MDStatus::Unreadable, qt_error_string(errno)); };

    // Non-blocking, so a FIFO without a writer (or a device that waits) cannot
    // hang the caller in open; what it is comes from the open file itself.
    const FileHandle file(
        ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd() < 0)
        return systemError();
    struct stat before = {};
    if (::fstat(file.fd(), &before) != 0)
        return systemError();
    if (!S_ISREG(before.st_mode))
        return fail(MDStatus::NotRegular,
                    QStringLiteral("not a regular file (%1)").arg(kindOf(before.st_mode)));
    ::fcntl(file.fd(), F_SETFL, O_RDONLY); // plain blocking reads from here

    const qint64 total = qint64(before.st_size);
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray chunk(mdChunkSize, Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        const qint64 n = readSome(file.fd(), chunk.data(), mdChunkSize);
        if (n < 0)
            return systemError();
        if (n == 0)
            break;
        hash.addData(QByteArrayView(chunk.constData(), n));
        done += n;
        if (progress && !progress(done, qMax(total, done)))
            return MDStatus::Cancelled;
    }
    struct stat after = {};
    if (::fstat(file.fd(), &after) != 0)
        return systemError();
    if (!sameVersion(before, after))
        return fail(MDStatus::Changed, QStringLiteral("changed while being read"));
    writeDigest(hash, result);
    return MDStatus::Ok;
}

} // namespace vorlix
