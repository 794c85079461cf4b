// The text tools, the checksum list compare and the text digest against plain,
// slow references written step by step from their definitions, on seeded
// random texts, in process and through vorlix-cli.

#include "checksum/md5.h"
#include "checksum/mdlib.h"
#include "checksum/sumcompare.h"
#include "core/routes.h"
#include "text/codepage.h"
#include "text/stringkit.h"
#include "tools/chartools.h"
#include "tools/compare.h"
#include "tools/linetools.h"

#include "reference.h"
#include "testutil.h"

#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

using namespace vorlix;
using vorlix::test::visible;

namespace {

// Shared pieces for the inputs and the references. They sit above everything that uses them, so
// within this file they are built first, in the order written.
const QString sp = QStringLiteral(" ");
const QString tab = QStringLiteral("\t");
const QString cr = QStringLiteral("\r");
const QString lf = QStringLiteral("\n");
const QString crlf = QStringLiteral("\r\n");

// A run of n code-32 spaces and nothing else, so trim() and collapse() both act on it; zero gives
// an empty string.
QString spaces(qsizetype n)
{
    return QString(n, u' ');
}

// Builds a string from one code point. Above U+FFFF the result holds two code units, so size() is
// 2 although it is one character.
QString ucs4(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

const QString grin = ucs4(0x1F600);
const QString deseretCapital = ucs4(0x10400);
const QString deseretSmall = ucs4(0x10428);
// The two halves of grin: U+1F600 is stored as D83D DE00. Each alone is a lone surrogate, but
// loneHigh directly followed by loneLow is equal to grin, which the reverse cases rely on.
const QString loneHigh = QString(QChar(0xD83D));
const QString loneLow = QString(QChar(0xDE00));

// ---------------------------------------------------------------------------
// References: each step as the definition states it, nothing clever.
namespace ref {

// Spaces (code 32 only) off both ends.
QString trim(const QString &s)
{
    return test::withoutEndSpaces(s);
}

// Any run of spaces, however long, as one space.
QString collapse(const QString &s)
{
    QString out;
    // Looks only at the last unit already kept, so a run of any length shrinks to its first space
    // in one pass. Spaces at the two ends shrink to one but are not removed; the callers trim
    // afterwards.
    for (const QChar c : s) {
        if (c == u' ' && !out.isEmpty() && out.back() == u' ')
            continue;
        out += c;
    }
    return out;
}

QString trimWS(QString a)
{
    // TAB, CR and LF must become spaces before the collapse: CR LF turns into two spaces, which
    // then merge with any neighbours. "a\t b  \r\n  c " ends as "a b c". A no-break space is not
    // touched by any of these steps.
    a = test::replaced(a, tab, sp);
    a = test::replaced(a, cr, sp);
    a = test::replaced(a, lf, sp);
    a = collapse(a);
    return trim(a);
}

QString count(const QString &u)
{
    // Lines and words are counted on the trimmed text without CRs, characters on the raw input.
    // "a\r\nb\r\n\r\n" becomes "a\nb\n\n": three LFs make 4 lines, trimWS gives "a b" and so 2
    // words, and the raw size is 8.
    const QString t = test::replaced(trim(u), cr, QString());
    const qsizetype lines = t.count(u'\n') + 1;
    // Words are the gaps plus one, so a text with no word at all still reports 1. CR was dropped,
    // not turned into a space, which is why "a\rb c" counts as "ab c", 2 words.
    const qsizetype words = trimWS(t).count(u' ') + 1;
    const qsizetype chars = u.size();
    return QStringLiteral("lines\t") + QString::number(lines) + QStringLiteral("\r\nwords\t") +
           QString::number(words) + QStringLiteral("\r\nchars\t") + QString::number(chars);
}

QString trimSpaces(QString u, bool escape)
{
    u = test::replaced(u, tab, sp);
    // With escape set, CR and LF stay as ordinary characters, so spaces collapse on each side of a
    // break but do not merge across it. "a\t b  \r\n  c " gives "a b \r\n c" with escape and "a b
    // c" without.
    if (!escape) {
        u = test::replaced(u, cr, sp);
        u = test::replaced(u, lf, sp);
    }
    return trim(collapse(u));
}

// The characters of a text: a high surrogate directly followed by a low one is
// one character, every other code unit (a lone surrogate too) is one.
QStringList characters(const QString &s)
{
    QStringList out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // The bound check comes before at(i + 1), so a high surrogate at the very end counts as a
        // single character. A low one followed by a high one is two characters, since the order is
        // wrong for a pair.
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            out << s.mid(i, 2);
            ++i;
        } else {
            out << s.mid(i, 1);
        }
    }
    return out;
}

QString reverse(QString t, bool escape)
{
    // Without escape the CRs go before the text is split into characters. CR LF then reverses as a
    // single LF, and a high and a low surrogate that had only a CR between them become one pair
    // that keeps its order.
    if (!escape)
        t = test::replaced(t, cr, QString());
    const QStringList chars = characters(t);
    QString r;
    // A text of one character is taken as it is but still reaches the LF step below, so a lone
    // "\n" without escape comes out as "\r\n".
    if (chars.size() < 2) {
        r = t;
    } else {
        const qsizetype n = chars.size();
        // Counts from 1 as the definition does: i = 1 picks chars.at(n - 1), the last character,
        // and i = n picks chars.at(0).
        for (qsizetype i = 1; i <= n; ++i)
            r += chars.at(n + 1 - i - 1);
    }
    // Puts the CR back in front of each LF after the reversal: "ab\r\ncd" goes through "ab\ncd"
    // and "dc\nba" to "dc\r\nba". With escape the CR and LF were reversed as two characters and
    // give "dc\n\rba".
    if (!escape)
        r = test::replaced(r, lf, crlf);
    return r;
}

// Ordinal: the first differing UTF-16 code unit decides, a prefix sorts first.
bool greater(const QString &a, const QString &b)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Compares code units, not code points: grin starts with D83D and so sorts before U+FF5E,
        // although its code point is larger. Equal texts fall through to the size test and give
        // false, so the order is strict.
        if (a.at(i).unicode() != b.at(i).unicode())
            return a.at(i).unicode() > b.at(i).unicode();
    }
    return a.size() > b.size();
}

// Shell sort over 1, 4, 13, 40, ... with 1-based elements, ascending.
void shellSort(QStringList &list)
{
    const qsizetype n = list.size();
    if (n <= 1)
        return;
    qsizetype h = 1;
    // Grows h until it passes n; the first division below then steps back to the largest gap to
    // use. For n = 5, h runs 1, 4, 13, and the passes use 4 and then 1. Integer division gives
    // back each earlier gap exactly, as 13 / 3 is 4 and 4 / 3 is 1.
    do {
        h = 3 * h + 1;
    } while (h <= n);
    do {
        h /= 3;
        for (qsizetype i = h + 1; i <= n; ++i) {
            const QString t = list.at(i - 1);
            qsizetype j = i;
            // The index needs no check on entry, because j starts at h + 1 or more and j - h - 1
            // is then at least 0. After each step down the test on j <= h leaves the loop before
            // the index could turn negative. Equal elements are not moved past each other, since
            // greater() is strict.
            while (greater(list.at(j - h - 1), t)) {
                list[j - 1] = list.at(j - h - 1);
                j -= h;
                if (j <= h)
                    break;
            }
            list[j - 1] = t;
        }
    } while (h != 1);
}

QString uniq(const QString &in)
{
    const QString s = trim(in);
    // Turning CR into LF makes CR LF two breaks in a row; the empty line between them is dropped
    // by the split together with real blank lines. A lone CR therefore ends a line just as a lone
    // LF does.
    const QString work = test::replaced(s, cr, lf);
    QStringList list = work.split(lf, Qt::SkipEmptyParts);
    // Here the trimmed text goes back with its breaks untouched: "a\r\n\r\n" stays as it is and
    // "a" gets no break. From two lines on, each line written out ends in CR LF, the last one too.
    if (list.size() <= 1) // one non-empty line, or none
        return s;
    shellSort(list);
    QString out;
    for (qsizetype k = 0; k < list.size(); ++k) {
        // Sorting has put equal lines next to each other, so comparing with the line before is
        // enough to keep one of each. The comparison is exact, so "a" and "A" both stay.
        if (k == 0 || list.at(k) != list.at(k - 1))
            out += list.at(k) + crlf;
    }
    return out;
}

QString revLines(const QString &in)
{
    // CRs go first, then the spaces: "\r a" becomes " a" and then "a". Trimming first would stop
    // at the CR and leave the space behind.
    const QString s = trim(test::replaced(in, cr, QString()));
    // The size is in code units, so "a" comes back without a break while "ab" gets one and becomes
    // "ab\r\n". A single astral character has size 2 and gets the break as well.
    if (s.size() < 2)
        return s;
    // Empty parts are kept, so a break at the end becomes an empty line at the start: "a\r\nb\r\n"
    // splits into "a", "b" and "" and comes out as "\r\nb\r\na\r\n".
    const QStringList parts = s.split(lf);
    QString out;
    for (qsizetype k = parts.size() - 1; k >= 0; --k)
        out += parts.at(k) + crlf;
    return out;
}

