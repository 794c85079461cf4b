#include "checksum/sumcompare.h"
#include "core/conversionworker.h"
#include "core/routes.h"
#include "text/parallel.h"
#include "text/stopcheck.h"
#include "tools/chartools.h"
#include "tools/compare.h"
#include "tools/linetools.h"

#include "testutil.h"

#include <QTest>

#include <stop_token>

using namespace vorlix;
using namespace Qt::StringLiterals;

// The converters that need their whole text at once cannot go in pieces, so
// they ask whether to stop as they work: a superseded run in the window must
// not hold a thread for the length of a sort of 100 MB.
class WholeStopTest : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    void stopsWhereAsked_data();
    void stopsWhereAsked();
    void routesDropStoppedRuns_data();
    void routesDropStoppedRuns();
    void acrossBlockEdges_data();
    void acrossBlockEdges();
    void editSplicedBeforeConverting_data();
    void editSplicedBeforeConverting();
};

namespace {

// About 4 Mi characters of `line(i)` ended by `end`: several times the
// stretch a converter works between two asks.
template <typename Line> QString manyLines(Line line, QStringView end)
{
    QString text;
    for (int i = 0; text.size() < (qsizetype(1) << 22); ++i)
        text.append(line(i)).append(end);
    return text;
}

QString wordLine(int i)
{
    return u"line "_s + QString::number(i * 7919 % 100003) + u" of the text"_s;
}

QString pairLine(int i)
{
    return u"x\U0001F600"_s + QString::number(i);
}

// A checksum list whose digests repeat: lines alone and groups both.
QString digestLine(int i)
{
    return u"%1 file%2"_s.arg(i % 40000, 32, 16, QChar(u'0')).arg(i);
}

// `text` as the other pane might hold it: upper case, its spaces doubled.
QString shouted(const QString &text)
{
    QString out = text.toUpper();
    out.replace(u" "_s, u"  "_s);
    return out;
}

// One tool's result, a verdict as its caption.
QString runTool(const QString &tool, const QString &text, const QString &other,
                const StopAsked &stop)
{
    if (tool == u"uniq")
        return uniqText(text, stop);
    if (tool == u"revlines")
        return revLines(text, stop);
    if (tool == u"reverse")
        return reverseText(text, true, stop);
    if (tool == u"reverse --no-escape")
        return reverseText(text, false, stop);
    if (tool == u"sumcompare")
        return chksum(text, stop);
    if (tool == u"trimWS")
        return trimWS(text, stop);
    if (tool == u"compare")
        return verdictCaption(compText(text, other, stop));
    return u"no such tool"_s;
}

} // namespace

void WholeStopTest::stopsWhereAsked_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("stopped"); // what a stopped run returns
    const QString words = manyLines(wordLine, u"\r\n");
    QTest::newRow("uniq") << "uniq" << words << QString() << QString();
    QTest::newRow("revlines") << "revlines" << words << QString() << QString();
    QTest::newRow("reverse") << "reverse" << manyLines(pairLine, u"\r\n") << QString() << QString();
    QTest::newRow("reverse, CR LF breaks")
        << "reverse --no-escape" << manyLines(pairLine, u"\r\n") << QString() << QString();
    QTest::newRow("reverse, LF breaks")
        << "reverse --no-escape" << manyLines(pairLine, u"\n") << QString() << QString();
    QTest::newRow("sumcompare") << "sumcompare" << manyLines(digestLine, u"\r\n") << QString()
                                << QString();
    QTest::newRow("trimWS") << "trimWS" << words << QString() << QString();
    // Differs in case and spacing: every step of the verdict runs.
    QTest::newRow("compare") << "compare" << words << shouted(words) << u"diff"_s;
}

// A run that is never told to stop asks along the way and keeps its result;
// told to stop at any ask, the first, one after the first stretch of work or
// the last, it asks no more and returns what a stopped run returns.
void WholeStopTest::stopsWhereAsked()
{
    QFETCH(QString, tool);
    QFETCH(QString, text);
    QFETCH(QString, other);
    QFETCH(QString, stopped);
    const QString plain = runTool(tool, text, other, {});
    QVERIFY(plain != stopped);
    int asks = 0;
    const StopAsked never = [&asks] {
        ++asks;
        return false;
    };
    QVERIFY(runTool(tool, text, other, never) == plain);
    const int all = asks;
    QVERIFY2(all >= 4, QByteArray::number(all).constData());
    for (const int stopAt : {1, 2, all / 2, all}) {
        asks = 0;
        const StopAsked at = [&asks, stopAt] { return ++asks >= stopAt; };
        QCOMPARE(runTool(tool, text, other, at), stopped);
        // Another step that was about to start may ask once more.
        QVERIFY2(asks <= stopAt + 2, QByteArray::number(asks).constData());
    }
}

void WholeStopTest::routesDropStoppedRuns_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("encode");
    QTest::addColumn<bool>("escape");
    for (const Route &r : routes()) {
        for (const bool encode : {false, true}) {
            const Way &way = encode ? r.encode : r.decode;
            if (!way.whole)
                continue;
            for (const bool escape : {true, false}) {
                const QByteArray tag = QByteArray(r.slug) + (encode ? " --encode" : "") +
                                       (escape ? "" : " --no-escape");
                QTest::newRow(tag.constData()) << int(r.format) << encode << escape;
            }
        }
    }
}

