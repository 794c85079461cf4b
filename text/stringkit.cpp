#include "text/stringkit.h"

#include "text/codepage.h"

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

quint64 sortPrefix(QStringView text)
{
    quint64 key = 0;
    for (qsizetype i = 0; i < 4; ++i)
        key = (key << 16) | (i < text.size() ? text[i].unicode() : 0u);
    return key;
}

namespace {
// A line with its first four code units packed in order, so most steps of the
// sort compare two integers in one array instead of following two pointers.
struct SortItem
{
    quint64 prefix;
    QString text;
};

// The order of strGreater: a missing unit counts as 0, below every unit, so
// differing prefixes decide as the full compare would.
bool itemGreater(const SortItem &a, const SortItem &b, bool descending)
{
    if (a.prefix != b.prefix)
        return descending ? a.prefix < b.prefix : a.prefix > b.prefix;
    return strGreater(a.text, b.text, descending);
}
} // namespace

void shellSort(QStringList &list, bool descending)
{
    const qsizetype n = list.size();
    if (n <= 1)
        return;
    std::vector<SortItem> a;
    a.reserve(size_t(n));
    for (QString &s : list)
        a.push_back({sortPrefix(s), std::move(s)});
    qsizetype h = 1;
    do {
        h = 3 * h + 1;
    } while (h <= n);
    // Indices below are 1-based as in the gap formulation; element k is a[k - 1].
    do {
        h /= 3;
        for (qsizetype i = h + 1; i <= n; ++i) {
            SortItem t = std::move(a[size_t(i - 1)]);
            qsizetype j = i;
            while (itemGreater(a[size_t(j - h - 1)], t, descending)) {
                a[size_t(j - 1)] = std::move(a[size_t(j - h - 1)]);
                j -= h;
                if (j <= h)
                    break;
            }
            a[size_t(j - 1)] = std::move(t);
        }
    } while (h != 1);
    for (qsizetype i = 0; i < n; ++i)
        list[i] = std::move(a[size_t(i)].text);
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
