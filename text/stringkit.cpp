#include "text/stringkit.h"

#include "text/codepage.h"
#include "text/linebreaks.h"
#include "text/parallel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <vector>

namespace vorlix {

QString strReplace(const QString &text, const QString &find, const QString &replacement)
{
    if (find.isEmpty())
        return text;
    qsizetype q = text.indexOf(find);
    if (q < 0)
        return text;
    QString out;
    out.reserve(text.size() + qMax<qsizetype>(0, replacement.size() - find.size()) * 16);
    qsizetype p = 0;
    while (q >= 0) {
        out.append(QStringView(text).sliced(p, q - p));
        out.append(replacement);
        p = q + find.size();
        q = text.indexOf(find, p);
    }
    out.append(QStringView(text).sliced(p));
    return out;
}

namespace {
constexpr qsizetype listFirstBatch = 32;
}

void listInit(StringList &list)
{
    list.items.clear();
    list.items.reserve(listFirstBatch);
    list.last = -1;
}

void listAdd(StringList &list, const QString &s)
{
    list.items.append(s);
    list.last = list.items.size() - 1;
}

void listTrim(StringList &list)
{
    if (list.last < 0) {
        list.items = QStringList{QString()};
        return;
    }
    list.items.resize(list.last + 1);
}

QStringList splitList(const QString &text, const QString &delimiter, int flags)
{
    StringList list;
    listInit(list);
    if (!delimiter.isEmpty()) {
        const bool skip = flags & skipEmpty;
        qsizetype p = 0;
        for (qsizetype q = text.indexOf(delimiter); q >= 0; q = text.indexOf(delimiter, p)) {
            if (!(skip && q == p))
                listAdd(list, text.sliced(p, q - p));
            p = q + delimiter.size();
        }
        if (!(skip && p >= text.size()))
            listAdd(list, text.sliced(p));
    }
    listTrim(list);
    return list.items;
}

int countParts(const QString &text, const QString &delimiter, int flags)
{
    if (delimiter.isEmpty())
        return 0;
    const bool skip = flags & skipEmpty;
    int count = 0;
    qsizetype p = 0;
    for (qsizetype q = text.indexOf(delimiter); q >= 0; q = text.indexOf(delimiter, p)) {
        if (!(skip && q == p))
            ++count;
        p = q + delimiter.size();
    }
    if (!(skip && p >= text.size()))
        ++count;
    return count;
}

namespace {
// Code unit order, as QStringView::compare gives it; inline, since the sort
// calls it for every step and most lines differ in their first characters.
int ordinalCompare(const QString &a, const QString &b)
{
    const qsizetype n = qMin(a.size(), b.size());
    const QChar *pa = a.constData();
    const QChar *pb = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        if (pa[i] != pb[i])
            return pa[i] < pb[i] ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}
} // namespace

bool strGreater(const QString &a, const QString &b, bool descending)
{
    const int c = ordinalCompare(a, b);
    return descending ? c < 0 : c > 0;
}

std::vector<QStringView> nonEmptyLines(QStringView text)
{
    std::vector<QStringView> lines;
    const qsizetype n = text.size();
    for (qsizetype start = 0; start < n;) {
        const qsizetype end = findBreak(text, start);
        if (end > start)
            lines.push_back(text.sliced(start, end - start));
        start = end + 1;
    }
    return lines;
}

namespace {

// A text's code units from a depth on, packed into one integer: each unit as
// unit + 1 in `bits` bits, `perKey` of them, the first most significant, and
// 0 for a unit past the end. Past-the-end sorts below every unit, so where two
// keys differ they order the texts as the ordinal compare does; where they are
// equal and the last unit is past the end, the texts are equal.
struct KeyShape
{
    int bits;
    int perKey;
};

// As narrow as the highest unit allows: nine units a key for ASCII, eight for
// Latin-1, three or four for other text.
char16_t topUnit(const std::vector<QStringView> &texts)
{
    char16_t top = 0;
    for (const QStringView t : texts) {
        const char16_t *p = t.utf16();
        const qsizetype n = t.size();
        for (qsizetype i = 0; i < n; ++i)
            top = p[i] > top ? p[i] : top;
    }
    return top;
}

KeyShape keyShapeFor(char16_t top)
{
    const int bits = std::bit_width(unsigned(top) + 1u);
    return {bits, 64 / bits};
}

quint64 keyAt(QStringView text, qsizetype depth, KeyShape shape)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    quint64 key = 0;
    for (int i = 0; i < shape.perKey; ++i) {
        const qsizetype at = depth + i;
        key = (key << shape.bits) | (at < n ? quint64(p[at]) + 1 : 0);
    }
    return key;
}

// A text with its key; the text itself rather than its index, so a range
// sorted out of memory order reaches its texts without a second lookup.
struct Keyed
{
    quint64 key;
    QStringView text;
};

bool keyLess(const Keyed &a, const Keyed &b)
{
    return a.key < b.key;
}

// Below this a comparison sort beats the radix passes' fixed cost.
constexpr qsizetype radixFrom = 1024;

// Past this many keys one pass on the highest byte that differs first splits
// them into buckets small enough for the cache; the byte passes then stream
// a bucket, not the whole array, through memory.
constexpr qsizetype splitFrom = qsizetype(1) << 16;

unsigned digitOf(const Keyed &k, int byte)
{
    return unsigned(k.key >> (8 * byte)) & 0xFFu;
}

void sortKeys(Keyed *items, qsizetype n, std::vector<Keyed> &scratch);

// Radix sort on the keys, a byte a pass, least significant first (stable); a
// byte that is the same in every key is skipped.
void radixSort(Keyed *items, qsizetype n, std::vector<Keyed> &scratch)
{
    if (qsizetype(scratch.size()) < n)
        scratch.resize(size_t(n));
    std::array<std::array<qsizetype, 256>, 8> counts{};
    for (qsizetype i = 0; i < n; ++i) {
        for (int b = 0; b < 8; ++b)
            ++counts[size_t(b)][digitOf(items[i], b)];
    }
    const auto same = [&](int b) { return counts[size_t(b)][digitOf(items[0], b)] == n; };
    const auto toStarts = [](std::array<qsizetype, 256> &count) {
        qsizetype sum = 0;
        for (qsizetype &c : count) {
            const qsizetype here = c;
            c = sum;
            sum += here;
        }
    };

    if (n >= splitFrom) {
        int top = 7;
        while (top >= 0 && same(top))
            --top;
        if (top < 0)
            return;
        std::array<qsizetype, 256> &count = counts[size_t(top)];
        toStarts(count);
        const std::array<qsizetype, 256> starts = count;
        for (qsizetype i = 0; i < n; ++i)
            scratch[size_t(count[digitOf(items[i], top)]++)] = items[i];
        std::copy(scratch.begin(), scratch.begin() + n, items);
        for (size_t d = 0; d < 256; ++d) {
            const qsizetype end = d + 1 < 256 ? starts[d + 1] : n;
            if (end - starts[d] > 1)
                sortKeys(items + starts[d], end - starts[d], scratch);
        }
        return;
    }

    Keyed *from = items;
    Keyed *to = scratch.data();
    for (int b = 0; b < 8; ++b) {
        if (same(b))
            continue;
        std::array<qsizetype, 256> &count = counts[size_t(b)];
        toStarts(count);
        for (qsizetype i = 0; i < n; ++i)
            to[count[digitOf(from[i], b)]++] = from[i];
        std::swap(from, to);
    }
    if (from != items)
        std::copy(from, from + n, items);
}

void sortKeys(Keyed *items, qsizetype n, std::vector<Keyed> &scratch)
{
    if (n >= radixFrom)
        radixSort(items, n, scratch);
    else
        std::sort(items, items + n, keyLess);
}

// Below this many texts a range is sorted by comparing the texts themselves.
constexpr qsizetype compareBelow = 16;

// The ordinal order of two texts whose first `depth` units are equal.
bool lessFrom(QStringView a, QStringView b, qsizetype depth)
{
    const char16_t *pa = a.utf16() + depth;
    const char16_t *pb = b.utf16() + depth;
    const qsizetype common = qMin(a.size(), b.size()) - depth;
    const auto [x, y] = std::mismatch(pa, pa + common, pb);
    if (x != pa + common)
        return *x < *y;
    return a.size() < b.size();
}

// How many units past `depth` all texts of the range share.
qsizetype sharedFrom(const Keyed *range, qsizetype size, qsizetype depth)
{
    const QStringView first = range[0].text;
    const char16_t *p = first.utf16() + depth;
    qsizetype shared = first.size() - depth;
    for (qsizetype i = 1; i < size && shared > 0; ++i) {
        const QStringView t = range[i].text;
        const qsizetype n = qMin(shared, t.size() - depth);
        shared = std::mismatch(p, p + n, t.utf16() + depth).first - p;
    }
    return shared;
}

// A range of the items whose texts agree on their first `depth` units.
struct Pending
{
    qsizetype begin;
    qsizetype end;
    qsizetype depth;
};

// The texts in sorted order, each with the last key it was sorted by.
std::vector<Keyed> sortedItems(const std::vector<QStringView> &texts, char16_t top)
{
    const qsizetype n = qsizetype(texts.size());
    const KeyShape shape = keyShapeFor(top);
    const quint64 lastUnitMask = (quint64(1) << shape.bits) - 1;
    std::vector<Keyed> items(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        items[size_t(i)].text = texts[size_t(i)];
    std::vector<Keyed> scratch;

    // Sort a range by the key at its depth; every run of equal keys whose
    // texts go on past it is sorted again by the next key. A range whose keys
    // are all equal moves past all its texts share at once, and a small range
    // compares its texts directly, so a text is read once per step, not once
    // for every few units it shares with another.
    std::vector<Pending> pending;
    if (n > 1)
        pending.push_back({0, n, 0});
    while (!pending.empty()) {
        Pending r = pending.back();
        pending.pop_back();
        Keyed *range = items.data() + r.begin;
        const qsizetype size = r.end - r.begin;
        if (r.depth > 0) {
            for (qsizetype i = 0; i < qMin(size, compareBelow); ++i)
                prefetchText(range[i].text.sliced(r.depth));
        }
        if (size < compareBelow) {
            std::sort(range, range + size, [depth = r.depth](const Keyed &a, const Keyed &b) {
                return lessFrom(a.text, b.text, depth);
            });
            continue;
        }
        bool allEqual = true;
        for (;;) {
            for (qsizetype i = 0; i < size; ++i) {
                // Past the first key the range is in sorted order, not the
                // texts' order in memory.
                if (r.depth > 0 && i + prefetchAhead < size)
                    prefetchText(range[i + prefetchAhead].text.sliced(r.depth));
                range[i].key = keyAt(range[i].text, r.depth, shape);
            }
            allEqual = std::all_of(range, range + size, [first = range[0].key](const Keyed &k) {
                return k.key == first;
            });
            if (!allEqual || (range[0].key & lastUnitMask) == 0)
                break;
            r.depth += sharedFrom(range, size, r.depth);
        }
        if (allEqual)
            continue; // equal texts
        sortKeys(range, size, scratch);
        for (qsizetype i = 0; i < size;) {
            qsizetype j = i + 1;
            while (j < size && range[j].key == range[i].key)
                ++j;
            if (j - i > 1 && (range[i].key & lastUnitMask) != 0)
                pending.push_back({r.begin + i, r.begin + j, r.depth + shape.perKey});
            i = j;
        }
    }

    return items;
}

} // namespace

namespace {

// A batch's texts lie within this many units of its base.
constexpr qsizetype batchSpan = qsizetype(1) << 32;

// Units of a text from a base, as address arithmetic: after a merge of the
// runs one base serves texts that may stand in different strings.
QStringView unitsAt(const char16_t *base, quint32 offset, quint32 length)
{
    const quintptr at = quintptr(base) + 2 * quintptr(offset);
    return QStringView(reinterpret_cast<const char16_t *>(at), // NOLINT(performance-no-int-to-ptr)
                       qsizetype(length));
}

quint32 offsetFrom(const char16_t *base, const char16_t *p)
{
    return quint32((quintptr(p) - quintptr(base)) / 2);
}

// How far ahead in its run the merge starts loading a text.
constexpr qsizetype mergeAhead = 1;

bool sameText(QStringView a, QStringView b)
{
    return a.size() == b.size() && std::equal(a.utf16(), a.utf16() + a.size(), b.utf16());
}

} // namespace

// 2^17 texts a batch by default: their views and sort items (8 MB) stay well
// inside the memory bound, and a batch still passes the sort's byte split.
DistinctSort::DistinctSort(bool counted, qsizetype batchTexts)
    : m_counted(counted)
    , m_batchTexts(qMax<qsizetype>(1, batchTexts))
{}

void DistinctSort::add(QStringView text)
{
    const char16_t *p = text.utf16();
    if (!m_batch.empty() && (std::less<>()(p, m_base) || (p - m_base) + text.size() >= batchSpan ||
                             qsizetype(m_batch.size()) >= m_batchTexts))
        flush();
    if (m_batch.empty())
        m_base = p;
    m_batch.push_back(text);
}

void DistinctSort::finish()
{
    flush();
    sortWaiting();
    m_batch = {};
    m_waiting = {};
}

namespace {
// Full batches sorted together: enough to keep a few cores busy, few enough
// that their views stay a small part of the memory bound.
constexpr size_t sortTogether = 4;
} // namespace

void DistinctSort::flush()
{
    if (m_batch.empty())
        return;
    m_waiting.push_back({m_base, std::move(m_batch), {}, 0});
    m_batch = {};
    if (m_waiting.size() >= sortTogether)
        sortWaiting();
}

void DistinctSort::sortWaiting()
{
    const int n = int(m_waiting.size());
    if (n == 0)
        return;
    runTogether(n, [&](int k) { sortBatch(m_waiting[size_t(k)]); });
    // Kept in the order they were added: what is kept, and when the runs are
    // merged, is as if each batch had been sorted when it was full.
    for (const Batch &batch : m_waiting)
        keep(batch);
    m_waiting.clear();
}

void DistinctSort::sortBatch(Batch &batch)
{
    std::vector<QStringView> &texts = batch.texts;
    batch.top = topUnit(texts);
    const std::vector<Keyed> sorted = sortedItems(texts, batch.top);
    // Each distinct text once, with how often it came; sorted, the texts are
    // out of memory order, so their loads are started a few texts ahead.
    std::vector<quint32> &counts = batch.counts;
    counts.assign(texts.size(), 0);
    size_t kept = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i + prefetchAhead < sorted.size())
            prefetchText(sorted[i + prefetchAhead].text);
        const QStringView t = sorted[i].text;
        if (kept > 0 && sameText(t, texts[kept - 1])) {
            ++counts[kept - 1];
            continue;
        }
        texts[kept] = t;
        counts[kept++] = 1;
    }
    texts.resize(kept);
    counts.resize(kept);
}

