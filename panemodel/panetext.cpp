#include "panemodel/panetext.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorlix {

QChar displayChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x20)
        return u == u'\t' ? c : QChar(char16_t(0x2400 + u)); // control pictures
    if (u == 0x7F)
        return QChar(char16_t(0x2421));
    // The editor turns these into breaks.
    if (u == 0x2029)
        return QChar(char16_t(0x00B6));
    if (u == 0x2028)
        return QChar(char16_t(0x2424));
    if (u == 0xFDD0 || u == 0xFDD1)
        return QChar(char16_t(0xFFFD));
    return c;
}

void appendDisplay(QStringView run, QString &display)
{
    const char16_t *p = run.utf16();
    const qsizetype n = run.size();
    qsizetype copied = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (!needsStandIn(p[i]))
            continue;
        display.append(QStringView(p + copied, i - copied));
        display.append(displayChar(QChar(p[i])));
        copied = i + 1;
    }
    display.append(QStringView(p + copied, n - copied));
}

qsizetype softBreakAfter(QStringView text, qsizetype start)
{
    const qsizetype cut = start + maxBlockLength;
    const bool parts = text[cut - 1].isHighSurrogate() && text[cut].isLowSurrogate();
    return parts ? cut - 1 : cut;
}

qsizetype findBreak(QStringView text, qsizetype from)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16('\r');
    const __m128i lf = _mm_set1_epi16('\n');
    for (; from + 8 <= n; from += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + from));
        const int hits =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf)));
        if (hits != 0)
            return from + (__builtin_ctz(unsigned(hits)) >> 1);
    }
#endif
    for (; from < n; ++from) {
        if (p[from] == u'\r' || p[from] == u'\n')
            return from;
    }
    return n;
}

void renderText(QStringView text, DisplayBlock last, QString &display,
                std::vector<DisplayBlock> &blocks)
{
    display.reserve(display.size() + text.size() + text.size() / maxBlockLength + 1);
    const qsizetype n = text.size();
    qsizetype paragraph = 0; // display characters of the document block so far
    auto endBlock = [&](qint32 length, Break brk) {
        const bool joined = brk != Break::Soft && paragraph + length + 1 <= maxBlockLength;
        blocks.push_back({length, brk, joined});
        display.append(joined ? QChar(QChar::LineSeparator) : QChar(u'\n'));
        paragraph = joined ? paragraph + length + 1 : 0;
    };
    qsizetype start = 0;
    while (true) {
        const qsizetype end = findBreak(text, start);
        // Whole display lines of the block limit first; a line of exactly
        // the limit needs no soft break.
        while (end - start > maxBlockLength) {
            const qsizetype cut = softBreakAfter(text, start);
            appendDisplay(text.sliced(start, cut - start), display);
            endBlock(qint32(cut - start), Break::Soft);
            start = cut;
        }
        appendDisplay(text.sliced(start, end - start), display);
        const auto length = qint32(end - start);
        if (end == n) {
            blocks.push_back({length, last.brk, last.joined});
            return;
        }
        const bool pair = text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n';
        endBlock(length, pair ? Break::CrLf : text[end] == u'\r' ? Break::Cr : Break::Lf);
        start = end + (pair ? 2 : 1);
    }
}

QString normalizeBreaks(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (true) {
        const qsizetype end = findBreak(text, start);
        out.append(text.sliced(start, end - start));
        if (end == n)
            return out;
        out.append(u"\r\n");
        start = end + (text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n' ? 2 : 1);
    }
}

void LineIndex::rebuild(QStringView text, qsizetype unchangedPrefix)
{
    // Whether a position starts a line depends only on the characters up to
    // and including the one after it (a soft break moves back before a pair).
    m_starts.erase(std::lower_bound(m_starts.begin(), m_starts.end(), unchangedPrefix - 1),
                   m_starts.end());
    if (m_starts.empty())
        m_starts.push_back(0);
    if (unchangedPrefix == 0)
        m_longest = 0;
    const qsizetype n = text.size();
    qsizetype start = m_starts.back();
    while (true) {
        const qsizetype end = findBreak(text, start);
        while (end - start > maxBlockLength) {
            start = softBreakAfter(text, start);
            m_starts.push_back(start);
            m_longest = maxBlockLength;
        }
        m_longest = qMax(m_longest, end - start);
        if (end == n)
            return;
        start = end + (text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n' ? 2 : 1);
        m_starts.push_back(start);
    }
}

qsizetype LineIndex::lineEnd(QStringView text, qsizetype line) const
{
    if (line + 1 >= lineCount())
        return text.size();
    const qsizetype start = lineStart(line);
    const qsizetype next = lineStart(line + 1);
    const QChar last = text[next - 1];
    if (last == u'\n')
        return next - 2 >= start && text[next - 2] == u'\r' ? next - 2 : next - 1;
    return last == u'\r' ? next - 1 : next;
}

qsizetype LineIndex::lineOf(qsizetype textPos) const
{
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), textPos);
    return qMax<qsizetype>(0, (after - m_starts.begin()) - 1);
}

qsizetype commonPrefix(QStringView a, QStringView b)
{
    const qsizetype n = qMin(a.size(), b.size());
    const char16_t *p = a.utf16();
    const char16_t *q = b.utf16();
    if (p == q)
        return n;
    // Whole chunks with memcmp, then the chunk that differs one by one.
    constexpr qsizetype chunk = 4096;
    qsizetype i = 0;
    while (i + chunk <= n && std::memcmp(p + i, q + i, chunk * sizeof(char16_t)) == 0)
        i += chunk;
    while (i < n && p[i] == q[i])
        ++i;
    return i;
}

} // namespace vorlix
