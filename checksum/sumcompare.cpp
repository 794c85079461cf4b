#include "checksum/sumcompare.h"

#include "checksum/md5.h"
#include "text/codepage.h"
#include "text/linebreaks.h"
#include "text/pagewarmer.h"
#include "text/parallel.h"
#include "text/stringkit.h"

#include <QStringView>

#include <algorithm>
#include <utility>
#include <vector>

namespace vorlix {

namespace {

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

bool sameKey(QStringView a, QStringView b, qsizetype length)
{
    const QStringView x = a.left(length);
    const QStringView y = b.left(length);
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin());
}

// How many non-empty lines the text has, counting up to two; `first` gets the
// first of them.
int linesUpToTwo(QStringView text, QStringView &first)
{
    int lines = 0;
    for (qsizetype start = 0; start < text.size() && lines < 2;) {
        const qsizetype end = findBreak(text, start);
        if (end > start && lines++ == 0)
            first = text.sliced(start, end - start);
        start = end + 1;
    }
    return lines;
}

// Writes the report's lines for working lines given in descending order into
// room of exactly their size: the lines alone with their key go forwards from
// the start, the groups backwards from the end, until the two meet.
class ReportWriter
{
public:
    ReportWriter(char16_t *begin, char16_t *end, qsizetype length)
        : m_length(length)
        , m_begin(begin)
        , m_end(end)
        , m_front(begin)
        , m_back(end)
    {}

    // The next working line down and how often it occurs.
    void add(QStringView line, qsizetype count)
    {
        if (!m_pending.isNull()) {
            if (sameKey(m_pending, line, m_length)) {
                if (!m_inGroup)
                    m_groupEnd = m_back;
                m_inGroup = true;
                putBack(m_pending, m_pendingCount);
            } else {
                endKey();
            }
        }
        m_pending = line;
        m_pendingCount = count;
    }

    // Ends the lines: how many units went forwards and how many backwards.
    std::pair<qsizetype, qsizetype> finish()
    {
        if (!m_pending.isNull())
            endKey();
        return {m_front - m_begin, m_end - m_back};
    }

private:
    // The pending line is the lowest of its key.
    void endKey()
    {
        if (!m_inGroup && m_pendingCount == 1) {
            putLine(m_front, m_pending);
            return;
        }
        if (!m_inGroup)
            m_groupEnd = m_back;
        putBack(m_pending, m_pendingCount);
        // The group stands in ascending order; its first line goes last.
        std::rotate(m_back, m_back + m_pending.size() + 2, m_groupEnd);
        m_inGroup = false;
    }

    void putBack(QStringView line, qsizetype count)
    {
        for (qsizetype k = 0; k < count; ++k) {
            m_back -= line.size() + 2;
            char16_t *o = m_back;
            putLine(o, line);
        }
    }

