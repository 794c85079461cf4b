// Every route that streams, fed its input in pieces: the result (and the
// message, and whether there is a result at all) must be what the whole text
// gives, wherever the boundaries fall. The rows come from routes(), so a
// route that gains a stream is covered by its row in the table.

#include "codecs/base64.h"
#include "core/heaptuning.h"
#include "core/routes.h"

#include "testutil.h"

#include <QRandomGenerator>
#include <QTest>

#include <stop_token>

using namespace vorlix;
using namespace Qt::StringLiterals;
using vorlix::test::visible;

namespace {

const int shortCases = vorlix::test::randomCases(1000);
const int longCases = vorlix::test::randomCases(50);

// What a run gives: its result, or none, and what it said.
struct Outcome
{
    std::optional<QString> text;
    QString message;
    bool operator==(const Outcome &) const = default;
};

QByteArray shown(const Outcome &o)
{
    QByteArray s = o.text ? visible(*o.text) : QByteArray("(no result)");
    if (!o.message.isEmpty())
        s += " saying " + visible(o.message);
    return s;
}

MessageSink recorder(QString *message)
{
    return [message](const QString &title, const QString &text) {
        *message += title + u": "_s + text + u'\n';
    };
}

Outcome whole(const Route &route, Direction direction, bool escape, const QString &text)
{
    Outcome o;
    const bool decode = direction == Direction::Decode;
    const auto r = runRoute(route, direction, decode ? text : QString(), decode ? QString() : text,
                            escape, recorder(&o.message));
    if (r)
        o.text = r->text;
    return o;
}

// The text fed in pieces of the given sizes, the rest as the last piece.
Outcome inPieces(const Route &route, Direction direction, bool escape, const QString &text,
                 const QList<qsizetype> &sizes)
{
    Outcome o;
    const auto stream = openStream(route, direction, escape, recorder(&o.message));
    QString out;
    qsizetype at = 0;
    for (const qsizetype size : sizes) {
        const qsizetype k = std::min(size, text.size() - at);
        stream->feed(QStringView(text).sliced(at, k), out);
        at += k;
    }
    stream->feed(QStringView(text).sliced(at), out);
    if (stream->finish(out))
        o.text = out;
    else if (!out.isEmpty())
        o.text = u"(no result, but written: "_s + out + u')';
    return o;
}

// What the streams are fed: every construct a boundary can fall inside, in
// the forms of each format, and characters that hurt: lone surrogates, pairs
// with and without case, CR runs, NUL, spaces at either end.
const QStringList &fragments()
{
    static const QStringList f = [] {
        QStringList s{
            u"a"_s,          u"Z"_s,
            u"x"_s,          u"0"_s,
            u"7"_s,          u"fF"_s,
            u"41"_s,         u"4"_s,
            u"g"_s,          u" "_s,
            u"  "_s,         u"   "_s,
            u"\t"_s,         u"\r"_s,
            u"\n"_s,         u"\r\n"_s,
            u"\r\r\r"_s,     u"\n\n\n"_s,
            u"\r\n\r\n"_s,   u" \r\n "_s,
            u"\t \t"_s,      u"{"_s,
            u"}"_s,          u"{-5}"_s,
            u"{4-}"_s,       u"*"_s,
            u"?"_s,          u"("_s,
            u"|"_s,          u")"_s,
            u"&#"_s,         u"&#65;"_s,
            u"&#128512;"_s,  u"&#x41;"_s,
            u"&amp;"_s,      u"&"_s,
            u";"_s,          u"#"_s,
            u"="_s,          u"%"_s,
            u"=4"_s,         u"%41"_s,
            u"=0D=0A"_s,     u"%e9"_s,
            u"=\r\n"_s,      u"QUJD"_s,
            u"QQ=="_s,       u"QUI="_s,
            u"Q Q\r\n=="_s,  u"+/"_s,
            u"-_"_s,         u"\\"_s,
            u"\\r"_s,        u"\\n"_s,
            u"\\t"_s,        u"\\00"_s,
            u"\\\\"_s,       u"\\\r\n  "_s,
            u"hex(7):"_s,    u"hex:"_s,
            u"hex(2):"_s,    u"\"Value\"=hex(7):"_s,
            u"@=hex:"_s,     u"41,00,"_s,
            u"00,"_s,        u","_s,
            u"\""_s,         u"begin 644 f\r\n"_s,
            u"#0V%T\r\n"_s,  u"`\r\nend\r\n"_s,
            u"M"_s,          u"\u00e9"_s,
            u"\u00c9"_s,     u"\u00df"_s,
            u"\u0130"_s,     u"\u01c5"_s,
            u"\u1f80"_s,     u"\u20ac"_s,
            u"\u0081"_s,     u"\u00ff"_s,
            u"\u00a0"_s,     u"\u2028"_s,
            u"\ufeff"_s,     u"\U0001F600"_s,
            u"\U00010400"_s, u"\U00010428"_s,
            u"\U0001E900"_s,
        };
        s << QString(QChar(0)) << QString(QChar(0xD800)) << QString(QChar(0xDBFF))
          << QString(QChar(0xDC00)) << QString(QChar(0xDFFF))
          << QString(QChar(0xDC00)) + QChar(0xD800) << QString(QChar(0xD801)) + u"A"_s;
        return s;
    }();
    return f;
}

QString randomInput(QRandomGenerator &rng, int maxFragments)
{
    const QStringList &f = fragments();
    const int n = int(rng.bounded(maxFragments + 1));
    QString s;
    for (int i = 0; i < n; ++i)
        s += f.at(int(rng.bounded(int(f.size()))));
    return s;
}

// Piece sizes for a long text: mostly tiny, some large, a few empty.
QList<qsizetype> randomSizes(QRandomGenerator &rng, qsizetype total)
{
    QList<qsizetype> sizes;
    for (qsizetype sum = 0; sum < total;) {
        const int kind = int(rng.bounded(10));
        const qsizetype size = kind == 0  ? 0
                               : kind < 6 ? 1 + rng.bounded(4)
                               : kind < 9 ? 1 + rng.bounded(64)
                                          : 1 + rng.bounded(2048);
        sizes << size;
        sum += size;
    }
    return sizes;
}

Direction directionOf(bool encode)
{
    return encode ? Direction::Encode : Direction::Decode;
}

} // namespace

