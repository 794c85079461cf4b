#include "codecs/reghex.h"

#include "text/stringkit.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace vorlix {

namespace {

constexpr qsizetype bytesPerLine = 25;

// First position of the ASCII `needle` (lower case) in `text` from `from`,
// letters matching in either case. The system's case mapping maps no other
// character to the letters of "hex", so ASCII folding is that mapping here.
qsizetype indexOfNoCase(const QString &text, QStringView needle, qsizetype from)
{
    const qsizetype n = text.size();
    const qsizetype k = needle.size();
    for (qsizetype i = from; i + k <= n; ++i) {
        qsizetype j = 0;
        for (; j < k; ++j) {
            char16_t c = text.at(i + j).unicode();
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + 32);
            if (c != needle.at(j).unicode())
                break;
        }
        if (j == k)
            return i;
    }
    return -1;
}

int hexValue(char16_t u)
{
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// A piece of one or two characters read as hex: TABs are skipped, the first
// other non-hex character ends it.
uchar pieceValue(const char16_t *piece, qsizetype size)
{
    uint v = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (piece[i] == u'\t')
            continue;
        const int d = hexValue(piece[i]);
        if (d < 0)
            break;
        v = v * 16 + uint(d);
    }
    return uchar(v);
}

// Where the byte list starts: after "hex(...):", else after "hex:", else at 0.
qsizetype dataStart(const QString &text)
{
    const qsizetype open = indexOfNoCase(text, u"hex(", 0);
    if (open >= 0) {
        const qsizetype close = text.indexOf(u"):", open + 1);
        return close >= 0 ? close + 2 : 0;
    }
    const qsizetype colon = indexOfNoCase(text, u"hex:", 0);
    return colon >= 0 ? colon + 4 : 0;
}

constexpr std::u16string_view lineBreak = u",\\\r\n  ";

// The two upper-case digits of each byte, as byte2hex writes them.
const std::array<std::array<char16_t, 2>, 256> hexPairs = [] {
    constexpr char16_t digits[] = u"0123456789ABCDEF";
    std::array<std::array<char16_t, 2>, 256> pairs{};
    for (int b = 0; b < 256; ++b)
        pairs[size_t(b)] = {digits[b >> 4], digits[b & 15]};
    return pairs;
}();

char16_t *putHex(char16_t *dst, uchar b)
{
    std::memcpy(dst, hexPairs[b].data(), sizeof(hexPairs[b]));
    return dst + 2;
}

} // namespace

QString regHexDecode(QString text)
{
    // The digit text, in place: the data without ",", "\", CR, LF and space
    // (TAB stays).
    const qsizetype start = dataStart(text);
    char16_t *const d = reinterpret_cast<char16_t *>(text.data());
    const qsizetype n = text.size();
    qsizetype len = 0;
    for (qsizetype i = start; i < n; ++i) {
        const char16_t c = d[i];
        if (c != u',' && c != u'\\' && c != u'\r' && c != u'\n' && c != u' ')
            d[len++] = c;
    }

    // h is L / 2 rounded half to even; the buffer has h + 1 bytes, which is
    // never fewer than the pieces read.
    qsizetype h = len / 2;
    if (len % 2 == 1 && h % 2 == 1)
        ++h;
    QByteArray buffer(h + 1, '\0');
    auto *b = reinterpret_cast<uchar *>(buffer.data());
    for (qsizetype j = 0; 2 * j < len; ++j)
        b[j] = pieceValue(d + 2 * j, qMin<qsizetype>(2, len - 2 * j));

    const qsizetype units = buffer.size() / 2;
    const auto unitAt = [b](qsizetype k) { return char16_t(b[2 * k] | (b[2 * k + 1] << 8)); };
    qsizetype size = units;
    for (qsizetype k = 0; k < units; ++k) {
        const char16_t u = unitAt(k);
        if (u == u'\0')
            size += 2;
        else if (u == u'\r' || u == u'\n' || u == u'\t')
            size += 1;
    }
    QString out(size, Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype k = 0; k < units; ++k) {
        const char16_t u = unitAt(k);
        switch (u) {
        case u'\0':
            dst = std::copy_n(u"\\00", 3, dst);
            break;
        case u'\r':
            dst = std::copy_n(u"\\r", 2, dst);
            break;
        case u'\n':
            dst = std::copy_n(u"\\n", 2, dst);
            break;
        case u'\t':
            dst = std::copy_n(u"\\t", 2, dst);
            break;
        default:
            *dst++ = u;
        }
    }
    return out;
}

QString regHexEncode(QString text)
{
    // The escapes start with the only backslash they hold and differ in the
    // next character, so one pass gives what replacing \00, \r, \n, \t in turn
    // gives. Done in place: an escape is never shorter than its character.
    char16_t *const units = reinterpret_cast<char16_t *>(text.data());
    const qsizetype n = text.size();
    qsizetype w = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = units[i];
        if (c == u'\\' && i + 1 < n) {
            const char16_t next = units[i + 1];
            if (next == u'0' && i + 2 < n && units[i + 2] == u'0') {
                units[w++] = u'\0';
                i += 2;
                continue;
            }
            const char16_t control = next == u'r'   ? u'\r'
                                     : next == u'n' ? u'\n'
                                     : next == u't' ? u'\t'
                                                    : 0;
            if (control != 0) {
                units[w++] = control;
                ++i;
                continue;
            }
        }
        units[w++] = c;
    }

    QString header = QStringLiteral("\"Value\"=hex(7):");
    const qsizetype bytes = 2 * w;
    if (bytes == 0)
        return header;
    // Two digits a byte, a separator between bytes, and a line break (five
    // characters more than ",") after b0 and after every 25th byte from b1 on
    // that another byte follows.
    const qsizetype breaks = 1 + (bytes - 2) / bytesPerLine;
    QString out(header.size() + 3 * bytes - 1 + (lineBreak.size() - 1) * breaks, Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    dst = std::copy_n(header.utf16(), header.size(), dst);
    const auto byteAt = [units](qsizetype i) {
        const char16_t u = units[i / 2];
        return uchar(i % 2 == 0 ? u & 0xFF : u >> 8);
    };
    dst = putHex(dst, byteAt(0));
    dst = std::copy_n(lineBreak.data(), lineBreak.size(), dst);
    for (qsizetype i = 1; i < bytes;) {
        const qsizetype lineEnd = qMin(i + bytesPerLine, bytes);
        for (; i < lineEnd; ++i) {
            dst = putHex(dst, byteAt(i));
            *dst++ = u',';
        }
        --dst; // the line's last comma is part of its line break, if any
        if (i < bytes)
            dst = std::copy_n(lineBreak.data(), lineBreak.size(), dst);
    }
    return out;
}

} // namespace vorlix