// TAB -> space; CR LF -> LF; runs of spaces -> one; a space beside an LF goes;
// spaces at both ends go; line breaks at the very start or end make nothing;
// runs of two or more LFs separate blocks, empty blocks vanish; LF -> TAB
// within a block; blocks joined by CR LF.
QString lines2tab(const QString &in)
{
    QString s = test::replaced(in, tab, sp);
    // Runs before spaces are removed, and is not repeated. In "a\r \nb" the CR and LF only meet
    // after the space has gone, so the CR stays as text and the LF becomes a TAB: "a\r\tb".
    s = test::replaced(s, crlf, lf);
    // Once runs are collapsed there is at most one space on either side of an LF, so the two
    // replacements below need one pass each. A blank line of 399 spaces shrinks to one space,
    // which then goes too, leaving two LFs and thus a block break.
    s = collapse(s);
    s = test::replaced(s, QStringLiteral(" \n"), lf);
    s = test::replaced(s, QStringLiteral("\n "), lf);
    s = trim(s);
    while (s.startsWith(u'\n'))
        s.remove(0, 1);
    while (s.endsWith(u'\n'))
        s.chop(1);
    // Split by hand: a pattern match gives up on lone surrogates.
    QStringList lines;
    QString block;
    // Runs one step past the last unit so that the end of the text closes the last block like a
    // separator does. The size test comes first in the condition, which keeps at(i) in range on
    // that extra step.
    for (qsizetype i = 0; i <= s.size(); ++i) {
        // An LF counts as a separator only when another LF follows. A single LF falls into the
        // block and becomes a TAB later, so "a\nb\n\nc" yields the blocks "a\nb" and "c", and the
        // result "a\tb\r\nc".
        const bool separator =
            i == s.size() || (s.at(i) == u'\n' && i + 1 < s.size() && s.at(i + 1) == u'\n');
        if (!separator) {
            block += s.at(i);
            continue;
        }
        // Skips the rest of the run, so two breaks or seven separate the same two blocks. The
        // loop's own increment then lands on the first unit of the next block.
        while (i + 1 < s.size() && s.at(i + 1) == u'\n')
            ++i;
        // LFs at both ends are already gone and runs are skipped whole, so the block is empty here
        // only when the whole text is; the result is then an empty string.
        if (!block.isEmpty())
            lines << test::replaced(block, lf, tab);
        block.clear();
    }
    return lines.join(crlf);
}

// The tests run from the strictest to the loosest and the first that holds decides, so their order
// is part of the result. "Abc" and "abc" stop at Case; "a\tb" and "A  B" pass the white space step
// as "a b" and "A B" and stop at WsCase.
Verdict compText(QString a, QString b)
{
    if (a == b)
        return Verdict::Ident;
    // Both sides are lowered, not raised, and this choice shows: U+0130 lowers to "i", so it
    // matches "i" as a case difference.
    if (test::lowerByTable(a) == test::lowerByTable(b))
        return Verdict::Case;
    a = trimWS(a);
    b = trimWS(b);
    if (a == b)
        return Verdict::Ws;
    if (test::lowerByTable(a) == test::lowerByTable(b))
        return Verdict::WsCase;
    return Verdict::Diff;
}

// The group scan runs to the end of the list until its first match.
QString chksum(const QString &input)
{
    return test::checksumReportByTheSteps(input);
}