class PieceStreamTest : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void streamingRoutes_data();
    void streamingRoutes();
    void everySplitOfShortInputs_data();
    void everySplitOfShortInputs();
    void randomPiecesOfLongInputs_data();
    void randomPiecesOfLongInputs();
    void readiedAloneWhereTaken_data();
    void readiedAloneWhereTaken();
    void stopTokenRunsInPieces_data();
    void stopTokenRunsInPieces();
    void fedInPartsWhoseResultGrowsFaster_data();
    void fedInPartsWhoseResultGrowsFaster();
    void fedInPartsTypedAtTheStart_data();
    void fedInPartsTypedAtTheStart();
    void resultOfHundredsOfMegabytes();
    void heldBackUntilDecided_data();
    void heldBackUntilDecided();
};

void PieceStreamTest::initTestCase()
{
    b64Init(b64StandardAlphabet());
}

void PieceStreamTest::streamingRoutes_data()
{
    QTest::addColumn<QString>("slug");
    QTest::addColumn<bool>("streams");
    for (const char *slug : {"md5", "count", "lower", "upper", "trim", "lines2tab"})
        QTest::newRow(slug) << QString::fromLatin1(slug) << true;
    for (const char *slug : {"sumcompare", "compare", "uniq", "revlines", "reverse"})
        QTest::newRow(slug) << QString::fromLatin1(slug) << false;
}

// The tools that can write as their input arrives stream; the ones that need
// all of it (sorting, reversing, comparing) do not pretend to.
void PieceStreamTest::streamingRoutes()
{
    QFETCH(QString, slug);
    QFETCH(bool, streams);
    const Route *route = routeBySlug(slug);
    QVERIFY(route);
    for (const bool escape : {true, false}) {
        QCOMPARE(openStream(*route, Direction::Decode, escape, {}) != nullptr, streams);
        if (!route->encode)
            QVERIFY(!openStream(*route, Direction::Encode, escape, {}));
    }
}

// One row per route and direction that streams, with either escape option.
static void streamRows()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("encode");
    QTest::addColumn<bool>("escape");
    for (const Route &r : routes()) {
        for (const bool encode : {false, true}) {
            for (const bool escape : {true, false}) {
                if (!openStream(r, directionOf(encode), escape, {}))
                    continue;
                const QByteArray tag = QByteArray(r.slug) + (encode ? " --encode" : "") +
                                       (escape ? "" : " --no-escape");
                QTest::newRow(tag.constData()) << int(r.format) << encode << escape;
            }
        }
    }
}

void PieceStreamTest::everySplitOfShortInputs_data()
{
    streamRows();
}

