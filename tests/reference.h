#pragma once

// Reference forms of converters, written plainly as their steps read, for the
// tests to hold the fast code against.

#include "testutil.h"
#include "text/codepage.h"
#include "text/stringkit.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>

namespace vorlix::test {

// Regedit Hex's text side after encode then decode, by the steps as stated:
// the escapes read one after the other, then the four controls written as
// escapes one after the other, each a replacement of its own.
inline QString regHexTextAfterRoundTrip(const QString &text)
{
    QString t = strReplace(text, QStringLiteral("\\00"), QString(QChar(0)));
    t = strReplace(t, QStringLiteral("\\r"), QStringLiteral("\r"));
    t = strReplace(t, QStringLiteral("\\n"), QStringLiteral("\n"));
    t = strReplace(t, QStringLiteral("\\t"), QStringLiteral("\t"));
    t = strReplace(t, QString(QChar(0)), QStringLiteral("\\00"));
    t = strReplace(t, QStringLiteral("\r"), QStringLiteral("\\r"));
    t = strReplace(t, QStringLiteral("\n"), QStringLiteral("\\n"));
    return strReplace(t, QStringLiteral("\t"), QStringLiteral("\\t"));
}

// The checksum list compare as its steps are written: each line's group is
// looked for through the rest of the list, not just among its neighbours.
inline QString checksumReportByTheSteps(const QString &input)
{
    QString joined = input;
    joined.replace(u'\r', u'\n');
    QStringList list = joined.split(u'\n', Qt::SkipEmptyParts);
    if (list.size() < 2)
        return {};
    const auto trimSpaces = withoutEndSpaces;
    const QString first = list.first();
    qsizetype p = trimSpaces(first).indexOf(u' ') + 1;
    if (p == 0)
        p = first.indexOf(u'\t') + 1;
    if (p == 0)
        return {};
    const qsizetype length = p - 1;
    for (QString &e : list) {
        e = trimSpaces(e);
        e = lowerCase(e.left(length)) + e.mid(length);
    }
    std::sort(list.begin(), list.end(),
              [](const QString &a, const QString &b) { return QStringView(a) < QStringView(b); });
    QString ok = QStringLiteral("OK:\r\n");
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].isEmpty())
            continue;
        bool matched = false;
        for (qsizetype j = i + 1; j < list.size(); ++j) {
            if (list[j].isEmpty())
                continue;
            if (list[j].left(length) == list[i].left(length)) {
                ok += list[j] + QStringLiteral("\r\n");
                list[j].clear();
                matched = true;
            } else if (matched) {
                break;
            }
        }
        if (matched) {
            ok += list[i] + QStringLiteral("\r\n");
            list[i].clear();
        }
    }
    QString report = QStringLiteral("\r\n") + ok;
    for (const QString &e : list) {
        if (!e.isEmpty())
            report = e + QStringLiteral("\r\n") + report;
    }
    return QStringLiteral("DIFF:\r\n") + report;
}

} // namespace vorlix::test