void DistinctSort::keep(const Batch &batch)
{
    m_top = std::max(m_top, batch.top);
    const Run run{batch.base, qsizetype(m_entries.size()), 0};
    for (size_t k = 0; k < batch.texts.size(); ++k) {
        const QStringView t = batch.texts[k];
        m_entries.push_back({quint32(t.utf16() - batch.base), quint32(t.size())});
        if (m_counted)
            m_counts.push_back(batch.counts[k]);
        m_units += t.size();
        m_high = std::max(m_high, t.utf16() + t.size(), std::less<>());
    }
    m_runs.push_back({run.base, run.begin, qsizetype(m_entries.size())});
    if (m_low == nullptr || std::less<>()(run.base, m_low))
        m_low = run.base;

    // Lines that repeat all over a text repeat in every batch: once about
    // half the texts kept are likely repeats, the runs are merged into one,
    // which keeps each text once (the merge halves what is kept, so it costs
    // a constant per text in all).
    m_likelyRepeats += likelyRepeats(m_runs.back());
    const bool oneBase = (quintptr(m_high) - quintptr(m_low)) / 2 < quintptr(batchSpan);
    if (m_runs.size() > 1 && 2 * m_likelyRepeats >= storedTexts() && oneBase)
        compact();
}

QStringView DistinctSort::textAt(const Run &run, qsizetype pos) const
{
    const Entry &e = m_entries[size_t(pos)];
    return unitsAt(run.base, e.offset, e.length);
}