// MD5 as RFC 1321 writes it, digits in lower case.
QString md5(const QByteArray &message)
{
    // The sine table from the definition: entry i is the whole part of |sin(i + 1)| times 2 to the
    // 32nd, with the angle in radians. It is computed once, on the first call, and shared by later
    // calls.
    static const std::array<quint32, 64> k = [] {
        std::array<quint32, 64> t{};
        for (int i = 0; i < 64; ++i)
            t[size_t(i)] = quint32(std::floor(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
        return t;
    }();
    static const std::array<int, 64> shift = {
        7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
        14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
        4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};
    QByteArray m = message;
    const quint64 bits = quint64(message.size()) * 8;
    // The 0x80 byte is added even when the length already fits, and zeros follow until 8 bytes are
    // left in a block for the bit length. A 55-byte message reaches 56 at once and fills one
    // block; one of 56 bytes has to pad up to 120 and takes two.
    m += char(0x80);
    while (m.size() % 64 != 56)
        m += char(0);
    // The length goes in as bits, low byte first, and is taken from the message before padding.
    for (int i = 0; i < 8; ++i)
        m += char((bits >> (8 * i)) & 0xFF);
    quint32 a0 = 0x67452301, b0 = 0xefcdab89, c0 = 0x98badcfe, d0 = 0x10325476;
    // The shift counts in the table lie between 4 and 23, so neither shift in here reaches 0 or
    // 32, where the right shift would be undefined.
    const auto rotl = [](quint32 x, int c) { return (x << c) | (x >> (32 - c)); };
    for (qsizetype off = 0; off < m.size(); off += 64) {
        std::array<quint32, 16> x{};
        for (int i = 0; i < 16; ++i) {
            // Each word is read low byte first. The cast to uchar matters where char is signed: a
            // byte such as 0x80 would otherwise widen to 0xFFFFFF80 and set all the higher bits of
            // the word.
            for (int b = 0; b < 4; ++b)
                x[size_t(i)] |= quint32(uchar(m.at(off + 4 * i + b))) << (8 * b);
        }
        quint32 a = a0, b = b0, c = c0, d = d0;
        for (int i = 0; i < 64; ++i) {
            quint32 f = 0;
            int g = 0;
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            // Worked out from the old a, b, c and d before any of them moves on; the four
            // assignments below then rotate the roles. Sums wrap at 32 bits, which the unsigned
            // type guarantees and the algorithm needs.
            const quint32 next = b + rotl(a + f + k[size_t(i)] + x[size_t(g)], shift[size_t(i)]);
            a = d;
            d = c;
            c = b;
            b = next;
        }
        a0 += a;
        b0 += b;
        c0 += c;
        d0 += d;
    }
    QByteArray digest;
    for (const quint32 w : {a0, b0, c0, d0}) {
        // The state words also leave low byte first, so a word of 0x67452301 would appear as
        // 01234567 in the hex text.
        for (int i = 0; i < 4; ++i)
            digest += char((w >> (8 * i)) & 0xFF);
    }
    return QString::fromLatin1(digest.toHex());
}

// What each decode route computes from the whole upper pane (T or U as the
// route's input), for the routes under test.
QString decodeRoute(Format f, const QString &u, bool escape)
{
    // Count, Lower, Upper, Trim and Md5 take the pane as it is, the others take it without its end
    // spaces. For Reverse this is visible: "  abc  " gives "cba", because ref::reverse does not
    // trim by itself.
    const QString t = trim(u);
    switch (f) {
    case Format::Count:
        return count(u);
    case Format::Lower:
        return test::lowerByTable(u);
    case Format::Upper:
        return test::upperByTable(u);
    case Format::Trim:
        return trimSpaces(u, escape);
    case Format::Reverse:
        return reverse(t, escape);
    case Format::Uniq:
        return uniq(t);
    case Format::RevLines:
        return revLines(t);
    case Format::Lines2Tab:
        return lines2tab(t);
    case Format::SumCompare:
        return chksum(t);
    case Format::Md5:
        return md5(test::bytesOf(u));
    default:
        break;
    }
    return {};
}

} // namespace ref

// ---------------------------------------------------------------------------
// Inputs.

// Random text of `maxTokens` pieces drawn from `pieces`.
QString randomPieces(QRandomGenerator &rng, const QStringList &pieces, int maxTokens)
{
    // The bound is exclusive, so the count runs from 0 to maxTokens and an empty text can turn up.
    // Each draw advances the shared generator, so an extra draw here changes all later inputs of a
    // seeded test.
    const int n = int(rng.bounded(maxTokens + 1));
    QString s;
    for (int i = 0; i < n; ++i)
        s += pieces.at(int(rng.bounded(int(pieces.size()))));
    return s;
}

// Whitespace of every kind, escapes, digits and letters of both cases, NUL,
// characters in and outside the code page, astral and lone surrogates.
QStringList wideAlphabet(bool loneSurrogates)
{
    // A piece listed several times is drawn that much more often, which is why the space and CR LF
    // repeat. Multi-unit pieces such as "\\00" keep sequences together that single draws would
    // seldom form.
    QStringList a = {sp,
                     sp,
                     sp,
                     QStringLiteral("   "),
                     tab,
                     cr,
                     lf,
                     crlf,
                     crlf,
                     QStringLiteral("a"),
                     QStringLiteral("b"),
                     QStringLiteral("B"),
                     QStringLiteral("Z"),
                     QStringLiteral("0"),
                     QStringLiteral("9"),
                     QStringLiteral("f"),
                     QStringLiteral("F"),
                     QStringLiteral("\\"),
                     QStringLiteral("\\t"),
                     QStringLiteral("\\00"),
                     QStringLiteral("%"),
                     QStringLiteral("&#"),
                     QString(QChar(0)),
                     QString(QChar(0x1F)),
                     QString(QChar(0xE9)),  // é
                     QString(QChar(0xC9)),  // É
                     QString(QChar(0x142)), // ł, not in the page
                     QString(QChar(0x141)),
                     QString(QChar(0x20AC)), // €
                     QString(QChar(0xA0)),   // no-break space
                     QString(QChar(0x2028)),
                     QString(QChar(0x130)), // İ
                     QString(QChar(0xDF)),  // ß
                     QString(QChar(0xFF21)),
                     QString(QChar(0xFF3A)), // fullwidth Z
                     QString(QChar(0xFF5A)), // fullwidth z
                     QString(QChar(0xFF)),   // ÿ, upper case outside Latin-1
                     QString(QChar(0x131)),  // dotless i
                     QString(QChar(0x3A3)),  // Σ
                     QString(QChar(0x3C2)),  // final ς
                     QString(QChar(0x1F80)), // iota subscript, small
                     QString(QChar(0x1F88)), // and capital
                     QString(QChar(0x212A)), // Kelvin sign
                     QString(QChar(0xFFFD)),
                     grin,
                     deseretCapital,
                     deseretSmall};
    // The last piece is a pair with a CR between its halves: once a tool drops the CR, the halves
    // join into one character. Leave these out for texts that must survive a trip through UTF-8.
    if (loneSurrogates)
        a << loneHigh << loneLow << loneHigh + cr + loneLow;
    return a;
}

// Few distinct lines, so sorting and duplicates matter; units above the
// surrogates next to astral characters, where code unit and code point order
// part.
QStringList lineAlphabet(bool loneSurrogates)
{
    // CR LF appears three times among few letters, so texts break into many short lines and the
    // same line comes up again. U+E000 and U+FF5E lie above the surrogate range, so by code unit
    // they sort after grin.
    QStringList a = {QStringLiteral("a"),
                     QStringLiteral("a"),
                     QStringLiteral("b"),
                     QStringLiteral("A"),
                     QStringLiteral("B"),
                     sp,
                     sp,
                     tab,
                     crlf,
                     crlf,
                     crlf,
                     lf,
                     cr,
                     QString(QChar(0)),
                     QString(QChar(0xFF5E)),
                     QString(QChar(0xE000)),
                     grin,
                     QString(QChar(0xE9))};
    if (loneSurrogates)
        a << loneHigh << loneLow;
    return a;
}

// Mostly blanks, so runs of every length meet every kind of line break, in
// and across blocks of eight.
QStringList spaceyAlphabet()
{
    // Runs of 7 and 9 fall one short of and one past a group of eight, so the text after them
    // shifts against the group borders.
    return {sp,  sp,  sp, sp, sp,   spaces(7),           spaces(9),
            tab, tab, cr, lf, crlf, QStringLiteral("a"), QStringLiteral("B"),
            grin};
}

// A checksum list: digests from a small set of both cases (so groups form),
// separators of every kind, names, blank and space-only lines, every kind of
// line break, stray leading spaces.
QString randomSumList(QRandomGenerator &rng, bool loneSurrogates)
{
    // Besides full digests in differing case there are one of 31 and one of 34 digits with the
    // same start, very short ones, an empty one and one that is not hex. They let groups form or
    // fail on length as well as on content.
    static const QStringList digests = {
        QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"),
        QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"),
        QStringLiteral("0cc175b9c0f1b6a831c399e269772661"),
        QStringLiteral("0CC175b9c0f1b6a831c399e269772661"),
        QStringLiteral("900150983cd24fb0d6963f7d28e17f72"),
        QStringLiteral("900150983cd24fb0d6963f7d28e17f7"),
        QStringLiteral("900150983cd24fb0d6963f7d28e17f7299"),
        QStringLiteral("ab"),
        QStringLiteral("AB"),
        QStringLiteral("abc"),
        QString(),
        QStringLiteral("\u00C9\u00E9") + grin,
    };
    static const QStringList separators = {
        sp, sp, sp, tab, QStringLiteral("  "), tab + sp, QStringLiteral(" md5:")};
    static const QStringList names = {QStringLiteral("a.txt"),   QStringLiteral("A.TXT"),
                                      QStringLiteral("dir/b c"), QString(),
                                      QStringLiteral("x\ty"),    grin};
    static const QStringList breaks = {crlf, crlf, crlf, lf, cr, crlf + crlf, crlf + sp + crlf};
    // Up to 8 lines, and possibly none. Each line ends in a break, so a list that is not empty has
    // one at its end too.
    const int n = int(rng.bounded(9));
    QString s;
    for (int i = 0; i < n; ++i) {
        if (rng.bounded(8) == 0)
            s += spaces(rng.bounded(3));
        s += digests.at(int(rng.bounded(int(digests.size()))));
        // One line in ten gets no separator, so the digest runs straight into the name.
        if (rng.bounded(10) != 0)
            s += separators.at(int(rng.bounded(int(separators.size()))));
        s += names.at(int(rng.bounded(int(names.size()))));
        if (rng.bounded(8) == 0)
            s += spaces(rng.bounded(3));
        if (loneSurrogates && rng.bounded(12) == 0)
            s += rng.bounded(2) ? loneHigh : loneLow;
        s += breaks.at(int(rng.bounded(int(breaks.size()))));
    }
    return s;
}

// The product's own functions, by name, so one table covers them all.
QString product(const QString &tool, const QString &in, bool escape)
{
    // Inside this function the plain names reach the vorlix functions, since the references live
    // in ref. Only "trim" and "reverse" look at escape. A new tool needs a branch here and one of
    // the same name in reference().
    if (tool == u"trimWS")
        return trimWS(in);
    if (tool == u"count")
        return countText(in);
    if (tool == u"lower")
        return lowerCase(in);
    if (tool == u"upper")
        return upperCase(in);
    if (tool == u"trim")
        return trimSpaces(in, escape);
    if (tool == u"reverse")
        return reverseText(in, escape);
    if (tool == u"uniq")
        return uniqText(in);
    if (tool == u"revlines")
        return revLines(in);
    if (tool == u"lines2tab")
        return lines2tab(in);
    if (tool == u"chksum")
        return chksum(in);
    if (tool == u"md5")
        return textMd5(in);
    return QStringLiteral("<no such tool>");
}

// The counterpart of product(), with the same names and arguments. MD5 works on bytes, so the text
// first goes through test::bytesOf, while textMd5 takes the string itself.
QString reference(const QString &tool, const QString &in, bool escape)
{
    if (tool == u"trimWS")
        return ref::trimWS(in);
    if (tool == u"count")
        return ref::count(in);
    if (tool == u"lower")
        return test::lowerByTable(in);
    if (tool == u"upper")
        return test::upperByTable(in);
    if (tool == u"trim")
        return ref::trimSpaces(in, escape);
    if (tool == u"reverse")
        return ref::reverse(in, escape);
    if (tool == u"uniq")
        return ref::uniq(in);
    if (tool == u"revlines")
        return ref::revLines(in);
    if (tool == u"lines2tab")
        return ref::lines2tab(in);
    if (tool == u"chksum")
        return ref::chksum(in);
    if (tool == u"md5")
        return ref::md5(test::bytesOf(in));
    return QStringLiteral("<no such tool>");
}

QString report(int lines, int words, int chars)
{
    return QStringLiteral("lines\t%1\r\nwords\t%2\r\nchars\t%3").arg(lines).arg(words).arg(chars);
}

// Uses the Format value as an index, so the route table has to stand in the order of the enum.
// routesAgainstReference compares the slugs and would show a shift.
const Route &routeOf(Format f)
{
    return routes()[size_t(f)];
}

// The formats whose routes are checked here, with their vorlix-cli slugs.
struct Checked
{
    Format format;
    const char *slug;
};

// Compare is left out because its route also yields a verdict and needs both panes; it has its own
// tests. One generator runs through the whole table in routesAgainstReference and
// cliAgainstReference, so reordering rows changes the inputs each format gets.
constexpr std::array<Checked, 10> checked = {{
    {Format::Count, "count"},
    {Format::Lower, "lower"},
    {Format::Upper, "upper"},
    {Format::Trim, "trim"},
    {Format::Reverse, "reverse"},
    {Format::Uniq, "uniq"},
    {Format::RevLines, "revlines"},
    {Format::Lines2Tab, "lines2tab"},
    {Format::SumCompare, "sumcompare"},
    {Format::Md5, "md5"},
}};

// A random upper pane suited to the format.
QString randomInput(QRandomGenerator &rng, Format f, bool loneSurrogates)
{
    switch (f) {
    case Format::SumCompare:
        // A quarter of the draws are arbitrary text and the rest look like real checksum lists, as
        // arbitrary text would seldom form a group of equal digests.
        return rng.bounded(4) == 0 ? randomPieces(rng, wideAlphabet(loneSurrogates), 30)
                                   : randomSumList(rng, loneSurrogates);
    case Format::Uniq:
    case Format::RevLines:
    case Format::Lines2Tab:
        return randomPieces(rng, lineAlphabet(loneSurrogates), 40);
    default:
        return randomPieces(rng, wideAlphabet(loneSurrogates), 40);
    }
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the rows for the one
// it is named after. The class holds no state: each random test seeds its own generator, so it
// gives the same inputs when run alone.
class ReferenceToolsTest : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    void examples_data();
    void examples();
    void casePairs_data();
    void casePairs();
    void randomAgainstReference_data();
    void randomAgainstReference();
    void blanksAtLaneEdges_data();
    void blanksAtLaneEdges();
    void largeAgainstReference_data();
    void largeAgainstReference();
    void uniqTiesAgainstReference_data();
    void uniqTiesAgainstReference();
    void routesAgainstReference();
    void emptyInputRule_data();
    void emptyInputRule();
    void reverseEncodeRoute();
    void compare_data();
    void compare();
    void compareRandom();
    void md5Rfc1321_data();
    void md5Rfc1321();
    void md5BytesSlices();
    void cliExamples_data();
    void cliExamples();
    void cliAgainstReference();
    void cliCompare();
};

void ReferenceToolsTest::examples_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("expected");

    // With the x and the y this is 456721 units long, the number the count row expects for
    // characters. The run of spaces has to shrink to one in a single call.
    const QString s456719 = QStringLiteral("x") + spaces(456719) + QStringLiteral("y");
    const QString sample = QStringLiteral("a\t b  \r\n  c ");

    // trimWS and the collapse of any run.
    QTest::newRow("trimWS sample") << "trimWS" << sample << false << "a b c";
    QTest::newRow("trimWS 456719 spaces") << "trimWS" << s456719 << false << "x y";
    QTest::newRow("trimWS whitespace only") << "trimWS"
                                            << " \t\r\n"
                                            << false << "";
    QTest::newRow("trimWS no-break space stays")
        << "trimWS" << QStringLiteral("a\u00A0 b") << false << QStringLiteral("a\u00A0 b");

    // Text Count: the report of the whole upper pane.
    QTest::newRow("count two spaces") << "count"
                                      << "one two  three\r\nfour" << false << report(2, 4, 20);
    QTest::newRow("count trailing break") << "count"
                                          << "a\r\nb\r\n\r\n"
                                          << false << report(4, 2, 8);
    // The leading space is trimmed but the one before the break is not, as an LF follows it. "a b
    // \n" gives 2 lines, trimWS makes 2 words of it, and the 7 characters are those of the raw
    // input.
    QTest::newRow("count leading space") << "count"
                                         << " a b \r\n"
                                         << false << report(2, 2, 7);
    QTest::newRow("count single TAB") << "count"
                                      << "\t" << false << report(1, 1, 1);
    QTest::newRow("count spaces around x") << "count"
                                           << "  x  " << false << report(1, 1, 5);
    QTest::newRow("count 456719 spaces") << "count" << s456719 << false << report(1, 2, 456721);
    QTest::newRow("count CR inside a word joins it") << "count"
                                                     << "a\rb c" << false << report(1, 2, 5);
    QTest::newRow("count word after space and CR") << "count"
                                                   << "a \rb" << false << report(1, 2, 4);
    // Dropping the CR leaves "\n\nx": two LFs make 3 lines, the x is the one word, and all 4 input
    // units count as characters.
    QTest::newRow("count lone CR between breaks") << "count"
                                                  << "\n\r\nx" << false << report(3, 1, 4);

    // Case.
    QTest::newRow("lower keeps leading spaces") << "lower"
                                                << "  ABC" << false << "  abc";
    QTest::newRow("upper keeps breaks") << "upper"
                                        << " a\r\nb\t " << false << " A\r\nB\t ";
    QTest::newRow("lower astral letter") << "lower" << deseretCapital << false << deseretSmall;

    // Text Trim Spaces.
    QTest::newRow("trim sample escape cleared") << "trim" << sample << false << "a b c";
    QTest::newRow("trim sample escape ticked") << "trim" << sample << true << "a b \r\n c";
    QTest::newRow("trim only TABs") << "trim"
                                    << "\t\t\t" << true << "";
    QTest::newRow("trim 456719 spaces") << "trim" << s456719 << true << "x y";

    // Text Reverse, by code point.
    QTest::newRow("reverse escape cleared") << "reverse"
                                            << "ab\r\ncd" << false << "dc\r\nba";
    QTest::newRow("reverse escape ticked") << "reverse"
                                           << "ab\r\ncd" << true << "dc\n\rba";
    QTest::newRow("reverse trailing break cleared") << "reverse"
                                                    << "a\r\n"
                                                    << false << "\r\na";
    QTest::newRow("reverse trailing break ticked") << "reverse"
                                                   << "a\r\n"
                                                   << true << "\n\ra";
    QTest::newRow("reverse pair stays in order")
        << "reverse" << QStringLiteral("a") + grin + QStringLiteral("b") << true
        << QStringLiteral("b") + grin + QStringLiteral("a");
    QTest::newRow("reverse single LF gets its CR") << "reverse"
                                                   << "\n"
                                                   << false << "\r\n";
    // The input is two single characters as the low half comes first. Reversed, they stand in pair
    // order, so the result equals grin although the input held no valid pair.
    QTest::newRow("reverse lone low then lone high")
        << "reverse" << loneLow + loneHigh << true << loneHigh + loneLow;
    // The CR goes first, which leaves "x" and grin, two characters. The pair then moves to the
    // front as a whole, high half still before low half.
    QTest::newRow("reverse pair joined by a dropped CR")
        << "reverse" << QStringLiteral("x") + loneHigh + cr + loneLow << false
        << QString(loneHigh + loneLow + QStringLiteral("x"));

    // uniqText (inputs as the handler passes them: trimmed).
    QTest::newRow("uniq b a b") << "uniq"
                                << "b\r\na\r\nb\r\n"
                                << false << "a\r\nb\r\n";
    // Capitals have smaller code units than small letters, so A and B come before a and b. The
    // blank line vanishes and the second b is dropped.
    QTest::newRow("uniq case order")
        << "uniq"
        << "B\r\na\r\nA\r\nb\r\n\r\nb" << false << "A\r\nB\r\na\r\nb\r\n";
    QTest::newRow("uniq single line") << "uniq"
                                      << "a" << false << "a";
    QTest::newRow("uniq one line and breaks") << "uniq"
                                              << "a\r\n\r\n"
                                              << false << "a\r\n\r\n";
    QTest::newRow("uniq leading spaces sort") << "uniq"
                                              << "b\r\n  a" << false << "  a\r\nb\r\n";
    // The line that starts with D83D sorts before FF5E, where an order by code point would put it
    // last.
    QTest::newRow("uniq by code unit: astral before U+FF5E")
        << "uniq" << QString(QChar(0xFF5E)) + crlf + grin << false
        << grin + crlf + QString(QChar(0xFF5E)) + crlf;
    QTest::newRow("uniq NUL after the prefix")
        << "uniq" << QStringLiteral("a\r\na") + QChar(0) << false
        << QStringLiteral("a\r\na") + QChar(0) + crlf;

    // revLines.
    QTest::newRow("revlines three") << "revlines"
                                    << "a\r\nb\r\nc" << false << "c\r\nb\r\na\r\n";
    QTest::newRow("revlines trailing break") << "revlines"
                                             << "a\r\nb\r\n"
                                             << false << "\r\nb\r\na\r\n";
    QTest::newRow("revlines a") << "revlines"
                                << "a" << false << "a";
    // Two units are enough to leave the early return, so "ab" gains a break while "a" in the row
    // above does not.
    QTest::newRow("revlines ab") << "revlines"
                                 << "ab" << false << "ab\r\n";
    QTest::newRow("revlines two breaks") << "revlines"
                                         << "\r\n\r\n"
                                         << false << "\r\n\r\n\r\n";
    QTest::newRow("revlines CR then space trimmed") << "revlines"
                                                    << "\r a" << false << "a";

    // lines2tab, as rebuilt.
    QTest::newRow("lines2tab addresses") << "lines2tab"
                                         << "name\r\nstreet\r\n\r\nname2\r\nstreet2\r\n"
                                         << false << "name\tstreet\r\nname2\tstreet2";
    QTest::newRow("lines2tab x") << "lines2tab"
                                 << "x" << false << "x";
    QTest::newRow("lines2tab leading blank lines") << "lines2tab"
                                                   << "\r\n\r\na\r\nb" << false << "a\tb";
    QTest::newRow("lines2tab three spaces before break") << "lines2tab"
                                                         << "a   \r\nb" << false << "a\tb";
    QTest::newRow("lines2tab two spaces before break") << "lines2tab"
                                                       << "a  \r\nb" << false << "a\tb";
    QTest::newRow("lines2tab three spaces after break") << "lines2tab"
                                                        << "a\r\n   b" << false << "a\tb";
    QTest::newRow("lines2tab run of three spaces") << "lines2tab"
                                                   << "a   b" << false << "a b";
    QTest::newRow("lines2tab one break") << "lines2tab"
                                         << "a\r\nb" << false << "a\tb";
    // From two breaks upwards the number makes no difference: each of these inputs gives two
    // blocks and one CR LF between them.
    for (int breaks = 2; breaks <= 7; ++breaks) {
        QString in = QStringLiteral("a");
        for (int k = 0; k < breaks; ++k)
            in += crlf;
        in += QStringLiteral("b");
        QTest::addRow("lines2tab %d breaks", breaks) << "lines2tab" << in << false << "a\r\nb";
    }
    QTest::newRow("lines2tab blank line of 399 spaces")
        << "lines2tab" << QStringLiteral("a\r\n") + spaces(399) + QStringLiteral("\r\nb") << false
        << "a\r\nb";
    QTest::newRow("lines2tab blank line of 1000 TABs")
        << "lines2tab" << QStringLiteral("a\r\n") + QString(1000, u'\t') + QStringLiteral("\r\nb")
        << false << "a\r\nb";
    QTest::newRow("lines2tab only TABs") << "lines2tab"
                                         << "\t\t\t" << false << "";
    QTest::newRow("lines2tab leading break") << "lines2tab"
                                             << "\r\na" << false << "a";
    QTest::newRow("lines2tab lone LF breaks") << "lines2tab"
                                              << "a\nb\n\nc" << false << "a\tb\r\nc";
    QTest::newRow("lines2tab lone CR stays") << "lines2tab"
                                             << "a\rb\r\nc" << false << "a\rb\tc";
    QTest::newRow("lines2tab space between CR and LF") << "lines2tab"
                                                       << "a\r \nb" << false << "a\r\tb";
    // The space goes and leaves "a\n\n\r\n\nb". The CR is then a block of its own between two
    // separators, so the result holds it between two CR LF joins.
    QTest::newRow("lines2tab line of a lone CR") << "lines2tab"
                                                 << "a\n\n\r \n\nb" << false << "a\r\n\r\r\nb";

    // chksum.
    const QString d1 = QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");
    const QString d2 = QStringLiteral("0cc175b9c0f1b6a831c399e269772661");
    const QString d3 = QStringLiteral("900150983cd24fb0d6963f7d28e17f72");
    // One line has nothing to be compared with, so the report is empty, without even the DIFF and
    // OK headings.
    QTest::newRow("chksum one line") << "chksum" << d1 + QStringLiteral(" md5:a") << false << "";
    QTest::newRow("chksum first line without separator")
        << "chksum" << d1 + crlf + d1 + QStringLiteral(" a") << false << "";
    // The lines without a partner are expected in descending order of their digests: d4, then 90,
    // then 0c.
    QTest::newRow("chksum three distinct")
        << "chksum" << d1 + QStringLiteral(" a\r\n") + d2 + QStringLiteral(" b\r\n") + d3 + " c"
        << false
        << QStringLiteral("DIFF:\r\n") + d1 + QStringLiteral(" a\r\n") + d3 +
               QStringLiteral(" c\r\n") + d2 + QStringLiteral(" b\r\n\r\nOK:\r\n");
    QTest::newRow("chksum two equal")
        << "chksum" << d1 + QStringLiteral(" a\r\n") + d1 + " a" << false
        << QStringLiteral("DIFF:\r\n\r\nOK:\r\n") + d1 + QStringLiteral(" a\r\n") + d1 +
               QStringLiteral(" a\r\n");
    // Digests match without regard to case and are printed in lower case, while the name after
    // them keeps its own: "A" stays "A".
    QTest::newRow("chksum case of digest")
        << "chksum" << d1.toUpper() + QStringLiteral(" A\r\n") + d1 + " b" << false
        << QStringLiteral("DIFF:\r\n\r\nOK:\r\n") + d1 + QStringLiteral(" b\r\n") + d1 +
               QStringLiteral(" A\r\n");
    QTest::newRow("chksum group of three")
        << "chksum" << d1 + QStringLiteral(" c\r\n") + d1 + QStringLiteral(" a\r\n") + d1 + " b"
        << false
        << QStringLiteral("DIFF:\r\n\r\nOK:\r\n") + d1 + QStringLiteral(" b\r\n") + d1 +
               QStringLiteral(" c\r\n") + d1 + QStringLiteral(" a\r\n");
    QTest::newRow("chksum spaces-only line left out")
        << "chksum" << d1 + QStringLiteral(" a\r\n   \r\n") + d2 + " b" << false
        << QStringLiteral("DIFF:\r\n") + d1 + QStringLiteral(" a\r\n") + d2 +
               QStringLiteral(" b\r\n\r\nOK:\r\n");
    // The line of spaces is not printed, yet it makes the list two lines long, so the report with
    // its headings appears, unlike for one line alone.
    QTest::newRow("chksum spaces-only line counts for two lines")
        << "chksum" << d1 + QStringLiteral(" a\r\n   ") << false
        << QStringLiteral("DIFF:\r\n") + d1 + QStringLiteral(" a\r\n\r\nOK:\r\n");
    // The first line has 4 units before its TAB, "  ab", and that length applies to each line.
    // "ab\tX" and "ab\tY" are thus compared, and lowered, over 4 units that reach into the name.
    // The first line is printed without its leading spaces and so equals the third.
    QTest::newRow("chksum TAB sets the length, leading spaces count")
        << "chksum" << QStringLiteral("  ab\tX\r\nab\tY\r\nab\tX") << false
        << QStringLiteral("DIFF:\r\nab\ty\r\n\r\nOK:\r\nab\tx\r\nab\tx\r\n");
    // The first digest is 2 units long, so just "ab" is compared on each line and all three form
    // one group. Lowering stops there as well, which turns "ABCD y" into "abCD y".
    QTest::newRow("chksum first digest sets the length")
        << "chksum" << QStringLiteral("ab x\r\nABCD y\r\nabcd z") << false
        << QStringLiteral("DIFF:\r\n\r\nOK:\r\nabCD y\r\nabcd z\r\nab x\r\n");
    QTest::newRow("chksum lone CR ends a line")
        << "chksum" << QStringLiteral("ab x\rab x") << false
        << QStringLiteral("DIFF:\r\n\r\nOK:\r\nab x\r\nab x\r\n");

    // Text md5sum.
    QTest::newRow("md5 empty") << "md5"
                               << "" << false << "d41d8cd98f00b204e9800998ecf8427e";
    QTest::newRow("md5 CR LF digested")
        << "md5"
        << "a\r\nb" << false << ref::md5(QByteArrayLiteral("a\r\nb"));
    QTest::newRow("md5 outside the page as ?")
        << "md5" << QStringLiteral("\u0142") << false << ref::md5(QByteArrayLiteral("?"));
    QTest::newRow("md5 euro as its byte")
        << "md5" << QStringLiteral("\u20AC") << false << ref::md5(QByteArray(1, char(0x80)));
}