// A stop token that is not requested changes no result of a route that needs
// its whole text; once requested, the run has none.
void WholeStopTest::routesDropStoppedRuns()
{
    QFETCH(int, format);
    QFETCH(bool, encode);
    QFETCH(bool, escape);
    const Route &route = routes()[size_t(format)];
    const Direction direction = encode ? Direction::Encode : Direction::Decode;
    const QString input = u"  B a\r\nD41D8 x\r\nd41d8 y\r\n\U0001F600  a\r\n"_s;
    const QString other = u"b A\r\nd41d8 X\r\n"_s;
    const QString upper = encode ? other : input;
    const QString lower = encode ? input : other;
    const auto plain = runRoute(route, direction, upper, lower, escape, {});
    QVERIFY(plain);
    std::stop_source source;
    const auto possible = runRoute(route, direction, upper, lower, escape, {}, source.get_token());
    QVERIFY(possible);
    QCOMPARE(possible->text, plain->text);
    QCOMPARE(possible->verdict, plain->verdict);
    source.request_stop();
    QVERIFY(!runRoute(route, direction, upper, lower, escape, {}, source.get_token()));
}

void WholeStopTest::acrossBlockEdges_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("expected");
    const qsizetype edge = StopPacer::every;
    const QString grin = u"\U0001F600"_s;
    for (const qsizetype at : {edge - 3, edge - 2, edge - 1, edge}) {
        const QString a = QString(at, u'a');
        const QByteArray tag = QByteArray::number(at - edge);
        QTest::newRow("trimWS, a run of blanks " + tag)
            << "trimWS" << a + u" \t\r\n  b "_s << QString() << a + u" b"_s;
        QTest::newRow("reverse, a pair " + tag)
            << "reverse" << a + grin + u"b"_s << QString() << u"b"_s + grin + a;
        QTest::newRow("reverse, a CR LF " + tag)
            << "reverse --no-escape" << a + u"\r\nb"_s << QString() << u"b\r\n"_s + a;
        QTest::newRow("compare, the last character differs " + tag)
            << "compare" << a + u"b"_s << a + u"c"_s << u"diff"_s;
        QTest::newRow("compare, the last character's case differs " + tag)
            << "compare" << a + u"b"_s << a + u"B"_s << u"case"_s;
    }
}

// Whole-text work goes in blocks between its asks: a run, a pair or a line
// break on a block's edge comes out as it would in one piece.
void WholeStopTest::acrossBlockEdges()
{
    QFETCH(QString, tool);
    QFETCH(QString, text);
    QFETCH(QString, other);
    QFETCH(QString, expected);
    const StopAsked never = [] { return false; };
    QVERIFY(runTool(tool, text, other, {}) == expected);
    QVERIFY(runTool(tool, text, other, never) == expected);
}

void WholeStopTest::editSplicedBeforeConverting_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<qsizetype>("at");
    QTest::addColumn<qsizetype>("removed");
    QTest::addColumn<QString>("typed");
    // Large enough to be spliced on several threads: edits at the edges of
    // its parts, for two and for three.
    const qsizetype large = 2 * partLength + 777;
    for (int format : {int(Format::Reverse), int(Format::Upper)}) {
        const QString name = QString::fromLatin1(routes()[size_t(format)].slug) + u", "_s;
        QTest::newRow(qPrintable(name + u"typed at the start"_s))
            << format << qsizetype(100) << qsizetype(0) << qsizetype(0) << u"ab"_s;
        QTest::newRow(qPrintable(name + u"a pair over three characters"_s))
            << format << qsizetype(100) << qsizetype(40) << qsizetype(3) << u"\U0001F600"_s;
        QTest::newRow(qPrintable(name + u"deleted at the end"_s))
            << format << qsizetype(100) << qsizetype(95) << qsizetype(5) << QString();
        QTest::newRow(qPrintable(name + u"large, typed at the middle"_s))
            << format << large << large / 2 << qsizetype(0) << u"xyz"_s;
        QTest::newRow(qPrintable(name + u"large, over a third's edge"_s))
            << format << large << large / 3 - 2 << qsizetype(4) << u"\r\n"_s;
        QTest::newRow(qPrintable(name + u"large, deleted at the end"_s))
            << format << large << large - 1 << qsizetype(1) << QString();
    }
}

// The worker converts a text with the typing not yet in it beside it: the
// result is the conversion of the two spliced.
void WholeStopTest::editSplicedBeforeConverting()
{
    QFETCH(int, format);
    QFETCH(qsizetype, size);
    QFETCH(qsizetype, at);
    QFETCH(qsizetype, removed);
    QFETCH(QString, typed);
    QString text;
    while (text.size() < size)
        text += manyLines(wordLine, u"\r\n");
    text.truncate(size);
    QString spliced = text;
    spliced.replace(at, removed, typed);
    const Route &route = routes()[size_t(format)];
    for (Direction direction : {Direction::Decode, Direction::Encode}) {
        if (!(direction == Direction::Decode ? route.decode : route.encode))
            continue;
        ConversionJob job;
        job.route = &route;
        job.direction = direction;
        (direction == Direction::Decode ? job.upper : job.lower) = text;
        job.edit = {at, removed, typed};
        const ConversionOutcome outcome = runConversion(std::move(job));
        QCOMPARE(int(outcome.end), int(ConversionOutcome::End::Result));
        const auto expected = direction == Direction::Decode
                                  ? runRoute(route, direction, spliced, QString(), true, {})
                                  : runRoute(route, direction, QString(), spliced, true, {});
        QVERIFY(expected);
        QVERIFY(outcome.result.text == expected->text);
    }
}

QTEST_APPLESS_MAIN(WholeStopTest)
#include "tst_wholestop.moc"
