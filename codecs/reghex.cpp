#include "codecs/reghex.h"

#include "codecs/codecstream.h"
#include "codecs/codecutil.h"
#include "text/stringkit.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace vorlix {

namespace {

constexpr qsizetype bytesPerLine = 25;

// A piece of one or two characters read as hex: TABs are skipped, the first
// other non-hex character ends it.
uchar pieceValue(const char16_t *piece, qsizetype size)
{
    using codec::hexValue;
    if (size == 2 && hexValue(piece[0]) >= 0 && hexValue(piece[1]) >= 0) // the usual piece
        return uchar(hexValue(piece[0]) * 16 + hexValue(piece[1]));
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

// Commas, backslashes, line breaks and spaces are no part of the digit text.
bool isDigitText(char16_t c)
{
    return c != u',' && c != u'\\' && c != u'\r' && c != u'\n' && c != u' ';
}

// A decoded unit as the text shows it: NUL, CR, LF and TAB as escapes.
char16_t *putShownUnit(char16_t *dst, char16_t u)
{
    switch (u) {
    case u'\0':
        return std::copy_n(u"\\00", 3, dst);
    case u'\r':
        return std::copy_n(u"\\r", 2, dst);
    case u'\n':
        return std::copy_n(u"\\n", 2, dst);
    case u'\t':
        return std::copy_n(u"\\t", 2, dst);
    default:
        *dst++ = u;
        return dst;
    }
}

// Three characters a unit of four digit characters at most, and the held ones.
constexpr qsizetype unitsRoom(qsizetype n)
{
    return 3 * (n / 4 + 1);
}

constexpr std::u16string_view header = u"\"Value\"=hex(7):";

// Two digits and a separator a byte, five more a line, the header and its
// line break.
constexpr qsizetype encodedRoom(qsizetype units)
{
    const qsizetype bytes = 2 * units;
    return qsizetype(header.size() + lineBreak.size()) + 3 * bytes +
           (bytes / bytesPerLine + 1) * (qsizetype(lineBreak.size()) - 1);
}

} // namespace

// The digit text is read two characters a piece and two pieces a unit, low
// byte first. A unit is whole once its four characters are read; what is left
// at the end is as the buffer of the description gives it: two characters are
// a last byte with a zero high byte, three a unit of a piece and a digit, one
// is dropped.
char16_t *RegHexDecodeStream::Units::read(const char16_t *src, qsizetype n, char16_t *dst)
{
    for (qsizetype i = 0; i < n; ++i) {
        if (!isDigitText(src[i]))
            continue;
        chars[count++] = src[i];
        if (count == 4) {
            count = 0;
            dst = putShownUnit(dst, char16_t(pieceValue(chars, 2) | pieceValue(chars + 2, 2) << 8));
        }
    }
    return dst;
}

char16_t *RegHexDecodeStream::Units::flush(char16_t *dst)
{
    const int left = std::exchange(count, 0);
    if (left < 2)
        return dst;
    const uint high = left == 3 ? pieceValue(chars + 2, 1) : 0;
    return putShownUnit(dst, char16_t(pieceValue(chars, 2) | high << 8));
}

void RegHexDecodeStream::Units::feed(QStringView piece, QString &out)
{
    codec::appendWithin(out, unitsRoom(piece.size()),
                        [&](char16_t *dst) { return read(piece.utf16(), piece.size(), dst); });
}

void RegHexDecodeStream::Units::finish(QString &out)
{
    codec::appendHeld<unitsRoom(0)>(out, [&](char16_t *dst) { return flush(dst); });
}

// Follows the header search by one character: the first "hex(" (ASCII
// letters of either case, which is what the shared case mapping folds to
// them), then the first "):" after it; before any "hex(", the first "hex:".
RegHexDecodeStream::Event RegHexDecodeStream::scan(char16_t c)
{
    if (m_header == Header::Close) {
        const bool close = m_afterParen && c == u':';
        m_afterParen = c == u')';
        return close ? Event::Close : Event::None;
    }
    const char16_t lower = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    const bool afterHex = m_matched == 3;
    m_matched = lower == u'h' ? 1
                : (m_matched == 1 && lower == u'e') || (m_matched == 2 && lower == u'x')
                    ? m_matched + 1
                    : 0;
    if (afterHex && lower == u'(')
        return Event::Open;
    if (afterHex && lower == u':' && !m_colonSeen)
        return Event::Colon;
    return Event::None;
}

void RegHexDecodeStream::feed(QStringView piece, QString &out)
{
    qsizetype i = 0;
    const qsizetype n = piece.size();
    while (m_header != Header::Data && i < n) {
        // Up to the next turn of the header search, the characters go to
        // each place the data may start.
        const qsizetype start = i;
        Event event = Event::None;
        while (i < n && event == Event::None)
            event = scan(piece[i++].unicode());
        const QStringView read = piece.sliced(start, i - start);
        m_data.feed(read, m_fromStart);
        if (m_colonSeen)
            m_afterColon.feed(read, m_fromColon);
        switch (event) {
        case Event::None:
            break;
        case Event::Colon:
            m_colonSeen = true; // its data starts with the next character
            break;
        case Event::Open:
            // Only "):" can end the header now, or nothing: the data is
            // then the whole text.
            m_header = Header::Close;
            m_colonSeen = false;
            m_afterColon = {};
            m_fromColon = QString();
            break;
        case Event::Close:
            m_header = Header::Data;
            m_data = {};
            m_fromStart = QString();
            break;
        }
    }
    if (i < n)
        m_data.feed(piece.sliced(i), out);
}

void RegHexDecodeStream::finish(QString &out)
{
    if (m_colonSeen) {
        m_afterColon.finish(m_fromColon);
        out.append(m_fromColon);
    } else {
        if (m_header != Header::Data)
            m_data.finish(m_fromStart);
        out.append(m_fromStart);
        if (m_header == Header::Data)
            m_data.finish(out);
    }
    m_fromStart = m_fromColon = QString();
}

QString regHexDecode(QString text)
{
    RegHexDecodeStream stream;
    QString out;
    stream.feed(text, out);
    text = QString();
    stream.finish(out);
    out.squeeze(); // shrinks in place: a unit takes four digits and their commas
    return out;
}

// A byte with what goes before it: the header before b0, a line break after
// b0 and after every 25th byte from b1 on, else a comma.
inline char16_t *RegHexEncodeStream::putByte(uchar b, char16_t *dst)
{
    if (m_lineLeft > 0) {
        --m_lineLeft;
        *dst++ = u',';
    } else if (m_lineLeft == 0) {
        dst = std::copy_n(lineBreak.data(), lineBreak.size(), dst);
        m_lineLeft = bytesPerLine - 1;
    } else {
        dst = std::copy_n(header.data(), header.size(), dst);
        m_lineLeft = 0; // b0 stands alone on the header line
    }
    return putHex(dst, b);
}

inline char16_t *RegHexEncodeStream::putUnit(char16_t u, char16_t *dst)
{
    return putByte(uchar(u >> 8), putByte(uchar(u & 0xFF), dst));
}

// The escapes start with the only backslash they hold and differ in the next
// character, so one pass gives what replacing \00, \r, \n, \t in turn gives.
char16_t *RegHexEncodeStream::read(char16_t c, char16_t *dst)
{
    switch (m_held) {
    case Held::Nothing:
        break;
    case Held::Backslash: {
        m_held = Held::Nothing;
        if (c == u'0') {
            m_held = Held::BackslashZero;
            return dst;
        }
        const char16_t control = c == u'r' ? u'\r' : c == u'n' ? u'\n' : c == u't' ? u'\t' : 0;
        if (control != 0)
            return putUnit(control, dst);
        dst = putUnit(u'\\', dst); // copied, and `c` is read on its own
        break;
    }
    case Held::BackslashZero:
        m_held = Held::Nothing;
        if (c == u'0')
            return putUnit(u'\0', dst);
        dst = putUnit(u'0', putUnit(u'\\', dst));
        break;
    }
    if (c == u'\\')
        m_held = Held::Backslash;
    else
        dst = putUnit(c, dst);
    return dst;
}

char16_t *RegHexEncodeStream::flush(char16_t *dst)
{
    switch (std::exchange(m_held, Held::Nothing)) {
    case Held::Nothing:
        break;
    case Held::Backslash:
        dst = putUnit(u'\\', dst);
        break;
    case Held::BackslashZero:
        dst = putUnit(u'0', putUnit(u'\\', dst));
        break;
    }
    if (m_lineLeft < 0) // an empty text
        dst = std::copy_n(header.data(), header.size(), dst);
    return dst;
}

void RegHexEncodeStream::feed(QStringView piece, QString &out)
{
    const char16_t *src = piece.utf16();
    const qsizetype n = piece.size();
    // Two units held at most, and one character gives one unit.
    codec::appendWithin(out, encodedRoom(n + 2), [&](char16_t *dst) {
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = src[i];
            if (m_held == Held::Nothing && c != u'\\')
                dst = putUnit(c, dst);
            else
                dst = read(c, dst);
        }
        return dst;
    });
}

void RegHexEncodeStream::finish(QString &out)
{
    codec::appendHeld<encodedRoom(2)>(out, [&](char16_t *dst) { return flush(dst); });
}

QString regHexEncode(QString text)
{
    RegHexEncodeStream stream;
    QString out;
    stream.feed(text, out);
    text = QString();
    stream.finish(out);
    return out;
}

} // namespace vorlix