void ReferenceToolsTest::examples()
{
    QFETCH(QString, tool);
    QFETCH(QString, input);
    QFETCH(bool, escape);
    QFETCH(QString, expected);
    // The reference is held to the expected text before the product is. A failure on this line
    // points at the row or the reference, one on the next line at the product.
    QCOMPARE(visible(reference(tool, input, escape)), visible(expected));
    QCOMPARE(visible(product(tool, input, escape)), visible(expected));
}

void ReferenceToolsTest::casePairs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("upper");
    for (const test::CasePair &p : test::casePairs) {
        QTest::addRow("U+%04X %s", unsigned(p.c), p.name)
            << ucs4(p.c) << ucs4(p.lower) << ucs4(p.upper);
    }
}

void ReferenceToolsTest::casePairs()
{
    // Alone, between caseless neighbours, and through the two routes, which
    // get the whole pane (spaces at its ends stay).
    QFETCH(QString, text);
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    QCOMPARE(visible(lowerCase(text)), visible(lower));
    QCOMPARE(visible(upperCase(text)), visible(upper));
    // The neighbours have no case, so they must come back unchanged and only the letter in the
    // middle may differ.
    const QString left = QStringLiteral("1 ");
    const QString right = QStringLiteral("-\r\n");
    QCOMPARE(visible(lowerCase(left + text + right)), visible(left + lower + right));
    QCOMPARE(visible(upperCase(left + text + right)), visible(left + upper + right));
    // QVERIFY leaves the function when there is no result, so the text is read only when one
    // exists. The spaces around the letter must still be there, since these routes do not trim.
    const auto lowered =
        runRoute(routeOf(Format::Lower), Direction::Decode, sp + text + sp, {}, true, {});
    QVERIFY(lowered);
    QCOMPARE(visible(lowered->text), visible(sp + lower + sp));
    const auto uppered =
        runRoute(routeOf(Format::Upper), Direction::Decode, sp + text + sp, {}, true, {});
    QVERIFY(uppered);
    QCOMPARE(visible(uppered->text), visible(sp + upper + sp));
}

