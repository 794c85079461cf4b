#include "text/utf8stream.h"

#include "text/asciiblock.h"
#include "text/simd.h"

#include <QtEndian>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace vorlix {

namespace {

// Bytes read, and UTF-16 units encoded, per piece: small enough to stay in
// the cache between the system call and the conversion.
constexpr qsizetype pieceBytes = qsizetype(1) << 18;
constexpr qsizetype pieceUnits = qsizetype(1) << 18;

// The byte length a lead byte announces and the range its second byte must
// fall in (the well-formed sequences of UTF-8, RFC 3629); 0 for a byte that
// cannot start a sequence.
struct Lead
{
    uchar length;
    uchar low;
    uchar high;
};

Lead leadOf(uchar c)
{
    if (c >= 0xC2 && c <= 0xDF)
        return {2, 0x80, 0xBF};
    if (c >= 0xE0 && c <= 0xEF)
        return {3, uchar(c == 0xE0 ? 0xA0 : 0x80), uchar(c == 0xED ? 0x9F : 0xBF)};
    if (c >= 0xF0 && c <= 0xF4)
        return {4, uchar(c == 0xF0 ? 0x90 : 0x80), uchar(c == 0xF4 ? 0x8F : 0xBF)};
    return {0, 0, 0};
}

bool isContinuation(uchar c)
{
    return (c & 0xC0) == 0x80;
}

// Decodes the sequences of s[0, n) to `dst`, which has room for n units,
// stopping before a sequence that the end cuts off or that is ill-formed
// (then `bad` is set). Returns the units written; `used` gets the bytes
// decoded.
qsizetype decodePiece(const uchar *s, qsizetype n, char16_t *dst, qsizetype &used, bool &bad)
{
    char16_t *d = dst;
    qsizetype i = 0;
    bad = false;
    while (i < n) {
#if VORLIX_SIMD
        // ASCII sixteen at a time. d - dst never passes i, so sixteen units
        // always fit, whatever part of them counts. A run of other
        // characters skips the lanes until the next ASCII byte.
        while (i + 16 <= n && s[i] < 0x80) {
            const simd::Lanes v = simd::loadBytes(reinterpret_cast<const char *>(s + i));
            const unsigned high = simd::highBits(v);
            simd::store(d, simd::widenLow(v));
            simd::store(d + 8, simd::widenHigh(v));
            const int ascii = high == 0 ? 16 : __builtin_ctz(high);
            d += ascii;
            i += ascii;
            if (high != 0)
                break;
        }
        if (i >= n)
            break;
#endif
        const uchar c = s[i];
        if (c < 0x80) {
            *d++ = c;
            ++i;
            continue;
        }
        const Lead lead = leadOf(c);
        if (lead.length == 0) {
            bad = true;
            break;
        }
        // A cut-off sequence is ill-formed at once when what is there already
        // is; else the rest may come with the next piece.
        const qsizetype have = std::min<qsizetype>(lead.length, n - i);
        if (have >= 2 && (s[i + 1] < lead.low || s[i + 1] > lead.high)) {
            bad = true;
            break;
        }
        if (have >= 3 && !isContinuation(s[i + 2])) {
            bad = true;
            break;
        }
        if (have < lead.length)
            break;
        const uchar second = s[i + 1];
        if (lead.length == 2) {
            *d++ = char16_t(((c & 0x1F) << 6) | (second & 0x3F));
        } else if (lead.length == 3) {
            const uchar third = s[i + 2];
            *d++ = char16_t(((c & 0x0F) << 12) | ((second & 0x3F) << 6) | (third & 0x3F));
        } else {
            const uchar third = s[i + 2];
            const uchar fourth = s[i + 3];
            if (!isContinuation(fourth)) {
                bad = true;
                break;
            }
            const char32_t cp = (char32_t(c & 0x07) << 18) | (char32_t(second & 0x3F) << 12) |
                                (char32_t(third & 0x3F) << 6) | char32_t(fourth & 0x3F);
            *d++ = QChar::highSurrogate(cp);
            *d++ = QChar::lowSurrogate(cp);
        }
        i += lead.length;
    }
    used = i;
    return d - dst;
}

// Encodes s[0, n) as UTF-8 to `dst`, which has room for 3n bytes; a lone
// surrogate becomes U+FFFD, counted in `lone` with the byte offset of the
// first in `firstLone` (when it is still -1). Returns the bytes written. A
// pair is encoded only when both its halves are in s[0, n).
qsizetype encodePiece(const char16_t *s, qsizetype n, uchar *dst, qint64 &lone, qint64 &firstLone)
{
    uchar *d = dst;
    qsizetype i = 0;
    while (i < n) {
        // ASCII sixteen units at a time; all sixteen are stored, the ones up
        // to the first other character count.
        while (i + ascii::block <= n) {
            const qsizetype plain = ascii::plainPrefix(s + i);
            ascii::packBlock(s + i, reinterpret_cast<char *>(d));
            d += plain;
            i += plain;
            if (plain < ascii::block)
                break;
        }
        if (i >= n)
            break;
        const char16_t u = s[i];
        if (u < 0x80) {
            *d++ = uchar(u);
            ++i;
        } else if (u < 0x800) {
            *d++ = uchar(0xC0 | (u >> 6));
            *d++ = uchar(0x80 | (u & 0x3F));
            ++i;
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            const char32_t cp = QChar::surrogateToUcs4(u, s[i + 1]);
            *d++ = uchar(0xF0 | (cp >> 18));
            *d++ = uchar(0x80 | ((cp >> 12) & 0x3F));
            *d++ = uchar(0x80 | ((cp >> 6) & 0x3F));
            *d++ = uchar(0x80 | (cp & 0x3F));
            i += 2;
        } else {
            char16_t c = u;
            if (QChar::isSurrogate(u)) {
                if (lone++ == 0)
                    firstLone = d - dst;
                c = char16_t(QChar::ReplacementCharacter);
            }
            *d++ = uchar(0xE0 | (c >> 12));
            *d++ = uchar(0x80 | ((c >> 6) & 0x3F));
            *d++ = uchar(0x80 | (c & 0x3F));
            ++i;
        }
    }
    return d - dst;
}

// What the file behind `fd` has left to read, when it is a regular file.
qint64 regularFileLeft(int fd)
{
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    const off_t at = lseek(fd, 0, SEEK_CUR);
    return at >= 0 && st.st_size > at ? qint64(st.st_size - at) : 0;
}

} // namespace

