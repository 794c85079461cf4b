#include "text/codepage.h"

#include "text/asciiblock.h"
#include "text/simd.h"
#include "text/stringkit.h"

#include <algorithm>
#include <array>

namespace vorlix {

namespace {

// Unicode of the bytes 80..9F; the undefined ones map to themselves.
// clang-format off
constexpr std::array<char16_t, 32> highControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
// clang-format on

constexpr uchar substitute = '?';

struct Tables
{
    std::array<char16_t, 256> toUnicode{};
    std::array<uchar, 65536> fromUnicode{};

    Tables()
    {
        fromUnicode.fill(substitute);
        for (int b = 0; b < 256; ++b) {
            const char16_t u = (b >= 0x80 && b < 0xA0) ? highControls[b - 0x80] : char16_t(b);
            toUnicode[b] = u;
            fromUnicode[u] = uchar(b);
        }
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

} // namespace

uchar ansiCode(char32_t codePoint)
{
    return codePoint > 0xFFFF ? substitute : tables().fromUnicode[codePoint];
}

uchar ansiCodeAt(QStringView text, qsizetype pos, qsizetype *step)
{
    const QChar c = text.at(pos);
    if (c.isHighSurrogate() && pos + 1 < text.size() && text.at(pos + 1).isLowSurrogate()) {
        if (step)
            *step = 2;
        return substitute;
    }
    if (step)
        *step = 1;
    return tables().fromUnicode[c.unicode()];
}

QChar charFromAnsi(uchar byte)
{
    return QChar(tables().toUnicode[byte]);
}

QByteArray toAnsi(const QString &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    out.truncate(toAnsiInto(text, out.data()));
    return out;
}

qsizetype toAnsiInto(QStringView text, char *dst)
{
    const auto &from = tables().fromUnicode;
    const char16_t *src = text.utf16();
    const qsizetype n = text.size();
    qsizetype written = 0;
    for (qsizetype i = 0; i < n;) {
        // Sixteen at a time where no unit is a surrogate: ASCII is itself in
        // the code page, the rest is looked up. A block with a surrogate goes
        // a character at a time from its first unit outside ASCII.
        if (i + ascii::block <= n) {
            if (ascii::isSingleUnitBlock(src + i, 0xD800)) {
                ascii::packBlockThrough(src + i, dst + written, from.data());
                i += ascii::block;
                written += ascii::block;
                continue;
            }
            for (const qsizetype stop = i + ascii::plainPrefix(src + i); i < stop; ++i)
                dst[written++] = char(src[i]);
        }
        const char16_t u = src[i];
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(src[i + 1]))
            ++i;
        dst[written++] = char(from[u]);
        ++i;
    }
    return written;
}

QString fromAnsi(QByteArrayView bytes)
{
    const auto &to = tables().toUnicode;
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = to[uchar(bytes[i])];
    return out;
}

namespace {

// QChar leaves a character unchanged where its full mapping has several
// characters; these have a one-character simple mapping all the same.
char32_t simpleLower(char32_t c)
{
    return c == 0x130 ? char32_t('i') : QChar::toLower(c);
}

char32_t simpleUpper(char32_t c)
{
    if ((c >= 0x1F80 && c <= 0x1F87) || (c >= 0x1F90 && c <= 0x1F97) ||
        (c >= 0x1FA0 && c <= 0x1FA7))
        return c + 8;
    if (c == 0x1FB3 || c == 0x1FC3 || c == 0x1FF3)
        return c + 9;
    return QChar::toUpper(c);
}

} // namespace

namespace {

// The ASCII part of a mapping: the letters `first` to `last` move by `shift`.
// One rule for the one-at-a-time form and the lanes below.
struct AsciiCase
{
    char16_t first;
    char16_t last;
    qint16 shift;
};

constexpr AsciiCase asciiLower{u'A', u'Z', 32};
constexpr AsciiCase asciiUpper{u'a', u'z', -32};

constexpr char32_t mapAscii(const AsciiCase &m, char32_t c)
{
    return (c >= m.first && c <= m.last) ? c + char32_t(m.shift) : c;
}

char32_t lowerOf(char32_t c)
{
    if (c < 0x80)
        return mapAscii(asciiLower, c);
    return simpleLower(c);
}

char32_t upperOf(char32_t c)
{
    if (c < 0x80)
        return mapAscii(asciiUpper, c);
    return simpleUpper(c);
}

// Every BMP character's mapping, looked up once: a character whose mapping
// would need a surrogate pair (none does today) keeps itself.
using CaseTable = std::array<char16_t, 65536>;

template <typename Map> CaseTable makeCaseTable(Map map)
{
    CaseTable t{};
    for (char32_t c = 0; c < 0x10000; ++c) {
        const char32_t mapped = QChar::isSurrogate(c) ? c : map(c);
        t[c] = QChar::requiresSurrogates(mapped) ? char16_t(c) : char16_t(mapped);
    }
    return t;
}

#if VORLIX_SIMD
// The ASCII rule on eight units; any other unit keeps itself.
Q_ALWAYS_INLINE simd::Lanes mapAsciiRule(const AsciiCase &m, simd::Lanes v)
{
    using namespace simd;
    return add(v, both(inRange(v, m.first, m.last), splat(char16_t(m.shift))));
}

// Maps the sixteen units at `s` to `d` unless one is a surrogate (then
// nothing is written): all by the ASCII rule, then the others from the table.
// Most blocks hold none, one or two others, so two look-ups are made whatever
// the count (with none left, of the last unit, which the table maps as the
// rule does) and a loop takes any more: no branch on how many there are,
// which real text would mispredict. All are read before anything is
// written, so `d` may be `s`. Inlined, so the rule's lanes are made once.
Q_ALWAYS_INLINE bool mapBlock(const AsciiCase &m, const CaseTable &table, const char16_t *s,
                              char16_t *d)
{
    using namespace simd;
    const Lanes a = load(s);
    const Lanes b = load(s + 8);
    if (byteMask(either(isSurrogate(a), isSurrogate(b))) != 0)
        return false;
    unsigned rest = ~unitMask(isAscii(a), isAscii(b)) & 0xFFFF;
    const unsigned first = unsigned(__builtin_ctz(rest | 0x8000));
    rest &= rest - 1;
    const unsigned second = unsigned(__builtin_ctz(rest | 0x8000));
    rest &= rest - 1;
    const char16_t firstMapped = table[s[first]];
    const char16_t secondMapped = table[s[second]];
    char16_t more[16];
    for (unsigned left = rest; left != 0; left &= left - 1) {
        const int k = __builtin_ctz(left);
        more[k] = table[s[k]];
    }
    store(d, mapAsciiRule(m, a));
    store(d + 8, mapAsciiRule(m, b));
    d[first] = firstMapped;
    d[second] = secondMapped;
    for (; rest != 0; rest &= rest - 1) {
        const int k = __builtin_ctz(rest);
        d[k] = more[k];
    }
    return true;
}

// Maps the eight units at `s` to `d` when all of them are ASCII.
Q_ALWAYS_INLINE bool mapAsciiLanes(const AsciiCase &m, const char16_t *s, char16_t *d)
{
    using namespace simd;
    const Lanes v = load(s);
    if (byteMask(isAscii(v)) != 0xFFFF)
        return false;
    store(d, mapAsciiRule(m, v));
    return true;
}
#endif

// Each character is read before its place is written, so `dst` may be `src`.
// The rule is a constant of each instance: its lanes are made once.
template <const AsciiCase &ascii, typename Map>
void mapCaseInto(const char16_t *src, qsizetype n, char16_t *dst, const CaseTable &table, Map map)
{
    constexpr qsizetype lanes = 8;
    for (qsizetype i = 0; i < n;) {
#if VORLIX_SIMD
        if (i + 2 * lanes <= n && mapBlock(ascii, table, src + i, dst + i)) {
            i += 2 * lanes;
            continue;
        }
        if (i + lanes <= n && mapAsciiLanes(ascii, src + i, dst + i)) {
            i += lanes;
            continue;
        }
#endif
        // A group with a surrogate (or the last few units), one at a time.
        for (const qsizetype stop = std::min(n, i + lanes); i < stop; ++i) {
            const char16_t u = src[i];
            if (!QChar::isSurrogate(u)) {
                dst[i] = table[u];
                continue;
            }
            dst[i] = u;
            if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(src[i + 1])) {
                const char32_t mapped = map(QChar::surrogateToUcs4(u, src[i + 1]));
                const bool astral = QChar::requiresSurrogates(mapped);
                dst[i] = astral ? QChar::highSurrogate(mapped) : u;
                dst[i + 1] = astral ? QChar::lowSurrogate(mapped) : src[i + 1];
                ++i;
            }
        }
    }
}

const CaseTable &lowerTable()
{
    static const CaseTable table = makeCaseTable(lowerOf);
    return table;
}

const CaseTable &upperTable()
{
    static const CaseTable table = makeCaseTable(upperOf);
    return table;
}

// The only copy of a text is mapped where it stands.
template <typename Into> QString mapCase(QString text, Into into)
{
    QString out;
    const char16_t *src = takeOrAllocate(text, out);
    into(QStringView(src, out.size()), reinterpret_cast<char16_t *>(out.data()));
    return out;
}

} // namespace

void lowerCaseInto(QStringView text, char16_t *dst)
{
    mapCaseInto<asciiLower>(text.utf16(), text.size(), dst, lowerTable(), lowerOf);
}

void upperCaseInto(QStringView text, char16_t *dst)
{
    mapCaseInto<asciiUpper>(text.utf16(), text.size(), dst, upperTable(), upperOf);
}

QString lowerCase(QString text)
{
    return mapCase(std::move(text), lowerCaseInto);
}

QString upperCase(QString text)
{
    return mapCase(std::move(text), upperCaseInto);
}

} // namespace vorlix
