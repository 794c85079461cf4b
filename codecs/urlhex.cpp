#include "codecs/urlhex.h"

#include "codecs/codecstream.h"
#include "codecs/codecutil.h"
#include "text/piecestate.h"

#include <algorithm>

namespace vorlix {

namespace {

// The characters the encoder writes as escapes. Each one's code page byte is its
// own UTF-16 value, and no escape it writes holds another of them, so one pass
// gives what replacing them one after the other ("=" first) would.
bool isEscaped(char16_t c)
{
    switch (c) {
    case u'=':
    case u'%':
    case u':':
    case u'/':
    case u'\\':
    case u'\r':
    case u'\n':
    case u'.':
    case u' ':
    case u'?':
    case u'\u00C4':
    case u'\u00E4':
    case u'\u00DC':
    case u'\u00FC':
    case u'\u00D6':
    case u'\u00F6':
    case u'\u00DF':
        return true;
    default:
        return false;
    }
}

bool isMark(char16_t c)
{
    return c == u'=' || c == u'%';
}

// The byte of an escape's two digits, or -1.
qsizetype escapeValue(char16_t high, char16_t low)
{
    const int h = codec::hexValue(high);
    const int l = codec::hexValue(low);
    return h >= 0 && l >= 0 ? h * 16 + l : -1;
}

// Three characters held at most: a mark, its first digit and a CR.
constexpr qsizetype heldRoom = 3;

} // namespace

char16_t *UrlHexDecodeStream::unescape(char16_t c, char16_t *dst)
{
    if (m_mark != 0) {
        if (m_digit == 0 && codec::hexValue(c) >= 0) {
            m_digit = c;
            return dst;
        }
        if (const qsizetype value = m_digit != 0 ? escapeValue(m_digit, c) : -1; value >= 0) {
            *dst++ = codec::ansiChars()[size_t(value)];
            m_mark = m_digit = 0;
            return dst;
        }
        // No escape: the mark and its digit are text, and `c` is read afresh.
        *dst++ = m_mark;
        if (m_digit != 0)
            *dst++ = m_digit;
        m_mark = m_digit = 0;
    }
    if (isMark(c))
        m_mark = c;
    else
        *dst++ = c;
    return dst;
}

char16_t *UrlHexDecodeStream::run(const char16_t *src, qsizetype n, char16_t *dst)
{
    qsizetype i = 0;
    while (i < n) {
        // Plain text and escapes whose digits follow at once, the usual
        // case, while nothing is held.
        if (!m_cr && m_mark == 0) {
            for (; i < n && src[i] != u'\r'; ++i) {
                if (!isMark(src[i])) {
                    *dst++ = src[i];
                    continue;
                }
                const qsizetype value = i + 2 < n ? escapeValue(src[i + 1], src[i + 2]) : -1;
                if (value < 0)
                    break;
                *dst++ = codec::ansiChars()[size_t(value)];
                i += 2;
            }
            if (i == n)
                break;
        }
        const char16_t c = src[i++];
        if (m_cr) {
            // CR LF pairs go before escapes are read, left to right.
            m_cr = false;
            if (c == u'\n')
                continue;
            dst = unescape(u'\r', dst);
        }
        if (c == u'\r')
            m_cr = true;
        else
            dst = unescape(c, dst);
    }
    return dst;
}

char16_t *UrlHexDecodeStream::flush(char16_t *dst)
{
    if (m_cr) {
        m_cr = false;
        dst = unescape(u'\r', dst);
    }
    if (m_mark != 0)
        *dst++ = m_mark;
    if (m_digit != 0)
        *dst++ = m_digit;
    m_mark = m_digit = 0;
    return dst;
}

void UrlHexDecodeStream::feed(QStringView piece, QString &out)
{
    codec::appendWithin(out, piece.size() + heldRoom,
                        [&](char16_t *dst) { return run(piece.utf16(), piece.size(), dst); });
}

void UrlHexDecodeStream::finish(QString &out)
{
    codec::appendHeld<heldRoom>(out, [&](char16_t *dst) { return flush(dst); });
}

QString urlHexDecode(QString text)
{
    // In place: the result is never longer than what it has read.
    UrlHexDecodeStream stream;
    char16_t *const p = reinterpret_cast<char16_t *>(text.data());
    text.truncate(stream.flush(stream.run(p, text.size(), p)) - p);
    text.squeeze();
    return text;
}

void UrlHexEncodeStream::feed(QStringView piece, QString &out)
{
    if (piece.isEmpty())
        return;
    if (m_mark == 0) {
        const bool percent = piece.front() == u'%';
        m_mark = percent ? u'%' : u'=';
        piece = piece.sliced(percent ? 1 : 0);
    }
    const char16_t *src = piece.utf16();
    const qsizetype n = piece.size();
    const auto &hex = codec::upperHexPairs();
    const qsizetype escapes = std::count_if(src, src + n, isEscaped);
    const char16_t mark = m_mark;
    codec::appendWithin(out, n + 2 * escapes, [&](char16_t *dst) {
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = src[i];
            if (isEscaped(c)) {
                *dst++ = mark;
                dst = codec::putHex(dst, hex, uchar(c));
            } else {
                *dst++ = c;
            }
        }
        return dst;
    });
}

void UrlHexEncodeStream::finish(QString &out)
{
    (void)out; // every character is written when it arrives
}

QString urlHexEncode(const QString &text)
{
    return wholeResult(UrlHexEncodeStream(), text);
}

} // namespace vorlix
