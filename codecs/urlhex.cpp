#include "codecs/urlhex.h"

#include "codecs/codecutil.h"

#include "text/codepage.h"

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

// Removes every CR LF pair from the `size` characters at `p`; returns the new size.
qsizetype withoutCrLf(char16_t *p, qsizetype size)
{
    qsizetype w = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (p[i] == u'\r' && i + 1 < size && p[i + 1] == u'\n')
            ++i;
        else
            p[w++] = p[i];
    }
    return w;
}

} // namespace

QString urlHexDecode(QString text)
{
    // Both steps in place: removing CR LF pairs (left to right, so CR CR LF LF
    // keeps one pair), then decoding, which writes one character for three.
    char16_t *const p = reinterpret_cast<char16_t *>(text.data());
    const qsizetype n = withoutCrLf(p, text.size());
    const auto &chars = codec::ansiChars();
    qsizetype w = 0;
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = p[i];
        if ((c == u'=' || c == u'%') && i + 2 < n) {
            const int high = codec::hexValue(p[i + 1]);
            const int low = codec::hexValue(p[i + 2]);
            if (high >= 0 && low >= 0) {
                p[w++] = chars[size_t(high) * 16 + size_t(low)];
                i += 3;
                continue;
            }
        }
        p[w++] = c;
        ++i;
    }
    text.truncate(w);
    text.squeeze();
    return text;
}

QString urlHexEncode(const QString &text)
{
    const bool percent = text.startsWith(u'%');
    const char16_t mark = percent ? u'%' : u'=';
    const QStringView plain = QStringView(text).sliced(percent ? 1 : 0);
    const char16_t *src = plain.utf16();
    const qsizetype n = plain.size();
    const auto &hex = codec::upperHexPairs();

    const qsizetype escapes = std::count_if(src, src + n, isEscaped);
    QString out(n + 2 * escapes, Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = src[i];
        if (isEscaped(c)) {
            *dst++ = mark;
            dst = codec::putHex(dst, hex, uchar(c));
        } else {
            *dst++ = c;
        }
    }
    return out;
}

} // namespace vorlix
