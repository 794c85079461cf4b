#include "checksum/mdlib.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace vorlix {

namespace {

void writeDigest(const QCryptographicHash &hash, char *result)
{
    const QByteArray hex = hash.result().toHex();
    std::memcpy(result, hex.constData(), size_t(mdDigits));
}

} // namespace

void MDStringFix(const char *data, qsizetype length, char *result)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (length > 0)
        hash.addData(QByteArrayView(data, length));
    writeDigest(hash, result);
}

MDStatus MDFile(const QString &path, char *result, const MDProgress &progress, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return MDStatus::Unreadable;
    };
    // QFile words this case in its own way; say it as the system does.
    if (QFileInfo(path).isDir())
        return fail(qt_error_string(EISDIR));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(file.errorString());

    const qint64 total = file.size();
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray chunk(mdChunkSize, Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        const qint64 n = file.read(chunk.data(), mdChunkSize);
        if (n < 0)
            return fail(file.errorString());
        if (n == 0)
            break;
        hash.addData(QByteArrayView(chunk.constData(), n));
        done += n;
        if (progress && !progress(done, qMax(total, done)))
            return MDStatus::Cancelled;
    }
    writeDigest(hash, result);
    return MDStatus::Ok;
}

} // namespace vorlix