// ---- Reading ---------------------------------------------------------------

TextReader::TextReader(int fd)
    : m_fd(fd)
    , m_buffer(new uchar[size_t(pieceBytes)])
    , m_sizeHint(regularFileLeft(fd))
{}

TextReader::~TextReader() = default;

void TextReader::record(ReadFailure failure, qint64 at, int error)
{
    const std::lock_guard lock(m_failureLock);
    if (m_failure && m_failureAt <= at)
        return;
    m_failure = failure;
    m_failureAt = at;
    m_error = error;
}

bool TextReader::fail(ReadFailure failure, qint64 at, int error)
{
    record(failure, at, error);
    m_readFailed = true;
    m_ended = true;
    return false;
}

void TextReader::noteIllFormed(qint64 at)
{
    record(ReadFailure::NotUtf8, at, 0);
}

std::optional<ReadFailure> TextReader::failure() const
{
    const std::lock_guard lock(m_failureLock);
    return m_failure;
}

int TextReader::error() const
{
    const std::lock_guard lock(m_failureLock);
    return m_error;
}

qint64 TextReader::failureOffset() const
{
    const std::lock_guard lock(m_failureLock);
    return m_failureAt;
}

// Reads more bytes after the carried ones; false at the end of the input or
// a failed read (then m_ended is set).
bool TextReader::fill()
{
    for (;;) {
        const ssize_t r = ::read(m_fd, m_buffer.get() + m_carried, size_t(pieceBytes - m_carried));
        if (r > 0) {
            m_carried += r;
            return true;
        }
        if (r == 0) {
            m_ended = true;
            return false;
        }
        if (errno != EINTR)
            return fail(ReadFailure::Unreadable, m_consumed, errno);
    }
}

namespace {

// Where the last whole sequence of s[0, n) ends: before a lead byte whose
// sequence the end cuts off, else n. Ill-formed bytes are the decoder's to
// find.
qsizetype sequencesEnd(const uchar *s, qsizetype n)
{
    qsizetype k = n - 1;
    while (k >= 0 && k >= n - 3 && isContinuation(s[k]))
        --k;
    if (k < 0 || isContinuation(s[k]))
        return n;
    return k + leadOf(s[k]).length > n ? k : n;
}

} // namespace

