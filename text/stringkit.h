#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include "text/linebreaks.h"

#include <deque>
#include <type_traits>
#include <utility>
#include <vector>

namespace vorlix {

// Flags of splitList and countParts: only the lowest bit means anything.
inline constexpr int skipEmpty = 1;

// Replaces every occurrence of `find` in `text` by `replacement`, scanning left
// to right in the input only: occurrences do not overlap and inserted text is
// never searched again ("aaa", "aa", "b" gives "ba"). Ordinal, case-sensitive.
// An empty `find` returns `text` unchanged.
QString strReplace(const QString &text, const QString &find, const QString &replacement);

// A string list while it is being filled; `last` is the index of the last
// stored element, -1 while nothing is stored.
struct StringList
{
    QStringList items;
    qsizetype last = -1;
};

// Empties the list and makes room for a first batch of elements.
void listInit(StringList &list);
// Stores `s` after the last element (amortised growth).
void listAdd(StringList &list, const QString &s);
// Cuts the list to its stored elements; a list with none becomes one empty element.
void listTrim(StringList &list);

// Splits `text` at every (non-overlapping) occurrence of `delimiter`. Without
// skipEmpty every part is kept, also a final empty one after a trailing
// delimiter. The result is never empty: nothing to store, an empty text or an
// empty delimiter all give one empty element.
QStringList splitList(const QString &text, const QString &delimiter, int flags = 0);

// The number of parts splitList would store, without building them. Unlike
// splitList it gives 0 when there is no part (an empty delimiter, or nothing
// left after skipEmpty).
int countParts(const QString &text, const QString &delimiter, int flags = 0);

// Ordinal order by UTF-16 code unit: true when `a` sorts after `b` (before it
// with `descending`); false for equal strings. "B" sorts before "a".
bool strGreater(const QString &a, const QString &b, bool descending);

// The non-empty pieces of `text` between CRs and LFs, in order, as views
// into it: a CR LF ends one line, blank lines drop out, spaces stay.
std::vector<QStringView> nonEmptyLines(QStringView text);

// Calls `line(QStringView)` with each piece nonEmptyLines would list, without
// a list: nothing is kept per line. A `line` that returns bool ends the walk
// by returning false; the walk returns whether it reached the end.
template <typename Line> bool forEachNonEmptyLine(QStringView text, Line line)
{
    const qsizetype n = text.size();
    for (qsizetype start = 0; start < n;) {
        const qsizetype end = findBreak(text, start);
        if (end > start) {
            if constexpr (std::is_same_v<std::invoke_result_t<Line &, QStringView>, bool>) {
                if (!line(text.sliced(start, end - start)))
                    return false;
            } else {
                line(text.sliced(start, end - start));
            }
        }
        start = end + 1;
    }
    return true;
}

// `texts` sorted ascending as strGreater orders them (by UTF-16 code unit, a
// prefix before its extensions). Equal texts are identical, so this is the
// order any correct sort gives, a shell sort's included. Each text is read
// once per few units of the prefix it shares with another, never once per
// comparison: a million lines with long common prefixes or many repeats sort
// in about n log n integer steps plus one read of those prefixes.
std::vector<QStringView> sortedOrdinal(const std::vector<QStringView> &texts);

// The distinct texts among many, in ordinal order, each with how often it was
// added, for more texts than memory per text allows. The texts are sorted a
// batch at a time, a few batches together on threads of their own, and the
// batches merged as they are read, so this keeps the views of those few
// batches and 8 bytes for each distinct text of each batch (4 more with
// counts): a million copies of a line cost about as much as one.
// The texts are views that must outlive the object and stay unchanged.
class DistinctSort
{
public:
    // With `counted`, next() tells how often each text was added. A batch
    // holds up to `batchTexts` texts (the tests make it small).
    explicit DistinctSort(bool counted = false, qsizetype batchTexts = qsizetype(1) << 17);
    DistinctSort(const DistinctSort &) = delete;
    DistinctSort &operator=(const DistinctSort &) = delete;

    void add(QStringView text);
    // Ends the input. Afterwards storedUnits() bounds the distinct texts'
    // units and storedTexts() their number (a text repeated in several
    // batches counts in each), and reading may start.
    void finish();
    qsizetype storedUnits() const { return m_units; }
    qsizetype storedTexts() const { return qsizetype(m_entries.size()); }

    // Reads the distinct texts once, ascending or descending: all of them,
    // or one range of them (readInParts).
    class Reader
    {
    public:
        // The next distinct text and how often it was added (1 when not
        // counted); false after the last.
        bool next(QStringView &text, qsizetype &count);
        // The units of what next() gives, each text followed by `perText`
        // more as often as it was added: exact with counts; without, a
        // bound, as a text that several batches kept is counted in each.
        qsizetype room(qsizetype perText) const;