qsizetype DistinctSort::lowerBound(const Run &run, QStringView text) const
{
    qsizetype low = run.begin;
    qsizetype high = run.end;
    while (low < high) {
        const qsizetype mid = low + (high - low) / 2;
        if (lessFrom(textAt(run, mid), text, 0))
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

bool DistinctSort::holds(const Run &run, QStringView text) const
{
    const qsizetype at = lowerBound(run, text);
    return at < run.end && sameText(textAt(run, at), text);
}

DistinctSort::Reader DistinctSort::read(bool descending) const
{
    std::vector<Reader::Span> spans;
    for (const Run &run : m_runs)
        spans.push_back({run.begin, run.end});
    return Reader(*this, descending, std::move(spans));
}

std::vector<DistinctSort::Reader> DistinctSort::readInParts(int parts, bool descending,
                                                            qsizetype keyLength) const
{
    // The bounds between parts are texts of the longest run, as evenly
    // spaced in it as the parts, cut to their keys; each run is cut where
    // they would stand, so the texts of one key fall in one part.
    const auto longest =
        std::max_element(m_runs.begin(), m_runs.end(), [](const Run &a, const Run &b) {
            return a.end - a.begin < b.end - b.begin;
        });
    const qsizetype size = longest == m_runs.end() ? 0 : longest->end - longest->begin;
    parts = int(std::clamp<qsizetype>(parts, 1, std::max<qsizetype>(1, size)));
    const auto bound = [&](int k) {
        const QStringView t = textAt(*longest, longest->begin + size * k / parts);
        return keyLength < 0 ? t : t.left(keyLength);
    };
    std::vector<std::vector<Reader::Span>> spans(static_cast<size_t>(parts));
    for (const Run &run : m_runs) {
        qsizetype begin = run.begin;
        for (int k = 0; k < parts; ++k) {
            const qsizetype end = k + 1 < parts ? lowerBound(run, bound(k + 1)) : run.end;
            spans[size_t(k)].push_back({begin, end});
            begin = end;
        }
    }
    std::vector<Reader> readers;
    readers.reserve(spans.size());
    for (int k = 0; k < parts; ++k)
        readers.push_back(
            Reader(*this, descending, std::move(spans[size_t(descending ? parts - 1 - k : k)])));
    return readers;
}

qsizetype DistinctSort::likelyRepeats(const Run &run) const
{
    // A sample of the run looked up in the first run (after a merge, the
    // one that holds most) and in the latest ones.
    const qsizetype size = run.end - run.begin;
    const qsizetype runs = qsizetype(m_runs.size()) - 1; // those before `run`
    if (runs == 0 || size == 0)
        return 0;
    constexpr qsizetype samples = 32;
    constexpr qsizetype latest = 7;
    const qsizetype taken = std::min(samples, size);
    qsizetype found = 0;
    for (qsizetype k = 0; k < taken; ++k) {
        const QStringView t = textAt(run, run.begin + k * size / taken);
        bool held = holds(m_runs.front(), t);
        for (qsizetype r = std::max<qsizetype>(1, runs - latest); r < runs && !held; ++r)
            held = holds(m_runs[size_t(r)], t);
        found += held ? 1 : 0;
    }
    return found * size / taken;
}

void DistinctSort::compact()
{
    // Every text within batchSpan of the lowest base: one base serves all.
    std::deque<Entry> entries;
    std::deque<quint32> counts;
    qsizetype units = 0;
    {
        Reader reader = read(false);
        QStringView t;
        qsizetype count = 0;
        while (reader.next(t, count)) {
            entries.push_back({offsetFrom(m_low, t.utf16()), quint32(t.size())});
            if (m_counted)
                counts.push_back(quint32(count));
            units += t.size();
        }
    }
    m_entries = std::move(entries);
    m_counts = std::move(counts);
    m_runs.assign(1, Run{m_low, 0, qsizetype(m_entries.size())});
    m_units = units;
    m_likelyRepeats = 0;
}

DistinctSort::Reader::Reader(const DistinctSort &sort, bool descending, std::vector<Span> spans)
    : m_sort(sort)
    , m_descending(descending)
    , m_spans(std::move(spans))
{
    const KeyShape shape = keyShapeFor(sort.m_top);
    m_bits = shape.bits;
    m_perKey = shape.perKey;
    for (qsizetype r = 0; r < qsizetype(m_spans.size()); ++r) {
        const Span &span = m_spans[size_t(r)];
        Cursor c{{}, 0, descending ? span.end - 1 : span.begin, r};
        if (load(c))
            m_heap.push_back(c);
    }
    for (size_t i = m_heap.size() / 2; i-- > 0;)
        siftDown(i);
}

bool DistinctSort::Reader::load(Cursor &c) const
{
    const Run &run = m_sort.m_runs[size_t(c.run)];
    const Span &span = m_spans[size_t(c.run)];
    if (c.pos < span.begin || c.pos >= span.end)
        return false;
    const Entry &e = m_sort.m_entries[size_t(c.pos)];
    c.text = unitsAt(run.base, e.offset, e.length);
    c.key = keyAt(c.text, 0, {m_bits, m_perKey});
    // A run's texts are in sorted order, not memory order: their loads are
    // started a few texts ahead, so they overlap.
    const qsizetype ahead = m_descending ? c.pos - mergeAhead : c.pos + mergeAhead;
    if (ahead >= span.begin && ahead < span.end)
        __builtin_prefetch(unitsAt(run.base, m_sort.m_entries[size_t(ahead)].offset, 0).utf16());
    return true;
}

bool DistinctSort::Reader::before(const Cursor &a, const Cursor &b) const
{
    if (a.key != b.key)
        return (a.key < b.key) != m_descending;
    if (endsInKey(a.key))
        return false; // equal texts
    return m_descending ? lessFrom(b.text, a.text, m_perKey) : lessFrom(a.text, b.text, m_perKey);
}

void DistinctSort::Reader::siftDown(size_t at)
{
    const size_t n = m_heap.size();
    for (;;) {
        size_t first = at;
        const size_t left = 2 * at + 1;
        if (left < n && before(m_heap[left], m_heap[first]))
            first = left;
        if (left + 1 < n && before(m_heap[left + 1], m_heap[first]))
            first = left + 1;
        if (first == at)
            return;
        std::swap(m_heap[at], m_heap[first]);
        at = first;
    }
}

bool DistinctSort::Reader::endsInKey(quint64 key) const
{
    return (key & ((quint64(1) << m_bits) - 1)) == 0;
}

qsizetype DistinctSort::Reader::room(qsizetype perText) const
{
    qsizetype units = 0;
    for (qsizetype r = 0; r < qsizetype(m_spans.size()); ++r) {
        for (qsizetype pos = m_spans[size_t(r)].begin; pos < m_spans[size_t(r)].end; ++pos)
            units += (m_sort.m_entries[size_t(pos)].length + perText) * countAt(pos);
    }
    return units;
}

qsizetype DistinctSort::Reader::countAt(qsizetype pos) const
{
    return m_sort.m_counted ? qsizetype(m_sort.m_counts[size_t(pos)]) : 1;
}

bool DistinctSort::Reader::next(QStringView &text, qsizetype &count)
{
    if (m_heap.empty())
        return false;
    text = m_heap.front().text;
    const quint64 key = m_heap.front().key;
    count = 0;
    // The same text from every run that holds it: they come out in a row.
    do {
        Cursor &top = m_heap.front();
        count += countAt(top.pos);
        top.pos += m_descending ? -1 : 1;
        if (!load(top)) {
            top = m_heap.back();
            m_heap.pop_back();
        }
        if (!m_heap.empty())
            siftDown(0);
    } while (!m_heap.empty() && m_heap.front().key == key &&
             (endsInKey(key) || sameText(m_heap.front().text, text)));
    return true;
}

std::vector<QStringView> sortedOrdinal(const std::vector<QStringView> &texts)
{
    const std::vector<Keyed> items = sortedItems(texts, topUnit(texts));
    std::vector<QStringView> sorted;
    sorted.reserve(items.size());
    for (const Keyed &k : items)
        sorted.push_back(k.text);
    return sorted;
}

void shellSort(QStringList &list, bool descending)
{
    const qsizetype n = list.size();
    if (n <= 1)
        return;
    const std::vector<QStringView> sorted =
        sortedOrdinal(std::vector<QStringView>(list.cbegin(), list.cend()));
    QStringList out;
    out.reserve(n);
    for (qsizetype k = 0; k < n; ++k)
        out.append(sorted[size_t(descending ? n - 1 - k : k)].toString());
    list = std::move(out);
}

namespace {
constexpr char hexDigits[] = "0123456789ABCDEF";
}

void appendByteHex(QString &out, uchar b)
{
    out.append(QLatin1Char(hexDigits[b >> 4]));
    out.append(QLatin1Char(hexDigits[b & 15]));
}

QString byte2hex(uchar b)
{
    QString out;
    out.reserve(2);
    appendByteHex(out, b);
    return out;
}

QString asc2hex(const QString &s)
{
    return byte2hex(s.isEmpty() ? uchar(0) : ansiCodeAt(s, 0));
}

QStringView trimmedSpaces(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.sliced(begin, end - begin);
}

QString trimSpaces32(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return (begin == 0 && end == text.size()) ? text : text.sliced(begin, end - begin);
}

QString addSlash(const QString &path)
{
    if (path.endsWith(u'\\') || path.endsWith(u'/'))
        return path;
    return path + (path.contains(u'/') ? u'/' : u'\\');
}

} // namespace vorlix
