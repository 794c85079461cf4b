#include "tools/chartools.h"

#include "text/codepage.h"
#include "text/pagewarmer.h"
#include "text/piecestate.h"
#include "text/simd.h"
#include "text/stringkit.h"
#include "tools/textscan.h"

#include <algorithm>
#include <utility>

namespace vorlix {

using scan::countOf;
using scan::countWhere;

namespace {

constexpr char16_t space = u' ';

// Function objects, not function pointers, so the collapse loop inlines them;
// `lanes` is the same test on eight characters at once.
struct IsLineOrTab
{
    bool operator()(char16_t c) const { return c == u'\t' || c == u'\r' || c == u'\n'; }
#if VORLIX_SIMD
    static simd::Lanes lanes(simd::Lanes v)
    {
        using namespace simd;
        return either(equal(v, u'\t'), either(equal(v, u'\r'), equal(v, u'\n')));
    }
#endif
};

struct IsTab
{
    bool operator()(char16_t c) const { return c == u'\t'; }
#if VORLIX_SIMD
    static simd::Lanes lanes(simd::Lanes v)
    {
        return simd::equal(v, u'\t');
    }
#endif
};

bool isGap(char16_t c)
{
    return c == space || c == u'\t' || c == u'\n';
}

// Writes p[0, n) to `o` with each character for which `blank` holds read as a
// space, every run of spaces as one space and no space before the first other
// character; returns how many were written. `state` carries a run across
// calls: a run's space is written only once a character follows it, so a run
// at the end goes. One pass: a run of any length collapses, unlike a fixed
// chain of replacements. Every character is stored and only the write
// position moves by condition, so text full of short words costs no
// mispredicted branches.
//
// Unless a held space is written first, the write position never passes the
// read position, so the only copy of a text is collapsed where it stands.
template <typename Blank>
qsizetype collapseInto(const char16_t *p, qsizetype n, char16_t *o, TrimStream::State &state,
                       Blank blank)
{
    const auto isBlank = [blank](char16_t c) { return c == space || blank(c); };
    qsizetype i = 0;
    if (!state.started) {
        while (i < n && isBlank(p[i]))
            ++i;
        state.started = i < n;
    }
    // A run keeps its first blank, as a space.
    qsizetype w = 0;
    bool prevBlank = false;
    if (state.held) {
        o[w++] = space;
        prevBlank = true;
        state.held = false;
    }
#if VORLIX_SIMD
    // Eight characters at a time: blanks found and mapped to spaces in
    // registers; a group with no blank after a blank, the common case, is
    // stored whole, and only the others are compacted one by one.
    using namespace simd;
    const Lanes spaces = splat(space);
    for (; i + 8 <= n; i += 8) {
        const Lanes v = load(p + i);
        const Lanes b = either(equal(v, spaces), Blank::lanes(v));
        const Lanes mapped = either(butNot(v, b), both(b, spaces));
        const unsigned drop = byteMask(both(b, shiftedByOne(b, prevBlank)));
        prevBlank = lastSet(b);
        if (drop == 0) {
            store(o + w, mapped);
            w += 8;
            continue;
        }
        char16_t m[8];
        store(m, mapped);
        for (int k = 0; k < 8; ++k) {
            o[w] = m[k];
            w += qsizetype(((drop >> (2 * k)) & 1) == 0);
        }
    }
#endif
    for (; i < n; ++i) {
        const char16_t c = p[i];
        const bool b = isBlank(c);
        // A mask, not a conditional: the compiler would make that a branch.
        const auto mask = char16_t(-int(b));
        o[w] = char16_t((c & ~mask) | (space & mask));
        w += qsizetype(!(b & prevBlank));
        prevBlank = b;
    }
    if (w > 0 && o[w - 1] == space) {
        --w; // the space of the run at the end, until a character follows
        state.held = true;
    }
    return w;
}

// The whole text, where it stands when it is the only copy.
template <typename Blank>
QString collapseSpaces(QString text, Blank blank, const StopAsked &stop = {})
{
    QString out;
    const char16_t *p = takeOrAllocate(text, out);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    TrimStream::State state;
    StopPacer pace(stop);
    qsizetype w = 0;
    // In blocks, as a stream collapses its pieces: the result is the same.
    const bool whole = inStoppableBlocks(out.size(), pace, [&](qsizetype begin, qsizetype end) {
        w += collapseInto(p + begin, end - begin, o + w, state, blank);
    });
    if (!whole)
        return {};
    out.truncate(w);
    return out;
}

bool hasSurrogate(const char16_t *p, qsizetype n)
{
    // No early exit, so the loop vectorises.
    unsigned any = 0;
    for (qsizetype i = 0; i < n; ++i)
        any |= unsigned(char16_t(p[i] - 0xD800u) < 0x800u);
    return any != 0;
}

// Every CR is the first half of a CR LF and every LF the second, as in
// text the panes hold: a CR exactly where an LF follows.
bool onlyCrLfBreaks(const char16_t *p, qsizetype n)
{
    if (n == 0)
        return true;
    unsigned bad = unsigned(p[0] == u'\n') | unsigned(p[n - 1] == u'\r');
    for (qsizetype i = 0; i + 1 < n; ++i)
        bad |= unsigned(p[i] == u'\r') ^ unsigned(p[i + 1] == u'\n');
    return bad == 0;
}

// Words as "Text Count" sees them: CRs removed, then runs between gaps.
// `afterGap` says whether the character before p[0], CRs passed over, was a
// gap (or the start of the text).
qsizetype wordStartsSlow(const char16_t *p, qsizetype n, bool afterGap)
{
    qsizetype starts = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c == u'\r')
            continue;
        const bool gap = isGap(c);
        starts += qsizetype(!gap & afterGap);
        afterGap = gap;
    }
    return starts;
}