    private:
        friend class DistinctSort;
        struct Cursor
        {
            QStringView text;
            quint64 key; // the first units, for most comparisons
            qsizetype pos;
            qsizetype run;
        };
        struct Span
        {
            qsizetype begin; // a run's entries [begin, end) that this reads
            qsizetype end;
        };
        Reader(const DistinctSort &sort, bool descending, std::vector<Span> spans);
        bool load(Cursor &c) const;
        bool before(const Cursor &a, const Cursor &b) const;
        void siftDown(size_t at);
        qsizetype countAt(qsizetype pos) const;
        bool endsInKey(quint64 key) const;

        const DistinctSort &m_sort;
        bool m_descending;
        int m_bits = 0; // as the batches' sort packs units into a key
        int m_perKey = 0;
        std::vector<Span> m_spans; // one a run
        std::vector<Cursor> m_heap;
    };
    Reader read(bool descending) const;
    // Readers of `parts` consecutive ranges of the order, first to last,
    // which together read what read() reads: for writers on threads of
    // their own. The texts that agree on their first `keyLength` units (all,
    // when negative) fall in one part. Fewer parts when there are fewer texts.
    std::vector<Reader> readInParts(int parts, bool descending, qsizetype keyLength = -1) const;

private:
    struct Entry
    {
        quint32 offset; // from the batch's base
        quint32 length;
    };
    struct Run
    {
        const char16_t *base;
        qsizetype begin; // entries [begin, end)
        qsizetype end;
    };
    struct Batch
    {
        const char16_t *base;
        std::vector<QStringView> texts; // sorted: each distinct one once
        std::vector<quint32> counts;    // of each, once sorted
        char16_t top;                   // the highest unit of any text
    };
    void flush();
    void sortWaiting();
    static void sortBatch(Batch &batch);
    void keep(const Batch &batch);
    QStringView textAt(const Run &run, qsizetype pos) const;
    qsizetype lowerBound(const Run &run, QStringView text) const;
    bool holds(const Run &run, QStringView text) const;
    qsizetype likelyRepeats(const Run &run) const;
    void compact();

    bool m_counted;
    qsizetype m_batchTexts;
    std::vector<QStringView> m_batch;
    const char16_t *m_base = nullptr;
    std::vector<Batch> m_waiting; // full batches, to be sorted together
    std::deque<Entry> m_entries;  // blocks: growing moves nothing
    std::deque<quint32> m_counts;
    std::vector<Run> m_runs;
    qsizetype m_units = 0;
    char16_t m_top = 0;              // the highest unit of any text
    const char16_t *m_low = nullptr; // where the texts kept lie
    const char16_t *m_high = nullptr;
    qsizetype m_likelyRepeats = 0; // estimated, among the texts kept since the last merge
};

// Starts loading a text's first units into the cache. A loop that visits
// texts out of memory order (sorted ones) calls it a few texts ahead, so the
// loads overlap instead of each stalling in turn.
inline void prefetchText(QStringView text)
{
    __builtin_prefetch(text.utf16());
}

// How far ahead such a loop prefetches.
inline constexpr qsizetype prefetchAhead = 8;

// For a pass that writes each character no later than it reads it: moves the
// only copy of `text` into `out` so the pass works where the text stands, or
// gives `out` a fresh text of the same size when the text is shared. Returns
// where the pass reads from.
inline const char16_t *takeOrAllocate(QString &text, QString &out)
{
    if (text.isDetached()) {
        out = std::move(text);
    } else {
        out = QString(text.size(), Qt::Uninitialized);
        return reinterpret_cast<const char16_t *>(text.constData());
    }
    return reinterpret_cast<const char16_t *>(out.constData());
}

// Sorts the list in place in strGreater's order (descending reverses it).
void shellSort(QStringList &list, bool descending);

// A byte as exactly two upper-case hex digits: 10 gives "0A".
QString byte2hex(uchar b);
// Appends a byte as two upper-case hex digits to `out`; the loop form of byte2hex.
void appendByteHex(QString &out, uchar b);

// The code page byte of the first character of `s` (a surrogate pair is one
// character, '?'), as byte2hex writes it. An empty `s` gives "00".
QString asc2hex(const QString &s);

// The text without its leading and trailing spaces (code 32 only: TAB, CR and
// LF at the ends stay).
QString trimSpaces32(const QString &text);
// The same as a view into `text`.
QStringView trimmedSpaces(QStringView text);

// Appends a folder separator unless the path already ends with '\' or '/':
// '/' when the path holds a '/' anywhere, else '\'. An empty path gives "\".
QString addSlash(const QString &path);

} // namespace vorlix