bool TextReader::nextBytes(TextPiece &piece, BytePiece &bytes)
{
    uchar *const buffer = m_buffer.get();
    bytes.bytes.clear();
    while (!m_ended) {
        const bool more = fill();
        if (m_readFailed)
            return false;
        if (!m_started) {
            // The mark needs two bytes; a first byte that begins none is UTF-8
            // at once, so a slow pipe's first text is not held back.
            if (more && m_carried < 2 && (buffer[0] == 0xFF || buffer[0] == 0xFE))
                continue;
            m_started = true;
            if (m_carried >= 2 && ((buffer[0] == 0xFF && buffer[1] == 0xFE) ||
                                   (buffer[0] == 0xFE && buffer[1] == 0xFF))) {
                m_encoding = buffer[0] == 0xFF ? InputEncoding::Utf16LE : InputEncoding::Utf16BE;
                m_carried -= 2;
                m_consumed = 2;
                std::memmove(buffer, buffer + 2, size_t(m_carried));
            }
        }
        piece.offset = m_consumed;
        piece.encoding = m_encoding;
        qsizetype used = 0;
        if (m_encoding == InputEncoding::Utf8) {
            // A sequence the read cut off waits for the rest of it.
            used = more ? sequencesEnd(buffer, m_carried) : m_carried;
            bytes.bytes = QByteArray(reinterpret_cast<const char *>(buffer), used);
            bytes.offset = m_consumed;
            piece.text = QString();
            m_consumed += used;
        } else {
            qsizetype units = m_carried / 2;
            piece.text.resize(units);
            auto *d = reinterpret_cast<char16_t *>(piece.text.data());
            for (qsizetype k = 0; k < units; ++k) {
                d[k] = m_encoding == InputEncoding::Utf16LE
                           ? qFromLittleEndian<quint16>(buffer + 2 * k)
                           : qFromBigEndian<quint16>(buffer + 2 * k);
            }
            if (more && units > 0 && QChar::isHighSurrogate(d[units - 1]))
                --units; // its pair may be in the next read
            piece.text.truncate(units);
            used = 2 * units;
            m_consumed += used;
            if (!more && used < m_carried)
                fail(ReadFailure::CutUtf16, m_consumed);
        }
        m_carried -= used;
        std::memmove(buffer, buffer + used, size_t(m_carried));
        if (!piece.text.isEmpty() || !bytes.bytes.isEmpty())
            return true;
    }
    return false;
}

qint64 TextReader::decodeBytes(const BytePiece &bytes, TextPiece &piece)
{
    const qsizetype n = bytes.bytes.size();
    piece.offset = bytes.offset;
    piece.encoding = InputEncoding::Utf8;
    piece.text.resize(n);
    qsizetype used = 0;
    bool bad = false;
    const qsizetype units = decodePiece(reinterpret_cast<const uchar *>(bytes.bytes.constData()), n,
                                        reinterpret_cast<char16_t *>(piece.text.data()), used, bad);
    piece.text.truncate(units);
    return bad || used < n ? bytes.offset + used : -1;
}

bool TextReader::next(TextPiece &piece)
{
    BytePiece bytes;
    while (nextBytes(piece, bytes)) {
        if (bytes.bytes.isEmpty())
            return true; // UTF-16, decoded
        const qint64 bad = decodeBytes(bytes, piece);
        if (bad >= 0) {
            noteIllFormed(bad);
            m_ended = true;
        }
        if (!piece.text.isEmpty())
            return true;
    }
    return false;
}

qint64 encodedSize(QStringView text, InputEncoding encoding)
{
    if (encoding != InputEncoding::Utf8)
        return 2 * qint64(text.size());
    qint64 bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80)
            bytes += 1;
        else if (u < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            bytes += 4, ++i;
        else
            bytes += 3;
    }
    return bytes;
}

Utf8Read readUtf8(int fd)
{
    Utf8Read out;
    TextReader reader(fd);
    // A regular file says how much is coming: one allocation. A pipe grows
    // as it fills.
    if (reader.sizeHint() > 0)
        out.text.reserve(qsizetype(reader.sizeHint()));
    TextPiece piece;
    while (reader.next(piece))
        out.text.append(piece.text);
    if (reader.failure()) {
        out.failure = reader.failure();
        out.error = reader.error();
        out.failureOffset = reader.failureOffset();
        out.text = QString();
    }
    return out;
}

