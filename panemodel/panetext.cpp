#include "panemodel/panetext.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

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

// A line costs more than reading its characters: up to eight cores help.
constexpr qsizetype mostIndexParts = 8;

// Walks the display lines of `text` from `start`, a line start: calls
// line(start, end, break) for each, `end` where its shown characters end.
// The last line ends with Break::End. With a `stop`, the walk ends instead
// after the line break where the next line starts at `stop` or beyond.
template <typename Line>
void forEachLine(QStringView text, qsizetype start, Line line,
                 qsizetype stop = std::numeric_limits<qsizetype>::max())
{
    const auto lineTo = [&](qsizetype end) {
        // A line of exactly the limit needs no soft break.
        while (end - start > maxBlockLength) {
            const qsizetype cut = softBreakAfter(text, start);
            line(start, cut, Break::Soft);
            start = cut;
        }
    };
    const bool toTheEnd = forEachBreak(text, start, [&](qsizetype at) {
        if (at < start)
            return true; // the LF of a CR LF, taken with its CR
        lineTo(at);
        const Break brk = breakAt(text, at);
        line(start, at, brk);
        start = at + breakLength(brk);
        return start < stop;
    });
    if (toTheEnd) {
        lineTo(text.size());
        line(start, text.size(), Break::End);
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
    const qsizetype from = m_starts.back();
    if (partsFor(text.size() - from, mostIndexParts) > 1)
        indexInParts(text, from);
    else
        m_longest = qMax(m_longest,
                         indexLines(text, from, std::numeric_limits<qsizetype>::max(), m_starts));
}

// The display lines of `text` from `start`, a line start, up to `stop` as
// forEachLine walks them: each next line's start goes into `starts`; returns
// the most characters on one of them. Kept in locals, not in the index: the
// parts of indexInParts would share their cache lines.
qsizetype LineIndex::indexLines(QStringView text, qsizetype start, qsizetype stop,
                                std::vector<qsizetype> &starts)
{
    qsizetype longest = 0;
    forEachLine(
        text, start,
        [&](qsizetype from, qsizetype end, Break brk) {
            longest = qMax(longest, end - from);
            if (brk != Break::End)
                starts.push_back(end + breakLength(brk));
        },
        stop);
    return longest;
}

// A large rest is split into parts that each start after their first hard
// line break: display lines start again there whatever came before. Each
// part walks its lines up to the next part's start.
void LineIndex::indexInParts(QStringView text, qsizetype from)
{
    const qsizetype rest = text.size() - from;
    const int parts = partsFor(rest, mostIndexParts);
    std::vector<qsizetype> partStart(size_t(parts) + 1, text.size());
    partStart[0] = from;
    for (int part = 1; part < parts; ++part) {
        const qsizetype at = findBreak(text, from + rest * part / parts);
        // No break up to the end: the parts after this one start there too,
        // and looking again for each scanned the same long line once more.
        if (at == text.size())
            break;
        partStart[size_t(part)] = at + breakLength(breakAt(text, at));
    }
    std::vector<std::vector<qsizetype>> starts(static_cast<size_t>(parts));
    std::vector<qsizetype> longest(size_t(parts), 0);
    runTogether(parts, [&](int part) {
        const auto k = size_t(part);
        // The last part walks to the text's end, and so sees its last line.
        const qsizetype stop =
            part + 1 == parts ? std::numeric_limits<qsizetype>::max() : partStart[k + 1];
        if (partStart[k] >= stop)
            return;
        // Walked into a vector of the part's own and moved over at the end:
        // the parts' vectors lie side by side, and growing them in place
        // made the parts slower together than one alone.
        std::vector<qsizetype> own;
        longest[k] = indexLines(text, partStart[k], stop, own);
        starts[k] = std::move(own);
    });
    size_t total = m_starts.size();
    for (const auto &s : starts)
        total += s.size();
    m_starts.reserve(total);
    for (int part = 0; part < parts; ++part) {
        m_starts.insert(m_starts.end(), starts[size_t(part)].begin(), starts[size_t(part)].end());
        m_longest = qMax(m_longest, longest[size_t(part)]);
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

namespace {

// Where p and q first differ in [from, to), or `to`; `to` as well once
// giveUp() says the answer lies before `from` anyway.
template <typename GiveUp>
qsizetype firstDifference(const char16_t *p, const char16_t *q, qsizetype from, qsizetype to,
                          GiveUp giveUp)
{
    // Whole chunks with memcmp, then the chunk that differs one by one.
    constexpr qsizetype chunk = 4096;
    qsizetype i = from;
    for (int n = 1; i + chunk <= to && std::memcmp(p + i, q + i, chunk * sizeof(char16_t)) == 0;
         ++n) {
        i += chunk;
        if (n % 16 == 0 && giveUp())
            return to;
    }
    while (i < to && p[i] == q[i])
        ++i;
    return i;
}

} // namespace

qsizetype commonPrefix(QStringView a, QStringView b)
{
    const qsizetype n = qMin(a.size(), b.size());
    const char16_t *p = a.utf16();
    const char16_t *q = b.utf16();
    if (p == q)
        return n;
    const int parts = partsFor(n);
    if (parts == 1)
        return firstDifference(p, q, 0, n, [] { return false; });
    // Each part compares its own stretch; the first that differs tells, and
    // a part after it stops comparing.
    std::vector<qsizetype> differsAt(size_t(parts), n);
    std::atomic<int> firstDiffering = parts;
    runInParts(n, [&](int part, qsizetype from, qsizetype to) {
        const qsizetype at = firstDifference(p, q, from, to, [&] { return firstDiffering < part; });
        if (at == to)
            return;
        differsAt[size_t(part)] = at;
        int seen = firstDiffering;
        while (part < seen && !firstDiffering.compare_exchange_weak(seen, part)) {
        }
    });
    return firstDiffering < parts ? differsAt[size_t(firstDiffering.load())] : n;
}

TextPreparer::TextPreparer(QString before, qsizetype bound)
{
    m_prepared.bound = qBound(qsizetype(0), bound, before.size());
    m_prepared.before = std::move(before);
}

void TextPreparer::written(QStringView soFar)
{
    // Parts start after a line break, so a text of long lines is taken a
    // piece at a time all along: at the end it would be one part.
    const bool shortLines = m_prepared.index.lineCount() * (maxBlockLength / 2) > m_seen;
    if (m_seen < piecesUpTo || !shortLines)
        take(soFar);
}

void TextPreparer::take(QStringView soFar)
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
    take(text);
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
