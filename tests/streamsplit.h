#pragma once

// A stream fed its text in pieces, at every cut of a short text, against the
// text fed whole.

#include "testutil.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QTest>

namespace vorlix::test {

// What a stream from `open()` gives for `text` fed in the pieces that `cuts`
// (ascending positions; a repeated one feeds an empty piece) make.
template <typename Open>
QString fedInPieces(Open open, const QString &text, const QList<qsizetype> &cuts)
{
    auto stream = open();
    QString out;
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        stream.feed(QStringView(text).sliced(from, cut - from), out);
        from = cut;
    }
    stream.feed(QStringView(text).sliced(from), out);
    stream.finish(out);
    return out;
}

// Cut once anywhere, twice anywhere (an empty piece between two cuts at one
// place), and into single units: every way gives `whole`. Returns false after
// a failure message, so the caller can stop.
template <typename Open> bool everySplitGives(Open open, const QString &text, const QString &whole)
{
    const qsizetype n = text.size();
    QList<QList<qsizetype>> splits = {{}, {0}, {n}};
    QList<qsizetype> units;
    for (qsizetype i = 1; i < n; ++i) {
        units.append(i);
        for (qsizetype j = i; j < n; ++j)
            splits.append({i, j});
    }
    splits.append(units);
    for (const QList<qsizetype> &cuts : splits) {
        const QString got = fedInPieces(open, text, cuts);
        if (got == whole)
            continue;
        QByteArray at;
        for (const qsizetype cut : cuts)
            at += ' ' + QByteArray::number(cut);
        QTest::qFail(visible(text) + " cut at" + at + " gave " + visible(got) + ", whole " +
                         visible(whole),
                     __FILE__, __LINE__);
        return false;
    }
    return true;
}

} // namespace vorlix::test
