#include "tools/chartools.h"

namespace vorlix {

namespace {

constexpr char16_t space = u' ';

bool isLineOrTab(char16_t c)
{
    return c == u'\t' || c == u'\r' || c == u'\n';
}

// Writes `text` with each character for which `blank` holds read as a space,
// every run of spaces as one space and no space at either end. One pass: a
// run of any length collapses, unlike a fixed chain of replacements.
template <typename Blank> QString collapseSpaces(const QString &text, Blank blank)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    QString out(n, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    qsizetype w = 0;
    bool gap = false; // a run of spaces since the last written character
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c == space || blank(c)) {
            gap = true;
            continue;
        }
        if (gap && w > 0)
            o[w++] = space;
        gap = false;
        o[w++] = c;
    }
    out.truncate(w);
    return out;
}

} // namespace

QString trimWS(const QString &a)
{
    return collapseSpaces(a, isLineOrTab);
}

QString countText(const QString &whole)
{
    // The spaces trimmed from the ends hold no LF and start no word, and a
    // removed CR is never a word gap, so one pass over U gives all three counts.
    qsizetype lines = 1;
    qsizetype words = 1;
    bool seenWord = false;
    bool gap = false;
    for (const QChar qc : whole) {
        const char16_t c = qc.unicode();
        if (c == u'\r')
            continue;
        if (c == u'\n')
            ++lines;
        if (c == space || c == u'\t' || c == u'\n') {
            gap = seenWord;
            continue;
        }
        if (gap)
            ++words;
        gap = false;
        seenWord = true;
    }
    QString out;
    out.reserve(64);
    out.append(u"lines\t").append(QString::number(lines));
    out.append(u"\r\nwords\t").append(QString::number(words));
    out.append(u"\r\nchars\t").append(QString::number(whole.size()));
    return out;
}

QString trimSpaces(QString text, bool escapeFlag)
{
    if (escapeFlag)
        return collapseSpaces(text, [](char16_t c) { return c == u'\t'; });
    return collapseSpaces(text, isLineOrTab);
}

QString reverseText(QString text, bool escapeFlag)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    qsizetype outSize = n;
    if (!escapeFlag) {
        for (qsizetype i = 0; i < n; ++i) {
            if (p[i] == u'\r')
                --outSize;
            else if (p[i] == u'\n')
                ++outSize;
        }
    }
    QString out(outSize, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    qsizetype w = 0;
    for (qsizetype i = n - 1; i >= 0; --i) {
        const char16_t c = p[i];
        if (!escapeFlag && c == u'\r')
            continue;
        if (!escapeFlag && c == u'\n') {
            o[w++] = u'\r';
            o[w++] = u'\n';
            continue;
        }
        if (QChar::isLowSurrogate(c)) {
            // Dropped CRs do not separate the halves of a pair.
            qsizetype j = i - 1;
            while (!escapeFlag && j >= 0 && p[j] == u'\r')
                --j;
            if (j >= 0 && QChar::isHighSurrogate(p[j])) {
                o[w++] = p[j];
                i = j;
            }
        }
        o[w++] = c;
    }
    return out;
}

} // namespace vorlix
