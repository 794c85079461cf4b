#include "tools/linetools.h"

#include "text/linebreaks.h"
#include "text/stringkit.h"
#include "tools/textscan.h"

#include <algorithm>
#include <vector>

namespace vorlix {

namespace {

const QString crlf = QStringLiteral("\r\n");

} // namespace

QString uniqText(const QString &sIn)
{
    QString trimmed = trimSpaces32(sIn);
    const std::vector<QStringView> lines = nonEmptyLines(trimmed);
    if (lines.size() <= 1)
        return trimmed;

    const std::vector<QStringView> sorted = sortedOrdinal(lines);
    QString out(trimmed.size() + 2 * qsizetype(lines.size()), Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    qsizetype w = 0;
    QStringView previous;
    for (size_t k = 0; k < sorted.size(); ++k) {
        if (k + prefetchAhead < sorted.size())
            prefetchText(sorted[k + prefetchAhead]);
        const QStringView line = sorted[k];
        if (k > 0 && line.size() == previous.size() &&
            std::equal(line.begin(), line.end(), previous.begin()))
            continue;
        std::copy(line.utf16(), line.utf16() + line.size(), o + w);
        w += line.size();
        o[w++] = u'\r';
        o[w++] = u'\n';
        previous = line;
    }
    out.truncate(w);
    return out;
}

QString revLines(const QString &sIn)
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
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    qsizetype w = 0;
    for (qsizetype pieceEnd = end;;) {
        const qsizetype lf = findLastOf(p, begin, pieceEnd, u'\n'); // begin - 1: the first piece
        w += scan::copyDroppingCr(p + lf + 1, pieceEnd - lf - 1, o + w, crs == 0);
        o[w++] = u'\r';
        o[w++] = u'\n';
        if (lf < begin)
            break;
        pieceEnd = lf;
    }
    return out;
}

QString lines2tab(const QString &sIn)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(sIn.constData());
    const qsizetype n = sIn.size();
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };

    // Every separator written stands for at least as many input characters
    // (TAB for an LF, CR LF for two or more), so the result never outgrows n.
    QString out(n, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    qsizetype w = 0;
    bool blankSince = false; // a blank line since the last line written
    qsizetype start = 0;
    while (start <= n) {
        qsizetype lf = start;
        while (lf < n && p[lf] != u'\n')
            ++lf;
        qsizetype end = lf;
        if (lf < n && end > start && p[end - 1] == u'\r')
            --end; // the CR of a CR LF; a lone CR is text
        while (start < end && blank(p[start]))
            ++start;
        while (end > start && blank(p[end - 1]))
            --end;
        if (start == end) {
            blankSince = true;
        } else {
            if (w > 0) {
                if (blankSince)
                    o[w++] = u'\r';
                o[w++] = blankSince ? u'\n' : u'\t';
            }
            blankSince = false;
            bool gap = false;
            for (qsizetype k = start; k < end; ++k) {
                if (blank(p[k])) {
                    gap = true;
                    continue;
                }
                if (gap)
                    o[w++] = u' ';
                gap = false;
                o[w++] = p[k];
            }
        }
        start = lf + 1;
    }
    out.truncate(w);
    return out;
}

} // namespace vorlix
