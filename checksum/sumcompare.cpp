#include "checksum/sumcompare.h"

#include "checksum/md5.h"
#include "text/codepage.h"
#include "text/stringkit.h"

#include <QStringList>
#include <QStringView>

namespace vorlix {

namespace {

const QString crLf = QStringLiteral("\r\n");

QStringView keyOf(const QString &line, qsizetype length)
{
    return QStringView(line).left(length);
}

} // namespace

QString chksum(const QString &sInput)
{
    QStringList list = splitList(strReplace(sInput, QStringLiteral("\r"), QStringLiteral("\n")),
                                 QStringLiteral("\n"), skipEmpty);
    if (list.size() < 2)
        return {};

    qsizetype p = trimSpaces32(list.first()).indexOf(u' ') + 1;
    if (p == 0)
        p = list.first().indexOf(u'\t') + 1;
    if (p == 0)
        return {};
    const qsizetype length = p - 1;

    qsizetype total = 0;
    for (QString &entry : list) {
        entry = trimSpaces32(entry);
        const qsizetype head = qMin(length, entry.size());
        if (head > 0)
            entry.replace(0, head, lowerCase(entry.left(head)));
        total += entry.size() + 2;
    }

    shellSort(list, false);

    // After the sort the lines of one key stand together, so a group ends at
    // the first line with another key: one pass instead of a scan to the end
    // for every line. The report is the same.
    QString ok;
    ok.reserve(total + 8);
    ok += QStringLiteral("OK:") + crLf;
    const qsizetype n = list.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (list[i].isEmpty())
            continue;
        bool matched = false;
        for (qsizetype j = i + 1; j < n; ++j) {
            if (list[j].isEmpty())
                continue;
            if (keyOf(list[j], length) != keyOf(list[i], length))
                break;
            ok += list[j];
            ok += crLf;
            list[j].clear();
            matched = true;
        }
        if (matched) {
            ok += list[i];
            ok += crLf;
            list[i].clear();
        }
    }

    QString report;
    report.reserve(total + 16);
    report += QStringLiteral("DIFF:") + crLf;
    for (qsizetype i = n - 1; i >= 0; --i) {
        if (list[i].isEmpty())
            continue;
        report += list[i];
        report += crLf;
    }
    report += crLf;
    report += ok;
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
