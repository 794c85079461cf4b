#include "panemodel/panetext.h"

#include <algorithm>
#include <cstring>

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

namespace {

// Walks the display lines of `text` from `start`, a line start: calls
// line(start, end, break) for each, `end` where its shown characters end.
// The last line ends with Break::End.
template <typename Line> void forEachLine(QStringView text, qsizetype start, Line line)
{
    const qsizetype n = text.size();
    while (true) {
        const qsizetype end = findBreak(text, start);
        // A line of exactly the limit needs no soft break.
        while (end - start > maxBlockLength) {
            const qsizetype cut = softBreakAfter(text, start);
            line(start, cut, Break::Soft);
            start = cut;
        }
        if (end == n) {
            line(start, end, Break::End);
            return;
        }
        const Break brk = breakAt(text, end);
        line(start, end, brk);
        start = end + breakLength(brk);
    }
}

} // namespace

void renderText(QStringView text, DisplayBlock last, QString &display,
                std::vector<DisplayBlock> &blocks)
{
    display.reserve(display.size() + text.size() + text.size() / maxBlockLength + 1);
    qsizetype paragraph = 0; // display characters of the document block so far
    forEachLine(text, 0, [&](qsizetype start, qsizetype end, Break brk) {
        appendDisplay(text.sliced(start, end - start), display);
        const auto length = qint32(end - start);
        if (brk == Break::End) {
            blocks.push_back({length, last.brk, last.joined});
            return;
        }
        const bool joined = brk != Break::Soft && paragraph + length + 1 <= maxBlockLength;
        blocks.push_back({length, brk, joined});
        display.append(joined ? QChar(QChar::LineSeparator) : QChar(u'\n'));
        paragraph = joined ? paragraph + length + 1 : 0;
    });
}

QString normalizeBreaks(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype at = findBreak(text, 0);
    while (at < n && breakAt(text, at) == Break::CrLf)
        at = findBreak(text, at + 2);
    if (at == n)
        return text;
    QString out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype start = 0;
    while (true) {
        const qsizetype end = findBreak(text, start);
        out.append(text.sliced(start, end - start));
        if (end == n)
            return out;
        out.append(u"\r\n");
        start = end + breakLength(breakAt(text, end));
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
    forEachLine(text, m_starts.back(), [this](qsizetype start, qsizetype end, Break brk) {
        m_longest = qMax(m_longest, end - start);
        if (brk != Break::End)
            m_starts.push_back(end + breakLength(brk));
    });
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

TextPreparer::TextPreparer(QString before, qsizetype bound)
{
    m_prepared.bound = qBound(qsizetype(0), bound, before.size());
    m_prepared.before = std::move(before);
}

void TextPreparer::written(QStringView soFar)
{
    m_prepared.index.rebuild(soFar, m_seen);
    m_seen = soFar.size();
    PreparedText &p = m_prepared;
    const qsizetype reach = qMin(soFar.size(), p.bound);
    if (!m_differs && p.sharedPrefix < reach) {
        const qsizetype more = commonPrefix(QStringView(p.before).sliced(p.sharedPrefix),
                                            soFar.first(reach).sliced(p.sharedPrefix));
        p.sharedPrefix += more;
        m_differs = p.sharedPrefix < reach;
    }
}

PreparedText TextPreparer::finish(QStringView text)
{
    written(text);
    PreparedText &p = m_prepared;
    if (!m_differs && text.size() == p.before.size())
        p.sharedPrefix +=
            commonPrefix(QStringView(p.before).sliced(p.sharedPrefix), text.sliced(p.sharedPrefix));
    return std::move(m_prepared);
}

PreparedText prepareText(QStringView text, const QString &before)
{
    TextPreparer preparer(before, before.size());
    return preparer.finish(text);
}

Difference difference(QStringView before, QStringView after)
{
    const qsizetype prefix = commonPrefix(before, after);
    const qsizetype room = qMin(before.size(), after.size()) - prefix;
    const char16_t *p = before.utf16() + before.size();
    const char16_t *q = after.utf16() + after.size();
    qsizetype suffix = 0;
    while (suffix < room && p[-1 - suffix] == q[-1 - suffix])
        ++suffix;
    return {prefix, suffix};
}

} // namespace vorlix