void ReferenceToolsTest::randomAgainstReference_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<int>("runs");
    QTest::addColumn<quint32>("seed");
    // Each tool gets its own seed, counting from 11 in list order. A tool added in the middle
    // shifts the seeds, and so the inputs, of those after it.
    quint32 seed = 11;
    for (const char *tool : {"trimWS", "count", "lower", "upper", "trim", "reverse", "uniq",
                             "revlines", "lines2tab", "chksum", "md5"})
        QTest::newRow(tool) << QString::fromLatin1(tool) << 3000 << seed++;
}

void ReferenceToolsTest::randomAgainstReference()
{
    QFETCH(QString, tool);
    QFETCH(int, runs);
    QFETCH(quint32, seed);
    QRandomGenerator rng(seed);
    const bool lines = tool == u"uniq" || tool == u"revlines" || tool == u"lines2tab";
    for (int i = 0; i < runs; ++i) {
        QString in;
        if (tool == u"chksum")
            in = i % 4 == 0 ? randomPieces(rng, wideAlphabet(true), 30) : randomSumList(rng, true);
        else if (i % 3 == 0)
            in = randomPieces(rng, spaceyAlphabet(), i % 10 ? 60 : 600);
        else
            in = randomPieces(rng, lines ? lineAlphabet(true) : wideAlphabet(true),
                              i % 10 ? 40 : 400);
        const bool escape = rng.bounded(2) == 0;
        const QString want = reference(tool, in, escape);
        const QString got = product(tool, in, escape);
        // Printed before the comparison ends the test, because QCOMPARE shows the two results but
        // not the input that led to them.
        if (got != want)
            qWarning() << "input" << visible(in) << "escape" << escape;
        QCOMPARE(visible(got), visible(want));
    }
}