std::optional<QString> decodeUtf8(const char *bytes, qsizetype size)
{
    QString text(size, Qt::Uninitialized);
    qsizetype used = 0;
    bool bad = false;
    const qsizetype units = decodePiece(reinterpret_cast<const uchar *>(bytes), size,
                                        reinterpret_cast<char16_t *>(text.data()), used, bad);
    if (bad || used != size)
        return std::nullopt;
    text.truncate(units);
    return text;
}

qsizetype appendUtf8(const char *s, qsizetype n, QString &out)
{
    const qsizetype at = out.size();
    out.resize(at + n);
    qsizetype used = 0;
    bool bad = false;
    const qsizetype units = decodePiece(reinterpret_cast<const uchar *>(s), n,
                                        reinterpret_cast<char16_t *>(out.data()) + at, used, bad);
    out.truncate(at + units);
    return used;
}

bool isUtf8Start(const char *s, qsizetype n)
{
    if (n <= 0 || n >= 4)
        return false;
    const auto *u = reinterpret_cast<const uchar *>(s);
    const Lead lead = leadOf(u[0]);
    if (lead.length <= n)
        return false;
    if (n >= 2 && (u[1] < lead.low || u[1] > lead.high))
        return false;
    return n < 3 || isContinuation(u[2]);
}

// ---- Writing ---------------------------------------------------------------

bool writeBytes(int fd, const char *bytes, qsizetype size)
{
    while (size > 0) {
        const ssize_t w = ::write(fd, bytes, size_t(size));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        bytes += w;
        size -= w;
    }
    return true;
}

Utf8Bytes encodeUtf8(QStringView units)
{
    Utf8Bytes out;
    out.bytes.resize(3 * units.size());
    const qsizetype n =
        encodePiece(units.utf16(), units.size(), reinterpret_cast<uchar *>(out.bytes.data()),
                    out.lone, out.firstLone);
    out.bytes.truncate(n);
    return out;
}

qsizetype encodingStretchEnd(QStringView text, qsizetype from, qsizetype most)
{
    qsizetype end = std::min(text.size(), from + most);
    if (end < text.size() && end - from > 1 && QChar::isHighSurrogate(text[end - 1].unicode()))
        --end;
    return end;
}

TextWriter::TextWriter(int fd, bool lfOnly)
    : m_fd(fd)
    , m_lfOnly(lfOnly)
{}

QString TextWriter::hold(QString text)
{
    if (text.isEmpty())
        return text;
    // With an LF next, a held CR goes; any other held unit comes first (a
    // high surrogate pairs with a low one there).
    const bool dropHeld = m_holding && m_held == u'\r' && text.front() == u'\n';
    if (m_holding && !dropHeld)
        text.prepend(QChar(m_held));
    m_holding = false;
    const char16_t last = text.back().unicode();
    if (QChar::isHighSurrogate(last) || (m_lfOnly && last == u'\r')) {
        m_held = last;
        m_holding = true;
        text.chop(1);
    }
    if (m_lfOnly && text.contains(u"\r\n"))
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

bool TextWriter::putEncoded(const Utf8Bytes &encoded)
{
    if (!writeBytes(m_fd, encoded.bytes.constData(), encoded.bytes.size())) {
        m_error = errno;
        return false;
    }
    if (m_lone == 0 && encoded.lone > 0)
        m_firstLone = m_written + encoded.firstLone;
    m_lone += encoded.lone;
    m_written += encoded.bytes.size();
    return true;
}

bool TextWriter::write(QStringView text)
{
    const QString units = hold(text.toString());
    for (qsizetype at = 0; at < units.size();) {
        const qsizetype end = encodingStretchEnd(units, at, pieceUnits);
        if (!putEncoded(encodeUtf8(QStringView(units).sliced(at, end - at))))
            return false;
        at = end;
    }
    return true;
}

bool TextWriter::finish()
{
    if (!m_holding)
        return true;
    m_holding = false;
    return putEncoded(encodeUtf8(QStringView(&m_held, 1)));
}

bool writeUtf8(int fd, QStringView text)
{
    TextWriter writer(fd);
    if (!writer.write(text) || !writer.finish()) {
        errno = writer.error();
        return false;
    }
    return true;
}

} // namespace vorlix