// Short texts in two pieces at every point, in three at every pair of points
// for the shortest, and one code unit at a time.
void PieceStreamTest::everySplitOfShortInputs()
{
    QFETCH(int, format);
    QFETCH(bool, encode);
    QFETCH(bool, escape);
    const Route &route = routes()[size_t(format)];
    const Direction direction = directionOf(encode);
    QRandomGenerator rng(0x5EED1600 + uint(format) * 4 + uint(encode) * 2 + uint(escape));
    for (int i = 0; i < shortCases; ++i) {
        const QString text = randomInput(rng, 12);
        const Outcome want = whole(route, direction, escape, text);
        // Empty when the pieces give what the whole text gives.
        const auto differs = [&](const QList<qsizetype> &sizes) {
            const Outcome got = inPieces(route, direction, escape, text, sizes);
            if (got == want)
                return QByteArray();
            QByteArray where;
            for (const qsizetype s : sizes)
                where += QByteArray::number(s) + ' ';
            return visible(text) + " in pieces of " + where + "gave " + shown(got) + ", whole " +
                   shown(want);
        };
#define SAME(sizes)                                                                                \
    do {                                                                                           \
        const QByteArray d_ = differs(sizes);                                                      \
        QVERIFY2(d_.isEmpty(), d_.constData());                                                    \
    } while (false)
        const qsizetype n = text.size();
        for (qsizetype k = 0; k <= n; ++k)
            SAME({k});
        if (n <= 16) {
            for (qsizetype a = 0; a <= n; ++a) {
                for (qsizetype b = 0; a + b <= n; ++b)
                    SAME((QList<qsizetype>{a, b}));
            }
        }
        SAME(QList<qsizetype>(n, 1));
#undef SAME
    }
}

void PieceStreamTest::randomPiecesOfLongInputs_data()
{
    streamRows();
}

void PieceStreamTest::randomPiecesOfLongInputs()
{
    QFETCH(int, format);
    QFETCH(bool, encode);
    QFETCH(bool, escape);
    const Route &route = routes()[size_t(format)];
    const Direction direction = directionOf(encode);
    QRandomGenerator rng(0x5EED1610 + uint(format) * 4 + uint(encode) * 2 + uint(escape));
    for (int i = 0; i < longCases; ++i) {
        // Some long texts of one construct repeated: a run of spaces, of CRs,
        // of a format's own characters, as long as several pieces.
        // And some longer than the blocks a converter works in inside a piece.
        QString text = randomInput(rng, i % 10 == 9 ? 16000 : 800);
        if (i % 3 == 0)
            text = randomInput(rng, 3).repeated(1 + int(rng.bounded(400))) + text;
        const Outcome want = whole(route, direction, escape, text);
        for (int round = 0; round < 3; ++round) {
            const QList<qsizetype> sizes = randomSizes(rng, text.size());
            const Outcome got = inPieces(route, direction, escape, text, sizes);
            QVERIFY2(got == want, (visible(text.left(300)) + "... gave " + shown(got).left(300) +
                                   ", whole " + shown(want).left(300))
                                      .constData());
        }
    }
}

void PieceStreamTest::readiedAloneWhereTaken_data()
{
    streamRows();
}

// Each piece readied alone and offered to feedReady first, fed only where it
// is not taken (as vorlix-cli's pipeline does, readying on several threads):
// the result stays the whole text's. The pieces end where characters do, as
// the reader's pieces end.
void PieceStreamTest::readiedAloneWhereTaken()
{
    QFETCH(int, format);
    QFETCH(bool, encode);
    QFETCH(bool, escape);
    const Route &route = routes()[size_t(format)];
    const Direction direction = directionOf(encode);
    QRandomGenerator rng(0x5EED1620 + uint(format) * 4 + uint(encode) * 2 + uint(escape));
    for (int i = 0; i < longCases; ++i) {
        QString text = randomInput(rng, 800);
        if (i % 3 == 0)
            text = QString(int(rng.bounded(40)), u' ') + text;
        const Outcome want = whole(route, direction, escape, text);
        Outcome got;
        const auto stream = openStream(route, direction, escape, recorder(&got.message));
        QString out;
        for (qsizetype at = 0; at < text.size();) {
            qsizetype end = std::min(text.size(), at + 1 + qsizetype(rng.bounded(64)));
            if (end < text.size() && QChar::isHighSurrogate(text[end - 1].unicode()) &&
                QChar::isLowSurrogate(text[end].unicode()))
                ++end;
            const QStringView piece = QStringView(text).sliced(at, end - at);
            ReadyPiece ready;
            stream->readyAlone(piece, ready);
            if (!stream->feedReady(piece, ready, out))
                stream->feed(piece, out);
            at = end;
        }
        if (stream->finish(out))
            got.text = out;
        else if (!out.isEmpty())
            got.text = u"(no result, but written: "_s + out + u')';
        QVERIFY2(got == want, (visible(text.left(300)) + "... gave " + shown(got).left(300) +
                               ", whole " + shown(want).left(300))
                                  .constData());
    }
}