// White space is found and collapsed eight units at a time: runs of one to
// three blanks (space, TAB, CR, LF) starting at every position around the
// edges of the first two lane groups, in texts of 15 to 17 units.
void ReferenceToolsTest::blanksAtLaneEdges_data()
{
    QTest::addColumn<QString>("text");
    const QStringList runs = {" ", "\t", "\r\n", "  ", " \t ", "\n\n\n"};
    for (const int size : {15, 16, 17}) {
        for (const QString &run : runs) {
            for (const int at : {0, 6, 7, 8, 9, 14, 15, 16}) {
                // A run that would stick out past the end is skipped, so the text keeps its size.
                // In a text of 16, "\r\n" at 7 covers units 7 and 8, one on each side of the
                // border between the two groups of eight.
                if (at + run.size() > size)
                    continue;
                QString text = QStringLiteral("abcdefghijklmnopq").left(size);
                text.replace(at, run.size(), run);
                QTest::newRow(qPrintable(QStringLiteral("%1 at %2 of %3")
                                             .arg(QString::fromLatin1(visible(run)))
                                             .arg(at)
                                             .arg(size)))
                    << text;
            }
        }
    }
}

void ReferenceToolsTest::blanksAtLaneEdges()
{
    QFETCH(QString, text);
    // Makes a fresh deep copy with no other owner and hands it over as a temporary. The tools are
    // thus checked on both a named string and a temporary, and text itself must stay unchanged for
    // the reference calls.
    const auto own = [&text] { return QString(text.constData(), text.size()); };
    QCOMPARE(visible(trimWS(text)), visible(ref::trimWS(text)));
    QCOMPARE(visible(trimWS(own())), visible(ref::trimWS(text)));
    for (const bool escape : {true, false}) {
        QCOMPARE(visible(trimSpaces(text, escape)), visible(ref::trimSpaces(text, escape)));
        QCOMPARE(visible(trimSpaces(own(), escape)), visible(ref::trimSpaces(text, escape)));
    }
}

void ReferenceToolsTest::largeAgainstReference_data()
{
    // Past the counting blocks of a million characters, and many lines.
    QTest::addColumn<QString>("tool");
    QTest::addColumn<int>("tokens");
    QTest::addColumn<bool>("escape");
    for (const char *tool : {"trimWS", "count", "revlines", "lines2tab", "md5"})
        QTest::newRow(tool) << QString::fromLatin1(tool) << 1000000 << false;
    for (const char *tool : {"trim", "reverse"}) {
        for (const bool escape : {false, true}) {
            QTest::addRow("%s %s", tool, escape ? "escape" : "plain")
                << QString::fromLatin1(tool) << 1000000 << escape;
        }
    }
    // Fewer pieces than above, as the reference sorts the lines one step at a time. The 0 for
    // chksum is not a length: that input is built from whole lists, and the number only enters the
    // seed.
    QTest::newRow("uniq") << "uniq" << 150000 << false;
    QTest::newRow("chksum") << "chksum" << 0 << false;
}

void ReferenceToolsTest::largeAgainstReference()
{
    QFETCH(QString, tool);
    QFETCH(int, tokens);
    QFETCH(bool, escape);
    // The seed depends on the row alone, so a row gives the same text on each run, and the two
    // escape settings of one tool get different texts.
    QRandomGenerator rng(quint32(tokens) + quint32(escape));
    const QStringList alphabet = tool == u"uniq" || tool == u"revlines" || tool == u"lines2tab"
                                     ? lineAlphabet(true)
                                 : rng.bounded(2) ? wideAlphabet(true)
                                                  : spaceyAlphabet();
    QString in;
    if (tool == u"chksum") {
        for (int i = 0; i < 400; ++i)
            in += randomSumList(rng, true);
    } else {
        in.reserve(tokens * 2);
        for (int i = 0; i < tokens; ++i)
            in += alphabet.at(int(rng.bounded(int(alphabet.size()))));
    }
    const QString want = reference(tool, in, escape);
    const QString got = product(tool, in, escape);
    // The sizes come first, as two numbers say more about a failure than the plain yes or no of
    // the full comparison below.
    QCOMPARE(got.size(), want.size());
    QVERIFY(got == want);
}

void ReferenceToolsTest::uniqTiesAgainstReference_data()
{
    // Past 65,536 lines, through the step-by-step shell sort: lines from a
    // pool smaller than their number (repeats), tying on long prefixes.
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("distinct");
    QTest::addColumn<int>("lines");
    // All three rows draw 70000 lines from smaller pools, so repeats are certain. The binary
    // digits make long shared prefixes likely, and the paths tie on the whole prefix before their
    // 5 digits decide.
    QTest::newRow("binary digests") << "01" << 32 << QString() << 50000 << 70000;
    QTest::newRow("md5 digests") << "0123456789abcdef" << 32 << QString() << 60000 << 70000;
    QTest::newRow("paths in common")
        << "0123456789" << 5 << "C:\\Users\\me\\data\\" << 30000 << 70000;
}

void ReferenceToolsTest::uniqTiesAgainstReference()
{
    QFETCH(QString, digits);
    QFETCH(int, length);
    QFETCH(QString, prefix);
    QFETCH(int, distinct);
    QFETCH(int, lines);
    QRandomGenerator rng(quint32(lines + distinct));
    QStringList pool;
    for (int i = 0; i < distinct; ++i) {
        QString s = prefix;
        for (int k = 0; k < length; ++k)
            s += digits.at(int(rng.bounded(int(digits.size()))));
        pool << s;
    }
    QString in;
    for (int i = 0; i < lines; ++i)
        in += pool.at(int(rng.bounded(distinct))) + crlf;
    const QString want = ref::uniq(in);
    const QString got = uniqText(in);
    QCOMPARE(got.size(), want.size());
    QVERIFY(got == want);
}

void ReferenceToolsTest::routesAgainstReference()
{
    QRandomGenerator rng(20261222);
    for (const Checked &c : checked) {
        const Route &route = routeOf(c.format);
        // Confirms that the index in routeOf() found the route meant, before its results are
        // judged.
        QCOMPARE(QByteArray(route.slug), QByteArray(c.slug));
        for (int i = 0; i < 1500; ++i) {
            const QString upper = randomInput(rng, c.format, true);
            // The lower pane is filled at random although the reference does not get it: decoding
            // must not depend on it.
            const QString lower = randomPieces(rng, wideAlphabet(true), 5);
            const bool escape = rng.bounded(2) == 0;
            const auto got = runRoute(route, Direction::Decode, upper, lower, escape, {});
            // A pane that is empty or holds only spaces must give no result at all. The test uses
            // ref::trim, so a lone TAB or line break still counts as input.
            if (ref::trim(upper).isEmpty()) {
                QVERIFY2(!got, visible(upper).constData());
                continue;
            }
            QVERIFY2(got, visible(upper).constData());
            const QString want = ref::decodeRoute(c.format, upper, escape);
            if (got->text != want)
                qWarning() << c.slug << "upper" << visible(upper) << "escape" << escape;
            QCOMPARE(visible(got->text), visible(want));
            QVERIFY(!got->verdict);
        }
        // Only "Text Reverse" has an encode direction among these.
        if (c.format != Format::Reverse)
            QVERIFY(!runRoute(route, Direction::Encode, QString(), QStringLiteral("ab"), true, {}));
    }
}

