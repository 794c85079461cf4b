#include "text/utf8stream.h"

#include "text/asciiblock.h"
#include "text/simd.h"

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace vorlix {

namespace {

// Bytes read, and UTF-16 units encoded, per piece: small enough to stay in
// the cache between the system call and the conversion.
constexpr qsizetype pieceBytes = qsizetype(1) << 20;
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
// stopping before a sequence that the end cuts off. Returns the units
// written and sets `used` to the bytes decoded; -1 at an ill-formed sequence.
qsizetype decodePiece(const uchar *s, qsizetype n, char16_t *dst, qsizetype &used)
{
    char16_t *d = dst;
    qsizetype i = 0;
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
        if (lead.length == 0)
            return -1;
        if (i + lead.length > n)
            break; // the rest comes with the next piece, or is cut off
        const uchar second = s[i + 1];
        if (second < lead.low || second > lead.high)
            return -1;
        if (lead.length == 2) {
            *d++ = char16_t(((c & 0x1F) << 6) | (second & 0x3F));
        } else if (lead.length == 3) {
            const uchar third = s[i + 2];
            if (!isContinuation(third))
                return -1;
            *d++ = char16_t(((c & 0x0F) << 12) | ((second & 0x3F) << 6) | (third & 0x3F));
        } else {
            const uchar third = s[i + 2];
            const uchar fourth = s[i + 3];
            if (!isContinuation(third) || !isContinuation(fourth))
                return -1;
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

// Makes room for `more` units after the first `size` of `text`, growing it
// by half again at least, so a long pipe costs few copies.
void makeRoom(QString &text, qsizetype size, qsizetype more)
{
    if (text.size() - size >= more)
        return;
    text.resize(std::max(size + more, text.size() + text.size() / 2));
}

// What the file behind `fd` has left to read, when it is a regular file.
qsizetype sizeHint(int fd)
{
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    const off_t at = lseek(fd, 0, SEEK_CUR);
    return at >= 0 && st.st_size > at ? qsizetype(st.st_size - at) : 0;
}

// Encodes s[0, n) as UTF-8 to `dst`, which has room for 3n bytes; a lone
// surrogate becomes U+FFFD. Returns the bytes written. A pair is encoded only
// when both its halves are in s[0, n).
qsizetype encodePiece(const char16_t *s, qsizetype n, uchar *dst)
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
            const char16_t c = QChar::isSurrogate(u) ? char16_t(QChar::ReplacementCharacter) : u;
            *d++ = uchar(0xE0 | (c >> 12));
            *d++ = uchar(0x80 | ((c >> 6) & 0x3F));
            *d++ = uchar(0x80 | (c & 0x3F));
            ++i;
        }
    }
    return d - dst;
}

} // namespace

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

Utf8Read readUtf8(int fd)
{
    Utf8Read out;
    // A regular file says how much is coming: one allocation, never touched
    // past what is read. A pipe grows as it fills.
    const qsizetype hint = sizeHint(fd);
    out.text.resize(hint > 0 ? hint : pieceBytes);
    // Not zeroed: every byte is read into before it is looked at.
    const std::unique_ptr<uchar[]> buffer(new uchar[size_t(pieceBytes)]);
    uchar *const piece = buffer.get();
    qsizetype carried = 0; // the start of a sequence the last piece cut off
    qsizetype size = 0;
    for (;;) {
        const ssize_t r = ::read(fd, piece + carried, size_t(pieceBytes - carried));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            out.error = errno;
            out.failure = ReadFailure::Unreadable;
            out.text.clear();
            return out;
        }
        if (r == 0)
            break;
        const qsizetype n = carried + r;
        makeRoom(out.text, size, n);
        qsizetype used = 0;
        const qsizetype units =
            decodePiece(piece, n, reinterpret_cast<char16_t *>(out.text.data()) + size, used);
        if (units < 0) {
            out.failure = ReadFailure::NotUtf8;
            out.text.clear();
            return out;
        }
        size += units;
        carried = n - used;
        std::memmove(piece, piece + used, size_t(carried));
    }
    if (carried > 0) {
        out.failure = ReadFailure::NotUtf8;
        out.text.clear();
        return out;
    }
    out.text.truncate(size);
    return out;
}

std::optional<QString> decodeUtf8(const char *bytes, qsizetype size)
{
    QString text(size, Qt::Uninitialized);
    qsizetype used = 0;
    const qsizetype units = decodePiece(reinterpret_cast<const uchar *>(bytes), size,
                                        reinterpret_cast<char16_t *>(text.data()), used);
    if (units < 0 || used != size)
        return std::nullopt;
    text.truncate(units);
    return text;
}

bool writeUtf8(int fd, QStringView text)
{
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    // Not zeroed, and no larger than the text needs.
    const qsizetype room = 3 * std::min(pieceUnits, n);
    const std::unique_ptr<uchar[]> buffer(new uchar[size_t(room)]);
    uchar *const piece = buffer.get();
    for (qsizetype i = 0; i < n;) {
        qsizetype count = std::min(pieceUnits, n - i);
        if (i + count < n && QChar::isHighSurrogate(s[i + count - 1]))
            --count; // keep a pair in one piece
        const qsizetype bytes = encodePiece(s + i, count, piece);
        if (!writeBytes(fd, reinterpret_cast<const char *>(piece), bytes))
            return false;
        i += count;
    }
    return true;
}

} // namespace vorlix