void PieceStreamTest::stopTokenRunsInPieces_data()
{
    streamRows();
}

// With a stop token a run goes in pieces: the same result,
// and none once a stop is requested.
void PieceStreamTest::stopTokenRunsInPieces()
{
    QFETCH(int, format);
    QFETCH(bool, encode);
    QFETCH(bool, escape);
    const Route &route = routes()[size_t(format)];
    const Direction direction = directionOf(encode);
    // Pairs, CR LF and spaces on every unit near the 2^19 and 2^20 marks.
    const QString unit = u"a b\r\n"_s + QChar(0xD83D) + QChar(0xDE00) + u"  \u00c9=41&#65;QQ"_s;
    const QString text = unit.repeated((qsizetype(1) << 20) / unit.size() + 3);
    const bool decode = direction == Direction::Decode;
    const QString upper = decode ? text : QString();
    const QString lower = decode ? QString() : text;
    const auto plain = runRoute(route, direction, upper, lower, escape, {});
    std::stop_source source;
    const auto pieced = runRoute(route, direction, upper, lower, escape, {}, source.get_token());
    QVERIFY(plain && pieced);
    QVERIFY(plain->text == pieced->text);
    source.request_stop();
    QVERIFY(!runRoute(route, direction, upper, lower, escape, {}, source.get_token()));
}

void PieceStreamTest::fedInPartsWhoseResultGrowsFaster_data()
{
    streamRows();
}

// The row's stream fed `before`, `typed` and `after` as the window feeds an
// edit gives the result of the three as one text.
static void verifyFedInParts(const QString &before, const QString &typed, const QString &after)
{
    QFETCH(int, format);
    QFETCH(bool, encode);
    QFETCH(bool, escape);
    const Route &route = routes()[size_t(format)];
    const Direction direction = directionOf(encode);
    const bool decode = direction == Direction::Decode;
    const QString text = before + typed + after;
    const auto want = runRoute(route, direction, decode ? text : QString(),
                               decode ? QString() : text, escape, {});
    const QStringView parts[] = {before, typed, after};
    const auto got = feedStream(*openStream(route, direction, escape, {}), parts, {});
    QCOMPARE(got.has_value(), want.has_value());
    if (want)
        QVERIFY(got->text == want->text);
}

// An input in three parts (a text and a typed run in its middle), whose
// result grows faster from some point on than its first pieces promised.
void PieceStreamTest::fedInPartsWhoseResultGrowsFaster()
{
    const QString unit = u"=41&#65;\u00c9\t\\r%4"_s + QChar(0xD83D) + QChar(0xDE00);
    verifyFedInParts(u"abcdefgh"_s.repeated(qsizetype(1) << 15), u"\u00e9\r\n"_s,
                     unit.repeated((qsizetype(1) << 18) / unit.size()));
}

void PieceStreamTest::fedInPartsTypedAtTheStart_data()
{
    streamRows();
}

// A key typed at the very start is the first piece alone, and its rate
// promises nothing of the rest (a result's header on one character).
void PieceStreamTest::fedInPartsTypedAtTheStart()
{
    const QString unit = u"=41&#65;\u00c9\t\\r%4 ab"_s + QChar(0xD83D) + QChar(0xDE00);
    verifyFedInParts(QString(), u"4"_s, unit.repeated((qsizetype(1) << 19) / unit.size()));
}

// A result of hundreds of megabytes, whose fresh pages are made ready beside
// the writing, holds what the writing put there.
void PieceStreamTest::resultOfHundredsOfMegabytes()
{
    const Route &route = *routeBySlug(u"hex");
    QRandomGenerator rng(0x5EED1620);
    QString unit;
    for (int i = 0; i < 4096; ++i)
        unit += QChar(char16_t(u'a' + rng.bounded(26)));
    const QString text = unit.repeated((qsizetype(65) << 20) / unit.size());
    const auto want = runRoute(route, Direction::Encode, {}, text, true, {});
    const QStringView parts[] = {text};
    const auto got = feedStream(*openStream(route, Direction::Encode, true, {}), parts, {});
    QVERIFY(want && got);
    QVERIFY(size_t(got->text.size()) * sizeof(QChar) > largeResult);
    QVERIFY(got->text == want->text);
}

