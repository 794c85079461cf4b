#include "text/stringkit.h"

#include "text/codepage.h"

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

bool strGreater(const QString &a, const QString &b, bool descending)
{
    const int c = QStringView(a).compare(QStringView(b), Qt::CaseSensitive);
    return descending ? c < 0 : c > 0;
}

void shellSort(QStringList &list, bool descending)
{
    const qsizetype n = list.size();
    if (n <= 1)
        return;
    qsizetype h = 1;
    do {
        h = 3 * h + 1;
    } while (h <= n);
    // Indices below are 1-based as in the gap formulation; element k is list[k - 1].
    do {
        h /= 3;
        for (qsizetype i = h + 1; i <= n; ++i) {
            QString t = std::move(list[i - 1]);
            qsizetype j = i;
            while (strGreater(list[j - h - 1], t, descending)) {
                list[j - 1] = std::move(list[j - h - 1]);
                j -= h;
                if (j <= h)
                    break;
            }
            list[j - 1] = std::move(t);
        }
    } while (h != 1);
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
