#include "codecs/urlhex.h"

#include "text/codepage.h"
#include "text/stringkit.h"

namespace vorlix {

namespace {

// The value of a hex digit of either case, or -1.
int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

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

constexpr char upperDigits[] = "0123456789ABCDEF";

} // namespace

QString urlHexDecode(QString text)
{
    text = strReplace(text, QStringLiteral("\r\n"), QString());
    // Decoded in place: an escape writes one character for the three it reads.
    char16_t *const p = reinterpret_cast<char16_t *>(text.data());
    const qsizetype n = text.size();
    qsizetype w = 0;
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = p[i];
        if ((c == u'=' || c == u'%') && i + 2 < n) {
            const int high = hexValue(p[i + 1]);
            const int low = hexValue(p[i + 2]);
            if (high >= 0 && low >= 0) {
                p[w++] = charFromAnsi(uchar(high * 16 + low)).unicode();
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

QString urlHexEncode(QString text)
{
    const bool percent = text.startsWith(u'%');
    const char16_t mark = percent ? u'%' : u'=';
    const QStringView plain = QStringView(text).sliced(percent ? 1 : 0);
    const char16_t *src = plain.utf16();
    const qsizetype n = plain.size();

    QString out(3 * n, Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *dst = begin;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = src[i];
        if (isEscaped(c)) {
            *dst++ = mark;
            *dst++ = char16_t(upperDigits[c >> 4]);
            *dst++ = char16_t(upperDigits[c & 15]);
        } else {
            *dst++ = c;
        }
    }
    out.truncate(dst - begin);
    out.squeeze();
    return out;
}

} // namespace vorlix
