#include "checksum/md5.h"

#include "text/codepage.h"

#include <QFile>

#include <array>

namespace vorlix {

namespace {

// A fresh result buffer: 32 spaces and a NUL, so a routine that writes
// nothing leaves a text of spaces.
using ResultBuffer = std::array<char, mdDigits + 1>;

ResultBuffer freshBuffer()
{
    ResultBuffer buffer;
    buffer.fill(' ');
    buffer[mdDigits] = '\0';
    return buffer;
}

QString digestText(const ResultBuffer &buffer)
{
    // The buffer holds exactly 32 bytes before its NUL, one character each.
    return fromAnsi(QByteArrayView(buffer.data(), mdDigits));
}

} // namespace

QString md5Bytes(const QByteArray &bytes, qsizetype first, qsizetype count)
{
    ResultBuffer buffer = freshBuffer();
    MDStringFix(bytes.constData() + first, count, buffer.data());
    return digestText(buffer);
}

QString textMd5(const QString &whole)
{
    const QByteArray bytes = toAnsi(whole);
    return md5Bytes(bytes, 0, bytes.size());
}

FileDigest md5File(const QByteArray &nativePath, const MDProgress &progress)
{
    ResultBuffer buffer = freshBuffer();
    FileDigest out;
    out.status = MDFile(nativePath, buffer.data(), progress, &out.error);
    if (out.status == MDStatus::Ok)
        out.digest = digestText(buffer);
    return out;
}

FileDigest md5File(const QString &path, const MDProgress &progress)
{
    return md5File(QFile::encodeName(path), progress);
}

} // namespace vorlix