// The same, looking only at each character and the one before. That is only
// wrong for a word character after a CR, where the character before the CRs
// decides; CRs come in CR LF pairs almost always, so that case takes the slow
// path.
qsizetype wordStarts(const char16_t *p, qsizetype n, bool afterGap)
{
    if (n == 0)
        return 0;
    const auto isWord = [](char16_t c) { return !isGap(c) & (c != u'\r'); };
    const qsizetype starts =
        qsizetype(isWord(p[0]) & afterGap) +
        countWhere(1, n, [p, isWord](qsizetype i) { return isWord(p[i]) & isGap(p[i - 1]); });
    const qsizetype wordAfterCr =
        countWhere(1, n, [p, isWord](qsizetype i) { return isWord(p[i]) & (p[i - 1] == u'\r'); });
    return wordAfterCr ? wordStartsSlow(p, n, afterGap) : starts;
}

// Swaps every low surrogate directly followed by a high one: after a reversal
// those are exactly the pairs of the original, which must keep their order.
// (A high surrogate followed by a low one cannot be split, so pairs never
// overlap.)
void rejoinPairs(char16_t *o, qsizetype n)
{
    // Blocks without a surrogate are passed over whole: testing a block
    // vectorises, the walk through one does not (100 ms of a 100 MB reversal).
    constexpr qsizetype block = 64;
    qsizetype k = 0;
    while (k + 1 < n) {
        const qsizetype end = std::min(n, k + block);
        if (!hasSurrogate(o + k, end - k)) {
            k = end;
            continue;
        }
        // A pair may start at the block's last character: k then ends one past.
        while (k < end && k + 1 < n) {
            if (QChar::isLowSurrogate(o[k]) && QChar::isHighSurrogate(o[k + 1])) {
                std::swap(o[k], o[k + 1]);
                k += 2;
            } else {
                ++k;
            }
        }
    }
}

} // namespace

QString trimWS(QString a, const StopAsked &stop)
{
    return collapseSpaces(std::move(a), IsLineOrTab(), stop);
}

void CountStream::feed(QStringView piece, QString &)
{
    const char16_t *p = piece.utf16();
    const qsizetype n = piece.size();
    m_chars += n;
    m_lfs += countOf(p, n, u'\n');
    m_words += wordStarts(p, n, m_afterGap);
    qsizetype last = n - 1;
    while (last >= 0 && p[last] == u'\r')
        --last;
    if (last >= 0)
        m_afterGap = isGap(p[last]);
}

void CountStream::finish(QString &out) const
{
    // The spaces trimmed from the ends hold no LF and start no word, so the
    // counts of U and of T are the same; a text with no word counts one.
    out.append(u"lines\t").append(QString::number(m_lfs + 1));
    out.append(u"\r\nwords\t").append(QString::number(std::max<qsizetype>(m_words, 1)));
    out.append(u"\r\nchars\t").append(QString::number(m_chars));
}

QString countText(const QString &whole)
{
    return wholeResult(CountStream(), whole);
}

void CaseStream::map(QStringView text, QString &out) const
{
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char16_t *dst = reinterpret_cast<char16_t *>(out.data()) + at;
    if (m_mapping == Mapping::Lower)
        lowerCaseInto(text, dst);
    else
        upperCaseInto(text, dst);
}