void ReferenceToolsTest::emptyInputRule_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<bool>("converted");
    for (const Checked &c : checked) {
        const int f = int(c.format);
        // The format travels as an int and is cast back in the test. In the last row SumCompare
        // sees a single line and gives an empty text, which must still count as converted.
        QTest::addRow("%s: empty", c.slug) << f << "" << false;
        QTest::addRow("%s: spaces only", c.slug) << f << "   " << false;
        QTest::addRow("%s: CR LF only", c.slug) << f << "\r\n" << true;
        QTest::addRow("%s: TAB only", c.slug) << f << "\t" << true;
        QTest::addRow("%s: one checksum line", c.slug) << f << "  ab x  " << true;
    }
}

void ReferenceToolsTest::emptyInputRule()
{
    // Only spaces count as nothing; every other input is converted, and an
    // empty result is still a result.
    QFETCH(int, format);
    QFETCH(QString, upper);
    QFETCH(bool, converted);
    const auto got = runRoute(routeOf(Format(format)), Direction::Decode, upper,
                              QStringLiteral("kept"), false, {});
    QCOMPARE(bool(got), converted);
    if (got)
        QCOMPARE(visible(got->text), visible(ref::decodeRoute(Format(format), upper, false)));
}

void ReferenceToolsTest::reverseEncodeRoute()
{
    // The lower pane, untrimmed, reversed into the upper one by the same rule.
    const Route &route = routeOf(Format::Reverse);
    QVERIFY(!route.forced);
    QRandomGenerator rng(4242);
    for (int i = 0; i < 2000; ++i) {
        const QString lower = randomPieces(rng, wideAlphabet(true), 40);
        const QString upper = randomPieces(rng, wideAlphabet(true), 5);
        const bool escape = rng.bounded(2) == 0;
        const auto got = runRoute(route, Direction::Encode, upper, lower, escape, {});
        // Encoding takes the lower pane untrimmed, so only a truly empty one gives no result;
        // spaces alone are reversed like other text.
        if (lower.isEmpty()) {
            QVERIFY(!got);
            continue;
        }
        QVERIFY(got);
        QCOMPARE(visible(got->text), visible(ref::reverse(lower, escape)));
    }
    const auto spacesOnly =
        runRoute(route, Direction::Encode, QString(), QStringLiteral(" a "), false, {});
    QVERIFY(spacesOnly);
    QCOMPARE(spacesOnly->text, QStringLiteral(" a "));
}

void ReferenceToolsTest::compare_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("verdict");
    QTest::newRow("abc abc") << "abc"
                             << "abc" << int(Verdict::Ident);
    QTest::newRow("Abc abc") << "Abc"
                             << "abc" << int(Verdict::Case);
    QTest::newRow("abc, abc space") << "abc"
                                    << "abc " << int(Verdict::Ws);
    QTest::newRow("line break is whitespace") << "x\r\ny"
                                              << "x y" << int(Verdict::Ws);
    QTest::newRow("ABC, abc space") << "ABC"
                                    << "abc " << int(Verdict::WsCase);
    QTest::newRow("a TAB b, A two spaces B") << "a\tb"
                                             << "A  B" << int(Verdict::WsCase);
    QTest::newRow("a space b, ab") << "a b"
                                   << "ab" << int(Verdict::Diff);
    // A TAB is not empty for the route, but trimWS removes it, so the two sides differ in white
    // space only.
    QTest::newRow("TAB against empty") << "\t"
                                       << "" << int(Verdict::Ws);
    QTest::newRow("word against empty") << "word"
                                        << "" << int(Verdict::Diff);
    QTest::newRow("leading space rules out IDENT") << " a"
                                                   << "a" << int(Verdict::Ws);
    QTest::newRow("456719 spaces against one")
        << QStringLiteral("x") + spaces(456719) + QStringLiteral("y") << "x y" << int(Verdict::Ws);
    QTest::newRow("astral case") << deseretCapital << deseretSmall << int(Verdict::Case);
    QTest::newRow("dotted capital I lowers to i")
        << QStringLiteral("\u0130") << "i" << int(Verdict::Case);
}

void ReferenceToolsTest::compare()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, verdict);
    QCOMPARE(int(ref::compText(a, b)), verdict);
    QCOMPARE(int(compText(a, b)), verdict);
    // The verdict must not depend on which text comes first, so both orders are checked.
    QCOMPARE(int(compText(b, a)), verdict);
    // The route gives the verdict and hands the output pane its own text.
    const auto decode = runRoute(routeOf(Format::Compare), Direction::Decode, a, b, true, {});
    if (ref::trim(a).isEmpty()) {
        QVERIFY(!decode);
    } else {
        QVERIFY(decode);
        QCOMPARE(int(*decode->verdict), verdict);
        QCOMPARE(decode->text, b);
    }
}

void ReferenceToolsTest::compareRandom()
{
    // Pairs made alike, then changed a little, so every verdict turns up.
    QRandomGenerator rng(777);
    const QStringList alphabet = wideAlphabet(true);
    // Counts how often each verdict was expected. The index is the enum value, which must
    // therefore lie between 0 and 4.
    std::array<int, 5> seen{};
    for (int i = 0; i < 4000; ++i) {
        const QString a = randomPieces(rng, alphabet, 20);
        QString b;
        switch (rng.bounded(5)) {
        case 0:
            b = a;
            break;
        case 1:
            b = test::upperByTable(a);
            break;
        case 2:
            // A space first becomes TAB, CR, LF and space, and then the LF turns into a space as
            // well. trimWS makes one space of it again, so such pairs differ in white space only.
            b = test::replaced(test::replaced(a, sp, QStringLiteral("\t\r\n ")), lf,
                               QStringLiteral(" "));
            break;
        case 3:
            // Doubled spaces, lower case and a TAB at the end together give WsCase, or just Ws
            // when the text has no capitals to lower.
            b = test::lowerByTable(test::replaced(a, sp, QStringLiteral("  "))) + tab;
            break;
        default:
            b = randomPieces(rng, alphabet, 20);
            break;
        }
        const Verdict want = ref::compText(a, b);
        ++seen[size_t(want)];
        if (compText(a, b) != want)
            qWarning() << "a" << visible(a) << "b" << visible(b);
        QCOMPARE(int(compText(a, b)), int(want));
        QCOMPARE(int(compText(b, a)), int(want));

        const bool decode = rng.bounded(2) == 0;
        const auto got = runRoute(routeOf(Format::Compare),
                                  decode ? Direction::Decode : Direction::Encode, a, b, true, {});
        // The two directions have different rules for nothing: decoding ignores end spaces in a,
        // encoding asks only whether b is empty. The text returned is that of the other pane.
        const bool empty = decode ? ref::trim(a).isEmpty() : b.isEmpty();
        if (empty) {
            QVERIFY(!got);
            continue;
        }
        QVERIFY(got);
        QCOMPARE(int(*got->verdict), int(want));
        QCOMPARE(got->text, decode ? b : a);
    }
    // Guards the test itself: if a change to the alphabet or the cases made a verdict rare, 20 or
    // fewer among 4000 pairs, this fails with the number of that verdict.
    for (int k = 0; k < 5; ++k)
        QVERIFY2(seen[size_t(k)] > 20, qPrintable(QString::number(k)));
}

void ReferenceToolsTest::md5Rfc1321_data()
{
    vorlix::test::addRfc1321Rows();
}

void ReferenceToolsTest::md5Rfc1321()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, digest);
    QCOMPARE(ref::md5(message), digest);
    QCOMPARE(md5Bytes(message, 0, message.size()), digest);
    // textMd5 turns the text back into bytes of the code page, so the digests agree only as long
    // as each character returns to the byte it came from.
    QCOMPARE(textMd5(QString::fromLatin1(message)), digest);
}

void ReferenceToolsTest::md5BytesSlices()
{
    // Every length around the 64-byte block and its padding, at any offset.
    QRandomGenerator rng(1321);
    for (int i = 0; i < 1500; ++i) {
        const QByteArray bytes = vorlix::test::randomBytes(rng, i < 300 ? 200 : 3000);
        const qsizetype first = bytes.isEmpty() ? 0 : qsizetype(rng.bounded(int(bytes.size())));
        // The count may be 0 and may reach exactly to the end, but not past it: first plus count
        // stays within the buffer.
        const qsizetype count = qsizetype(rng.bounded(int(bytes.size() - first) + 1));
        const QString got = md5Bytes(bytes, first, count);
        QCOMPARE(got.size(), 32);
        QCOMPARE(got, ref::md5(bytes.mid(first, count)));
    }
    // The buffer past the 32 digits is not the routine's.
    char buffer[40];
    // MDStringFix fills exactly 32 characters and adds no end mark: the byte after them must still
    // be '#'. A caller may not read the buffer as a C string without ending it first.
    std::memset(buffer, '#', sizeof buffer);
    MDStringFix("abc", 3, buffer);
    QCOMPARE(QByteArray(buffer, 32), QByteArray("900150983cd24fb0d6963f7d28e17f72"));
    QCOMPARE(QByteArray(buffer + 32, 8), QByteArray(8, '#'));
}

