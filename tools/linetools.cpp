#include "tools/linetools.h"

#include "text/linebreaks.h"
#include "text/pagewarmer.h"
#include "text/parallel.h"
#include "text/piecestate.h"
#include "text/stringkit.h"
#include "tools/textscan.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace vorlix {

namespace {

const QString crlf = QStringLiteral("\r\n");

// Writes what a reader reads from `o` on, each text followed by CR LF: how
// many units that took, or -1 when `stop` said so.
qsizetype writeLines(DistinctSort::Reader &reader, char16_t *o, const StopAsked &stop)
{
    StopPacer pace(stop);
    qsizetype w = 0;
    QStringView line;
    qsizetype count = 0;
    while (reader.next(line, count)) {
        if (pace.passed(line.size() + 2))
            return -1;
        std::copy(line.utf16(), line.utf16() + line.size(), o + w);
        w += line.size();
        o[w++] = u'\r';
        o[w++] = u'\n';
    }
    return w;
}

} // namespace

QString uniqText(const QString &sIn, const StopAsked &stop)
{
    const QStringView trimmed = trimmedSpaces(sIn);
    StopPacer pace(stop);
    DistinctSort sort;
    qsizetype lines = 0;
    const bool whole = forEachNonEmptyLine(trimmed, [&](QStringView line) {
        if (pace.passed(line.size() + 1))
            return false;
        sort.add(line);
        ++lines;
        return true;
    });
    if (!whole)
        return {};
    if (lines <= 1)
        return trimSpaces32(sIn);
    sort.finish();

    // The order is written in parts side by side, each into room for every
    // text the batches kept in its range. A line repeated across batches is
    // written once, so a part may leave a gap, closed afterwards.
    std::vector<DistinctSort::Reader> readers =
        sort.readInParts(scatteredPartsFor(sort.storedUnits()), false);
    const size_t parts = readers.size();
    std::vector<qsizetype> start(parts + 1, 0); // each part's room, then where it starts
    runTogether(int(parts), [&](int k) { start[size_t(k) + 1] = readers[size_t(k)].room(2); });
    std::partial_sum(start.begin(), start.end(), start.begin());
    QString out(start.back(), Qt::Uninitialized);
    PageWarmer warmer(out);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    std::vector<qsizetype> written(parts);
    runTogether(int(parts), [&](int k) {
        written[size_t(k)] = writeLines(readers[size_t(k)], o + start[size_t(k)], stop);
    });
    warmer.stop(); // before the text may move
    if (std::find(written.begin(), written.end(), -1) != written.end())
        return {};
    qsizetype w = 0;
    for (size_t k = 0; k < parts; ++k) {
        const char16_t *from = o + start[k];
        if (from != o + w)
            std::copy(from, from + written[k], o + w);
        w += written[k];
    }
    out.truncate(w);
    if (w < out.capacity() / 2)
        out.squeeze();
    return out;
}

QString revLines(const QString &sIn, const StopAsked &stop)
{
    // Removing the CRs and then the spaces at both ends is trimming spaces
    // and CRs from the ends and dropping the CRs left inside.
    const char16_t *p = reinterpret_cast<const char16_t *>(sIn.constData());
    qsizetype begin = 0;
    qsizetype end = sIn.size();
    const auto trimmable = [](char16_t c) { return c == u' ' || c == u'\r'; };
    while (begin < end && trimmable(p[begin]))
        ++begin;
    while (end > begin && trimmable(p[end - 1]))
        --end;
    const qsizetype crs = scan::countOf(p + begin, end - begin, u'\r');
    const qsizetype length = end - begin - crs;
    if (length < 2) {
        QString text(length, Qt::Uninitialized);
        scan::copyWithoutCr(p + begin, end - begin, reinterpret_cast<char16_t *>(text.data()));
        return text;
    }

    // Every piece between LFs, last first, each followed by CR LF.
    const qsizetype lfs = scan::countOf(p + begin, end - begin, u'\n');
    const qsizetype outSize = length + lfs + 2;
    QString out(outSize, Qt::Uninitialized);
    const PageWarmer warmer(out);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    qsizetype w = 0;
    StopPacer pace(stop);
    for (qsizetype pieceEnd = end;;) {
        const qsizetype lf = findLastOf(p, begin, pieceEnd, u'\n'); // begin - 1: the first piece
        if (pace.passed(pieceEnd - lf))
            return {};
        w += scan::copyDroppingCr(p + lf + 1, pieceEnd - lf - 1, o + w, crs == 0);
        o[w++] = u'\r';
        o[w++] = u'\n';
        if (lf < begin)
            break;
        pieceEnd = lf;
    }
    return out;
}

namespace {

bool isLineBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

char16_t *LinesToTabStream::text(char16_t c, char16_t *o)
{
    if (!m_inLine) {
        if (m_wrote) {
            if (m_blankSince)
                *o++ = u'\r';
            *o++ = m_blankSince ? u'\n' : u'\t';
        }
        m_wrote = true;
        m_blankSince = false;
        m_inLine = true;
    } else if (m_gap) {
        *o++ = u' ';
    }
    m_gap = false;
    *o++ = c;
    return o;
}

void LinesToTabStream::endLine()
{
    m_blankSince = m_blankSince || !m_inLine;
    m_inLine = false;
    m_gap = false;
}

void LinesToTabStream::feed(QStringView piece, QString &out)
{
    const char16_t *p = piece.utf16();
    const qsizetype n = piece.size();
    // Every character written stands for one read, but for what waited from
    // before this piece: a held CR, a gap's space and a CR LF separator.
    const qsizetype at = out.size();
    out.resize(at + n + 4 + 8); // and the room copyWord stores past a word
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data()) + at;
    char16_t *o = begin;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (m_cr) {
            m_cr = false;
            if (c == u'\n') {
                endLine(); // the CR of a CR LF is no text
                continue;
            }
            o = text(u'\r', o); // a lone CR is
        }
        if (c == u'\r') {
            m_cr = true;
        } else if (c == u'\n') {
            endLine();
        } else if (isLineBlank(c)) {
            m_gap = m_inLine;
        } else {
            o = text(c, o);
            // The rest of a word, copied without a look at the state.
            i = scan::copyWord(p, i + 1, n, o) - 1;
        }
    }
    out.truncate(at + (o - begin));
}

void LinesToTabStream::finish(QString &out)
{
    if (m_cr) {
        char16_t tail[4];
        const char16_t *end = text(u'\r', tail);
        out.append(QStringView(tail, end - tail));
        m_cr = false;
    }
}

QString lines2tab(const QString &sIn)
{
    return wholeResult(LinesToTabStream(), sIn);
}

} // namespace vorlix
