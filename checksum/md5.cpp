#include "checksum/md5.h"

#include "text/codepage.h"
#include "text/piecestate.h"

#include <QFile>

#include <algorithm>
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
    return wholeResult(TextMd5Stream(), whole);
}

void TextMd5Stream::add(QStringView text)
{
    // A block small enough to stay in the cache between the code page and
    // the digest; it never ends inside a pair.
    constexpr qsizetype block = 16384;
    std::array<char, block> bytes;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = std::min(text.size(), at + block);
        if (end < text.size() && text.at(end - 1).isHighSurrogate())
            --end;
        m_digest.add(bytes.data(), toAnsiInto(text.sliced(at, end - at), bytes.data()));
        at = end;
    }
}

void TextMd5Stream::readyAlone(QStringView piece, ReadyPiece &ready) const
{
    ready.bytes.resize(piece.size());
    ready.bytes.truncate(toAnsiInto(piece, ready.bytes.data()));
}

bool TextMd5Stream::feedReady(QStringView, ReadyPiece &ready, QString &)
{
    if (m_high != 0)
        return false;
    m_digest.add(ready.bytes.constData(), ready.bytes.size());
    return true;
}

void TextMd5Stream::feed(QStringView piece, QString &)
{
    if (piece.isEmpty())
        return;
    if (m_high != 0) {
        // With a low surrogate first in this piece it is one character.
        const char16_t held[2] = {m_high, piece.front().unicode()};
        const qsizetype units = QChar::isLowSurrogate(held[1]) ? 2 : 1;
        add(QStringView(held, units));
        piece = piece.sliced(units - 1);
        m_high = 0;
    }
    if (!piece.isEmpty() && piece.back().isHighSurrogate()) {
        m_high = piece.back().unicode();
        piece.chop(1);
    }
    add(piece);
}

void TextMd5Stream::finish(QString &out)
{
    if (m_high != 0)
        add(QStringView(&m_high, 1));
    m_high = 0;
    ResultBuffer buffer = freshBuffer();
    m_digest.writeDigest(buffer.data());
    out.append(digestText(buffer));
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