void CaseStream::feed(QStringView piece, QString &out)
{
    if (piece.isEmpty())
        return;
    if (m_high != 0) {
        // With a low surrogate first in this piece it is one character.
        const char16_t held[2] = {m_high, piece.front().unicode()};
        const qsizetype units = QChar::isLowSurrogate(held[1]) ? 2 : 1;
        map(QStringView(held, units), out);
        piece = piece.sliced(units - 1);
        m_high = 0;
    }
    if (!piece.isEmpty() && piece.back().isHighSurrogate()) {
        m_high = piece.back().unicode();
        piece.chop(1);
    }
    map(piece, out);
}

bool CaseStream::feedReady(QStringView, ReadyPiece &ready, QString &out)
{
    if (m_high != 0)
        return false;
    if (out.isEmpty())
        out = std::move(ready.text);
    else
        out.append(ready.text);
    return true;
}

void CaseStream::finish(QString &out)
{
    if (m_high != 0)
        map(QStringView(&m_high, 1), out);
    m_high = 0;
}

void TrimStream::feed(QStringView piece, QString &out)
{
    // One more unit for a held space written first.
    const qsizetype at = out.size();
    out.resize(at + piece.size() + 1);
    char16_t *o = reinterpret_cast<char16_t *>(out.data()) + at;
    const qsizetype w = m_escape
                            ? collapseInto(piece.utf16(), piece.size(), o, m_state, IsTab())
                            : collapseInto(piece.utf16(), piece.size(), o, m_state, IsLineOrTab());
    out.truncate(at + w);
}

QString trimSpaces(QString text, bool escapeFlag)
{
    if (escapeFlag)
        return collapseSpaces(std::move(text), IsTab());
    return collapseSpaces(std::move(text), IsLineOrTab());
}

namespace {

// p[0, n) reversed into o[0, n): each CR LF comes out as LF CR.
bool reverseAsIs(const char16_t *p, qsizetype n, char16_t *o, StopPacer &pace)
{
    return inStoppableBlocks(n, pace, [&](qsizetype begin, qsizetype end) {
        std::reverse_copy(p + begin, p + end, o + (n - end));
    });
}

// What the panes hold: reversed whole, each CR LF would come out as LF CR,
// so CR and LF trade places as they are copied.
bool reverseTradingBreaks(const char16_t *p, qsizetype n, char16_t *o, StopPacer &pace)
{
    return inStoppableBlocks(n, pace, [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            const char16_t c = p[i];
            const bool cr = c == u'\r';
            const bool lf = c == u'\n';
            o[n - 1 - i] = char16_t(cr ? u'\n' : lf ? u'\r' : c);
        }
    });
}

// CRs go first, so a CR between the halves of a pair joins them. Written
// forwards with each LF as LF CR, then reversed whole.
bool reverseDroppingCr(const char16_t *p, qsizetype n, QString &out, StopPacer &pace)
{
    const qsizetype outSize = n + countOf(p, n, u'\n') - countOf(p, n, u'\r');
    // Each step stores two characters and keeps 0 (CR), 1 or 2 (LF CR) of
    // them; the spare two slots take the stores never kept.
    out = QString(outSize + 2, Qt::Uninitialized);
    const PageWarmer warmer(out);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    qsizetype w = 0;
    const bool whole = inStoppableBlocks(n, pace, [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            const char16_t c = p[i];
            o[w] = c;
            o[w + 1] = u'\r';
            w += qsizetype(c != u'\r') + qsizetype(c == u'\n');
        }
    });
    if (!whole || pace.passed(outSize))
        return false;
    std::reverse(o, o + outSize);
    out.truncate(outSize);
    return true;
}

} // namespace

QString reverseText(const QString &text, bool escapeFlag, const StopAsked &stop)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    StopPacer pace(stop);
    QString out;
    bool whole = false;
    if (escapeFlag || onlyCrLfBreaks(p, n)) {
        out = QString(n, Qt::Uninitialized);
        const PageWarmer warmer(out);
        char16_t *o = reinterpret_cast<char16_t *>(out.data());
        whole = escapeFlag ? reverseAsIs(p, n, o, pace) : reverseTradingBreaks(p, n, o, pace);
    } else {
        whole = reverseDroppingCr(p, n, out, pace);
    }
    if (!whole)
        return {};
    if (hasSurrogate(p, n)) {
        if (pace.passed(out.size()))
            return {};
        rejoinPairs(reinterpret_cast<char16_t *>(out.data()), out.size());
    }
    return out;
}

} // namespace vorlix
