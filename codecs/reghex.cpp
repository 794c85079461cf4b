#include "codecs/reghex.h"

#include "text/stringkit.h"

#include <QByteArray>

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

void appendLineBreak(QString &out)
{
    out.append(u",\\\r\n  ");
}

} // namespace

QString regHexDecode(QString text)
{
    // The digit text: the data without ",", "\", CR, LF and space (TAB stays).
    const qsizetype start = dataStart(text);
    const qsizetype n = text.size();
    QString digits;
    digits.reserve(n - start);
    for (qsizetype i = start; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c != u',' && c != u'\\' && c != u'\r' && c != u'\n' && c != u' ')
            digits.append(QChar(c));
    }

    // h is L / 2 rounded half to even; the buffer has h + 1 bytes, which is
    // never fewer than the pieces read.
    const qsizetype len = digits.size();
    qsizetype h = len / 2;
    if (len % 2 == 1 && h % 2 == 1)
        ++h;
    QByteArray buffer(h + 1, '\0');
    auto *b = reinterpret_cast<uchar *>(buffer.data());
    const auto *d = reinterpret_cast<const char16_t *>(digits.constData());
    for (qsizetype j = 0; 2 * j < len; ++j)
        b[j] = pieceValue(d + 2 * j, qMin<qsizetype>(2, len - 2 * j));

    const qsizetype units = buffer.size() / 2;
    QString out;
    out.reserve(units);
    for (qsizetype k = 0; k < units; ++k) {
        const char16_t u = char16_t(b[2 * k] | (b[2 * k + 1] << 8));
        switch (u) {
        case u'\0':
            out.append(u"\\00");
            break;
        case u'\r':
            out.append(u"\\r");
            break;
        case u'\n':
            out.append(u"\\n");
            break;
        case u'\t':
            out.append(u"\\t");
            break;
        default:
            out.append(QChar(u));
        }
    }
    return out;
}

QString regHexEncode(QString text)
{
    // The escapes start with the only backslash they hold and differ in the
    // next character, so one pass gives what replacing \00, \r, \n, \t in turn
    // gives.
    const qsizetype n = text.size();
    QString units;
    units.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' && i + 1 < n) {
            const char16_t next = text.at(i + 1).unicode();
            if (next == u'0' && i + 2 < n && text.at(i + 2) == u'0') {
                units.append(QChar(u'\0'));
                i += 2;
                continue;
            }
            const char16_t control = next == u'r'   ? u'\r'
                                     : next == u'n' ? u'\n'
                                     : next == u't' ? u'\t'
                                                    : 0;
            if (control != 0) {
                units.append(QChar(control));
                ++i;
                continue;
            }
        }
        units.append(c);
    }

    QString out = QStringLiteral("\"Value\"=hex(7):");
    const qsizetype bytes = 2 * units.size();
    if (bytes == 0)
        return out;
    out.reserve(out.size() + 3 * bytes + 6 * (bytes / bytesPerLine + 1));
    const auto byteAt = [&units](qsizetype i) {
        const char16_t u = units.at(i / 2).unicode();
        return uchar(i % 2 == 0 ? u & 0xFF : u >> 8);
    };
    appendByteHex(out, byteAt(0));
    appendLineBreak(out);
    for (qsizetype i = 1; i < bytes; ++i) {
        appendByteHex(out, byteAt(i));
        if (i + 1 < bytes) {
            if (i % bytesPerLine == 0)
                appendLineBreak(out);
            else
                out.append(u',');
        }
    }
    return out;
}

} // namespace vorlix