    qsizetype m_length;
    const char16_t *m_begin;
    const char16_t *m_end;
    char16_t *m_front;
    char16_t *m_back;
    char16_t *m_groupEnd = nullptr;
    bool m_inGroup = false;
    QStringView m_pending;
    qsizetype m_pendingCount = 0;
};

// What one part of the order wrote: the units of its lines alone, at the
// front of its room, and of its groups, at the back; -1 when stopped.
struct ReportPart
{
    qsizetype alone = -1;
    qsizetype groups = -1;
};

ReportPart writeReport(DistinctSort::Reader &reader, char16_t *begin, char16_t *end,
                       qsizetype length, const StopAsked &stop)
{
    StopPacer pace(stop);
    ReportWriter writer(begin, end, length);
    QStringView line;
    qsizetype count = 0;
    while (reader.next(line, count)) {
        if (pace.passed((line.size() + 2) * count))
            return {};
        writer.add(line, count);
    }
    const auto [alone, groups] = writer.finish();
    return {alone, groups};
}

// "DIFF:", the lines alone (descending), "OK:", the groups (ascending), in a
// text of exactly `size`. The order is written in parts side by side, split
// by key: the first part in place, its lines alone at the front and its
// groups at the very end; each other part into room of its own, then copied
// in between, after the parts before it.
QString report(const DistinctSort &sort, qsizetype size, qsizetype length, const StopAsked &stop)
{
    const QStringView diff = u"DIFF:\r\n";
    const QStringView ok = u"\r\nOK:\r\n";
    std::vector<DistinctSort::Reader> readers =
        sort.readInParts(scatteredPartsFor(size), true, length);
    const size_t parts = readers.size();
    QString report(size, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(report.data());
    // A room for each part past the first: several smaller blocks, which the
    // heap finds among those it has used more often than one large one.
    std::vector<QString> rooms(parts);
    std::vector<ReportPart> written(parts);
    {
        const PageWarmer warmReport(report);
        runTogether(int(parts), [&](int k) {
            const auto i = size_t(k);
            if (i == 0) {
                written[i] = writeReport(readers[i], out + diff.size(), out + size, length, stop);
                return;
            }
            rooms[i] = QString(readers[i].room(2), Qt::Uninitialized);
            char16_t *own = reinterpret_cast<char16_t *>(rooms[i].data());
            written[i] = writeReport(readers[i], own, own + rooms[i].size(), length, stop);
        });
    }
    if (std::any_of(written.begin(), written.end(),
                    [](const ReportPart &w) { return w.alone < 0; }))
        return {};
    qsizetype front = diff.size() + written[0].alone;
    qsizetype back = size - written[0].groups;
    std::vector<std::pair<qsizetype, qsizetype>> at(parts); // where a part's two go
    for (size_t k = 1; k < parts; ++k) {
        back -= written[k].groups;
        at[k] = {front, back};
        front += written[k].alone;
    }
    Q_ASSERT(front + ok.size() == back);
    runTogether(int(parts) - 1, [&](int k) {
        const auto i = size_t(k) + 1;
        const char16_t *from = reinterpret_cast<const char16_t *>(rooms[i].constData());
        Q_ASSERT(written[i].alone + written[i].groups == rooms[i].size());
        std::copy(from, from + written[i].alone, out + at[i].first);
        std::copy(from + written[i].alone, from + rooms[i].size(), out + at[i].second);
        rooms[i] = QString();
    });
    char16_t *o = out;
    put(o, diff);
    o = out + front;
    put(o, ok);
    return report;
}

} // namespace

QString chksum(QString sInput, const StopAsked &stop)
{
    QStringView first;
    if (linesUpToTwo(sInput, first) < 2)
        return {};
    qsizetype p = trimmedView(first).indexOf(u' ') + 1;
    if (p == 0)
        p = first.indexOf(u'\t') + 1;
    if (p == 0)
        return {};
    const qsizetype length = p - 1;

    // The working lines are the text's own lines, trimmed of spaces and their
    // heads lowered where they stand, each head alone as the rule reads; the
    // sort keeps a count for each distinct one. A shared text is copied only
    // when a head changes (lists of lower-case digests never are); the lines
    // before that stay views into it, which `shared` keeps alive.
    const QString shared = sInput.isDetached() ? QString() : sInput;
    const char16_t *read = reinterpret_cast<const char16_t *>(sInput.constData());
    char16_t *write = shared.isNull() ? reinterpret_cast<char16_t *>(sInput.data()) : nullptr;
    std::vector<char16_t> lowered;
    DistinctSort sort(true);
    qsizetype size = QStringView(u"DIFF:\r\n\r\nOK:\r\n").size();
    StopPacer pace(stop);
    const bool whole = forEachNonEmptyLine(QStringView(read, sInput.size()), [&](QStringView line) {
        if (pace.passed(line.size() + 1))
            return false;
        const QStringView t = trimmedView(line);
        if (t.isEmpty())
            return true;
        const QStringView head = t.left(length);
        const qsizetype at = t.utf16() - read;
        if (write == nullptr) {
            lowered.resize(size_t(head.size()));
            lowerCaseInto(head, lowered.data());
            if (std::equal(lowered.begin(), lowered.end(), head.utf16())) {
                sort.add(t);
                size += t.size() + 2;
                return true;
            }
            write = reinterpret_cast<char16_t *>(sInput.data()); // the copy
        }
        lowerCaseInto(head, write + at);
        sort.add(QStringView(write + at, t.size()));
        size += t.size() + 2;
        return true;
    });
    if (!whole)
        return {};
    sort.finish();
    return report(sort, size, length, stop);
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
    out += u"\r\n";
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