void PieceStreamTest::heldBackUntilDecided_data()
{
    QTest::addColumn<QString>("slug");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QString>("result"); // null: no result
    const QStringList none;
    QTest::newRow("case: spaces first wait, then come")
        << u"upper"_s << true << QStringList{u"  "_s, u" "_s, u"a "_s} << u"   A "_s;
    QTest::newRow("case: spaces only have no result")
        << u"lower"_s << true << QStringList{u" "_s, u"  "_s, u""_s} << QString();
    QTest::newRow("case: pair split")
        << u"lower"_s << true << QStringList{u"x"_s + QChar(0xD801), QString(QChar(0xDC00))}
        << u"x\U00010428"_s;
    QTest::newRow("case: high surrogate last")
        << u"upper"_s << true << QStringList{u"a"_s + QChar(0xD801), u""_s}
        << u"A"_s + QChar(0xD801);
    QTest::newRow("trim: run across pieces")
        << u"trim"_s << true << QStringList{u"a "_s, u" \t"_s, u"  b"_s} << u"a b"_s;
    QTest::newRow("trim: run at the end goes")
        << u"trim"_s << false << QStringList{u" a"_s, u" \r"_s, u"\n "_s} << u"a"_s;
    QTest::newRow("trim: tabs only give the empty text")
        << u"trim"_s << true << QStringList{u" "_s, u"\t"_s, u" "_s} << u""_s;
    QTest::newRow("lines2tab: trimmed input, tab is text")
        << u"lines2tab"_s << true << QStringList{u"   "_s, u"\t"_s, u"  "_s} << u""_s;
    QTest::newRow("lines2tab: CR LF split")
        << u"lines2tab"_s << true << QStringList{u"a\r"_s, u"\n\r"_s, u"\nb"_s} << u"a\r\nb"_s;
    QTest::newRow("lines2tab: lone CR at the end is text")
        << u"lines2tab"_s << true << QStringList{u"a"_s, u"\r"_s} << u"a\r"_s;
    QTest::newRow("count: word across pieces")
        << u"count"_s << true << QStringList{u"  on"_s, u"e t"_s, u"wo\r"_s, u"\r\nx  "_s}
        << u"lines\t2\r\nwords\t3\r\nchars\t15"_s;
    QTest::newRow("count: CR run between words")
        << u"count"_s << true << QStringList{u"a \r"_s, u"\r"_s, u"\rb"_s}
        << u"lines\t1\r\nwords\t2\r\nchars\t6"_s;
    QTest::newRow("md5: spaces then a line break")
        << u"md5"_s << true << QStringList{u" "_s, u"\r"_s, u"\n"_s}
        << u"bc949ea893a9384070c31f083ccefd26"_s;
    QTest::newRow("md5: spaces only have no result")
        << u"md5"_s << true << QStringList{u"  "_s, u" "_s} << QString();
    QTest::newRow("md5: a pair split is one ?")
        << u"md5"_s << true << QStringList{u"x"_s + QChar(0xD83D), QString(QChar(0xDE00))}
        << u"da388d0565dad60b93c8ea599992bb95"_s;
    QTest::newRow("md5: lone high surrogates are one ? each")
        << u"md5"_s << true << QStringList{u"x"_s + QChar(0xD83D), QString(QChar(0xD83D))}
        << u"3d7a2aa34e9ffcad1b710871e496b48c"_s;
}

// What a stream holds back at a boundary, on literal pieces.
void PieceStreamTest::heldBackUntilDecided()
{
    QFETCH(QString, slug);
    QFETCH(bool, escape);
    QFETCH(QStringList, pieces);
    QFETCH(QString, result);
    const Route *route = routeBySlug(slug);
    QVERIFY(route);
    const auto stream = openStream(*route, Direction::Decode, escape, {});
    QVERIFY(stream);
    QString out;
    for (const QString &piece : pieces)
        stream->feed(piece, out);
    const bool has = stream->finish(out);
    QCOMPARE(has, !result.isNull());
    QCOMPARE(out, has ? result : QString());
}

QTEST_GUILESS_MAIN(PieceStreamTest)
#include "tst_piecestream.moc"