void ReferenceToolsTest::cliExamples_data()
{
    vorlix::test::addCliColumns();
    // Escape is on unless the command line says otherwise, so only the cleared state adds an
    // argument.
    const auto args = [](const char *slug, bool escape = true) {
        QStringList a = {QString::fromLatin1(slug)};
        if (!escape)
            a << QStringLiteral("--no-escape");
        return a;
    };
    QTest::newRow("count") << args("count") << QByteArray("one two  three\r\nfour")
                           << QByteArray("lines\t2\r\nwords\t4\r\nchars\t20");
    QTest::newRow("count sees leading space") << args("count") << QByteArray(" a b \r\n")
                                              << QByteArray("lines\t2\r\nwords\t2\r\nchars\t7");
    QTest::newRow("count spaces only") << args("count") << QByteArray("   ") << QByteArray();
    QTest::newRow("lower keeps spaces")
        << args("lower") << QByteArray("  ABC") << QByteArray("  abc");
    QTest::newRow("upper") << args("upper") << QByteArray("a\xc3\xa9\r\n")
                           << QByteArray("A\xc3\x89\r\n");
    QTest::newRow("trim escape cleared")
        << args("trim", false) << QByteArray("a\t b  \r\n  c ") << QByteArray("a b c");
    QTest::newRow("trim escape ticked")
        << args("trim") << QByteArray("a\t b  \r\n  c ") << QByteArray("a b \r\n c");
    QTest::newRow("reverse escape cleared")
        << args("reverse", false) << QByteArray("ab\r\ncd") << QByteArray("dc\r\nba");
    QTest::newRow("reverse escape ticked")
        << args("reverse") << QByteArray("ab\r\ncd") << QByteArray("dc\n\rba");
    QTest::newRow("reverse trims spaces")
        << args("reverse") << QByteArray("  abc  ") << QByteArray("cba");
    // The literals are split before the letter because a hex escape takes in all hex digits that
    // follow: "\x80b" would be read as one number.
    QTest::newRow("reverse astral") << args("reverse")
                                    << QByteArray("a\xf0\x9f\x98\x80"
                                                  "b")
                                    << QByteArray("b\xf0\x9f\x98\x80"
                                                  "a");
    QTest::newRow("reverse encode keeps spaces")
        << QStringList{QStringLiteral("reverse"), QStringLiteral("--encode")} << QByteArray(" ab ")
        << QByteArray(" ba ");
    QString caseText;
    QString caseLower;
    QString caseUpper;
    // One long text holds all the pairs, each followed by a space. The last space stays too, as
    // these two routes do not trim.
    for (const test::CasePair &p : test::casePairs) {
        caseText += ucs4(p.c) + sp;
        caseLower += ucs4(p.lower) + sp;
        caseUpper += ucs4(p.upper) + sp;
    }
    QTest::newRow("lower: every case pair")
        << args("lower") << caseText.toUtf8() << caseLower.toUtf8();
    QTest::newRow("upper: every case pair")
        << args("upper") << caseText.toUtf8() << caseUpper.toUtf8();
    QTest::newRow("uniq") << args("uniq") << QByteArray("B\r\na\r\nA\r\nb\r\n\r\nb")
                          << QByteArray("A\r\nB\r\na\r\nb\r\n");
    QTest::newRow("uniq single line") << args("uniq") << QByteArray("  a  ") << QByteArray("a");
    QTest::newRow("revlines") << args("revlines") << QByteArray("a\r\nb\r\n")
                              << QByteArray("\r\nb\r\na\r\n");
    QTest::newRow("lines2tab") << args("lines2tab")
                               << QByteArray("name\r\nstreet\r\n\r\nname2\r\nstreet2\r\n")
                               << QByteArray("name\tstreet\r\nname2\tstreet2");
    QTest::newRow("lines2tab odd breaks")
        << args("lines2tab") << QByteArray("a\r\n\r\n\r\nb") << QByteArray("a\r\nb");
    QTest::newRow("lines2tab three spaces")
        << args("lines2tab") << QByteArray("a   \r\nb") << QByteArray("a\tb");
    // AB and ab form a group despite their case and are printed in lower case; cd has no partner
    // and goes under DIFF.
    QTest::newRow("sumcompare") << args("sumcompare") << QByteArray("AB x\r\nab y\r\ncd z")
                                << QByteArray("DIFF:\r\ncd z\r\n\r\nOK:\r\nab y\r\nab x\r\n");
    QTest::newRow("sumcompare one line")
        << args("sumcompare") << QByteArray("ab x") << QByteArray();
    QTest::newRow("md5 abc") << args("md5") << QByteArray("abc")
                             << QByteArray("900150983cd24fb0d6963f7d28e17f72");
    QTest::newRow("md5 sees the spaces")
        << args("md5") << QByteArray(" abc ") << ref::md5(" abc ").toLatin1();
}

void ReferenceToolsTest::cliExamples()
{
    vorlix::test::verifyCliRow();
}

void ReferenceToolsTest::cliAgainstReference()
{
    // Valid UTF-8 only on this road: no lone surrogates.
    QRandomGenerator rng(65);
    for (const Checked &c : checked) {
        for (int i = 0; i < 30; ++i) {
            const QString upper = randomInput(rng, c.format, false);
            const bool escape = rng.bounded(2) == 0;
            QStringList args = {QString::fromLatin1(c.slug)};
            if (!escape)
                args << QStringLiteral("--no-escape");
            const auto run = vorlix::test::runCli(args, upper.toUtf8());
            QVERIFY2(vorlix::test::wroteWholeResult(run), run.err.constData());
            // When the route has no result the tool must write nothing, so the expected output is
            // empty without asking the reference.
            const QByteArray want = ref::trim(upper).isEmpty()
                                        ? QByteArray()
                                        : ref::decodeRoute(c.format, upper, escape).toUtf8();
            if (run.out != want)
                qWarning() << c.slug << "input" << visible(upper) << "escape" << escape;
            QCOMPARE(run.out, want);
        }
    }
    for (int i = 0; i < 30; ++i) {
        const QString lower = randomPieces(rng, wideAlphabet(false), 30);
        const bool escape = rng.bounded(2) == 0;
        QStringList args = {QStringLiteral("reverse"), QStringLiteral("--encode")};
        if (!escape)
            args << QStringLiteral("--no-escape");
        const auto run = vorlix::test::runCli(args, lower.toUtf8());
        QCOMPARE(run.exitCode, 0);
        // An empty lower pane writes nothing and still ends with exit code 0, as checked on the
        // line above.
        QCOMPARE(run.out, lower.isEmpty() ? QByteArray() : ref::reverse(lower, escape).toUtf8());
    }
}

void ReferenceToolsTest::cliCompare()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString upperPath = dir.filePath(QStringLiteral("upper"));
    const QString lowerPath = dir.filePath(QStringLiteral("lower"));
    // Indexed by the Verdict value below, so the captions have to stand in the order of that enum.
    static const char *captions[] = {"IDENT", "case", "ws", "ws-case", "diff"};
    QRandomGenerator rng(3);
    const QStringList alphabet = wideAlphabet(false);
    for (int i = 0; i < 40; ++i) {
        const QString a = randomPieces(rng, alphabet, 12);
        QString b;
        // Goes through the five shapes in turn, not at random, so each comes up 8 times in the 40
        // rounds.
        switch (i % 5) {
        case 0:
            b = a;
            break;
        case 1:
            b = test::upperByTable(a);
            break;
        case 2:
            b = a + QStringLiteral(" \r\n");
            break;
        case 3:
            b = test::upperByTable(a) + tab;
            break;
        default:
            b = randomPieces(rng, alphabet, 12);
            break;
        }
        for (const auto &[path, text] : {std::pair{upperPath, a}, std::pair{lowerPath, b}}) {
            // The same two files are written anew each round. Truncate keeps the tail of a longer
            // earlier text out, and the QFile closes at the end of each pass, so both texts are on
            // disk before the tool starts.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text.toUtf8());
        }
        const auto run = vorlix::test::runCli({QStringLiteral("compare"), upperPath, lowerPath});
        const QByteArray caption = captions[int(ref::compText(a, b))];
        QCOMPARE(run.out, caption + '\n');
        // Only identical texts end with 0. The other four verdicts, a mere case difference among
        // them, end with 1.
        QCOMPARE(run.exitCode, caption == "IDENT" ? 0 : 1);
    }
}

// Runs the tests without a GUI application. The moc output is included below because the class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ReferenceToolsTest)
#include "tst_reference_tools.moc"
