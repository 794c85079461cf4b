#include "checksum/sumcompare.h"

#include "checksum/md5.h"
#include "text/codepage.h"
#include "text/stringkit.h"

#include <QStringView>

#include <algorithm>
#include <utility>
#include <vector>

namespace vorlix {

namespace {

const QString crLf = QStringLiteral("\r\n");

QStringView trimmedView(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s[begin] == u' ')
        ++begin;
    while (end > begin && s[end - 1] == u' ')
        --end;
    return s.sliced(begin, end - begin);
}

void put(char16_t *&o, QStringView s)
{
    o = std::copy(s.utf16(), s.utf16() + s.size(), o);
}

void putLine(char16_t *&o, QStringView line)
{
    put(o, line);
    *o++ = u'\r';
    *o++ = u'\n';
}

// The lines as the report shows them: trimmed of spaces, the first `length`
// characters lower-cased. A line whose head lower-casing leaves as it is stays
// a view into the input; the others are copied into the returned buffer, and
// their entries view that. Lines empty after trimming are left out, as the
// report leaves them out.
QString workingLines(const std::vector<QStringView> &lines, qsizetype length,
                     std::vector<QStringView> &entries)
{
    entries.clear();
    entries.reserve(lines.size());
    std::vector<size_t> changed; // entries whose head lowers to something else
    QString changedHeads;        // those heads lowered, one after the other
    qsizetype changedTotal = 0;

    // Heads are lowered a batch at a time, each followed by an LF (no
    // surrogate, so each lowers as it would alone), in a buffer that stays
    // in the cache.
    constexpr qsizetype batchUnits = 8192;
    QString batch;
    size_t batchFirst = 0;
    const auto lowerBatch = [&] {
        const QString lowered = lowerCase(batch);
        const char16_t *l = reinterpret_cast<const char16_t *>(lowered.constData());
        for (size_t k = batchFirst; k < entries.size(); ++k) {
            const QStringView head = entries[k].left(length);
            if (!std::equal(head.utf16(), head.utf16() + head.size(), l)) {
                changed.push_back(k);
                changedHeads.append(reinterpret_cast<const QChar *>(l), head.size());
                changedTotal += entries[k].size();
            }
            l += head.size() + 1;
        }
        batch.resize(0);
        batchFirst = entries.size();
    };
    for (const QStringView line : lines) {
        const QStringView t = trimmedView(line);
        if (t.isEmpty())
            continue;
        entries.push_back(t);
        batch.append(t.left(length));
        batch.append(u'\n');
        if (batch.size() >= batchUnits)
            lowerBatch();
    }
    lowerBatch();

    QString work(changedTotal, Qt::Uninitialized);
    char16_t *w = reinterpret_cast<char16_t *>(work.data());
    const char16_t *h = reinterpret_cast<const char16_t *>(changedHeads.constData());
    for (const size_t k : changed) {
        const QStringView t = entries[k];
        const qsizetype head = qMin(length, t.size());
        entries[k] = QStringView(w, t.size());
        w = std::copy(h, h + head, w);
        h += head;
        put(w, t.sliced(head));
    }
    return work;
}

bool sameKey(QStringView a, QStringView b, qsizetype length)
{
    const QStringView x = a.left(length);
    const QStringView y = b.left(length);
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin());
}

} // namespace

QString chksum(const QString &sInput)
{
    const std::vector<QStringView> lines = nonEmptyLines(sInput);
    if (lines.size() < 2)
        return {};

    qsizetype p = trimmedView(lines.front()).indexOf(u' ') + 1;
    if (p == 0)
        p = lines.front().indexOf(u'\t') + 1;
    if (p == 0)
        return {};
    const qsizetype length = p - 1;

    std::vector<QStringView> entries;
    const QString work = workingLines(lines, length, entries);
    const std::vector<QStringView> sorted = sortedOrdinal(entries);

    // Every line is in the report once, so its size is known: "DIFF:", the
    // lines alone with their key (descending), an empty line, "OK:", the
    // groups (ascending). One pass from the last line down writes the first
    // part forwards and the groups backwards from the end; they meet at the
    // empty line. After the sort the lines of one key stand together (a key
    // is a prefix of its lines, or a whole line).
    const QString diffHead = QStringLiteral("DIFF:") + crLf;
    const QString okHead = crLf + QStringLiteral("OK:") + crLf;
    qsizetype size = diffHead.size() + okHead.size();
    for (const QStringView e : sorted)
        size += e.size() + 2;
    QString report(size, Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(report.data());
    char16_t *front = begin;
    char16_t *back = begin + size;
    put(front, diffHead);
    qsizetype runEnd = qsizetype(sorted.size());
    for (qsizetype i = runEnd - 1; i >= 0; --i) {
        if (i >= prefetchAhead)
            prefetchText(sorted[size_t(i - prefetchAhead)]);
        if (i > 0 && sameKey(sorted[size_t(i - 1)], sorted[size_t(i)], length))
            continue;
        // sorted[i] is the first line of its key.
        if (runEnd - i == 1) {
            putLine(front, sorted[size_t(i)]);
        } else {
            // The group's other lines in order, then its first line.
            qsizetype block = 0;
            for (qsizetype k = i; k < runEnd; ++k)
                block += sorted[size_t(k)].size() + 2;
            back -= block;
            char16_t *o = back;
            for (qsizetype k = i + 1; k < runEnd; ++k)
                putLine(o, sorted[size_t(k)]);
            putLine(o, sorted[size_t(i)]);
        }
        runEnd = i;
    }
    put(front, okHead);
    Q_ASSERT(front == back);
    return report;
}

QString sumLine(const QString &digest, const QString &path)
{
    QString line;
    line.reserve(digest.size() + 5 + path.size());
    line += digest;
    line += QStringLiteral(" md5:");
    line += path;
    return line;
}

QString appendSumLine(const QString &list, const QString &line)
{
    qsizetype start = 0;
    while (start < list.size() && list.at(start) == u' ')
        ++start;
    QString out;
    out.reserve(list.size() - start + 2 + line.size());
    out += QStringView(list).sliced(start);
    out += crLf;
    out += line;
    return out;
}

FileSumLine fileSumLine(const QByteArray &nativePath, const QString &shownPath,
                        const MDProgress &progress)
{
    FileSumLine out;
    if (nativePath.contains('\r') || nativePath.contains('\n')) {
        out.reason = QStringLiteral("the name holds a line break");
        return out;
    }
    const FileDigest d = md5File(nativePath, progress);
    if (d.status == MDStatus::Cancelled) {
        out.status = FileSumLine::Cancelled;
    } else if (d.status != MDStatus::Ok) {
        out.reason = d.error;
    } else {
        out.status = FileSumLine::Added;
        out.line = sumLine(d.digest, shownPath);
    }
    return out;
}

} // namespace vorlix
