// Round trips of the codecs through vorlix-cli, on seeded generated inputs:
// what the command line gives must be what the window's routes give, byte for
// byte, and decoding what was encoded must give the text back.

#include "codecs/base64.h"
#include "core/routes.h"
#include "text/stringkit.h"

#include "reference.h"
#include "testutil.h"

#include <QTest>

using namespace vorlix;
using vorlix::test::visible;

namespace {

const int cases = vorlix::test::randomCases(200);

// The window's result for the same input, as vorlix-cli would write it.
QByteArray routeBytes(const QString &slug, bool encode, bool escape, const QString &input)
{
    const Route *route = routeBySlug(slug);
    if (!route)
        return "no such route";
    const auto result =
        runRoute(*route, encode ? Direction::Encode : Direction::Decode, encode ? QString() : input,
                 encode ? input : QString(), escape, {});
    return result ? vorlix::test::asCliWrites(result->text) : QByteArray();
}

QStringList cliArgs(const QString &slug, bool encode, bool escape)
{
    QStringList args{slug};
    if (encode)
        args << QStringLiteral("--encode");
    if (!escape)
        args << QStringLiteral("--no-escape");
    return args;
}

// Runs vorlix-cli and fails the test unless it ends cleanly and silently.
#define CLI(result, slug, encode, escape, input)                                                   \
    QByteArray result;                                                                             \
    do {                                                                                           \
        const auto run_ = vorlix::test::runCli(cliArgs(slug, encode, escape), input);              \
        QVERIFY2((run_.exitCode == 0 && run_.err.isEmpty()) ||                                     \
                     (run_.exitCode == 1 && vorlix::test::isLossReport(run_.err)),                 \
                 QByteArray(slug.toLatin1() + " exit " + QByteArray::number(run_.exitCode) +       \
                            ": " + run_.err + " on " + visible(QString::fromUtf8(input))));        \
        result = run_.out;                                                                         \
    } while (false)

} // namespace

class RoundTripTest : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void base64EscapedDecodeReencodes_data();
    void base64EscapedDecodeReencodes();
    void hexPairsComeBackLowerCase();
    void urlHexEncodeThenDecode();
    void regHexEncodeThenDecode();
    void cliMatchesRoutes_data();
    void cliMatchesRoutes();
    void onlyCopyConvertsAsShared_data();
    void onlyCopyConvertsAsShared();
};

void RoundTripTest::initTestCase()
{
    b64Init(b64StandardAlphabet());
    QVERIFY2(!qEnvironmentVariable("VORLIX_CLI").isEmpty(), "VORLIX_CLI is not set");
}

void RoundTripTest::base64EscapedDecodeReencodes_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("escape on") << true;
    QTest::newRow("escape off") << false;
}

// Canonical Base64 of random bytes, decoded for the pane and encoded again.
void RoundTripTest::base64EscapedDecodeReencodes()
{
    QFETCH(bool, escape);
    const QString slug = QStringLiteral("base64");
    QRandomGenerator rng(escape ? 0x5EED0041 : 0x5EED0042);
    // Backslashes, "00", line controls and bytes the code page maps oddly.
    const QByteArray tail = QByteArrayLiteral("\\\\\\00\t\r\n\x01\x81\x9d");
    for (int i = 0; i < cases; ++i) {
        QByteArray bytes = vorlix::test::randomBytes(rng, 80);
        if (bytes.isEmpty() || i % 4 == 0)
            bytes += tail.mid(int(rng.bounded(int(tail.size()))));
        const QByteArray base64 = bytes.toBase64();
        CLI(plain, slug, false, escape, base64);
        CLI(again, slug, true, true, plain);
        QVERIFY2(again == base64, base64 + " shown as " + visible(QString::fromUtf8(plain)));
    }
}

// Plain hex pairs of either case decode and encode back in lower case.
void RoundTripTest::hexPairsComeBackLowerCase()
{
    const QString slug = QStringLiteral("hex");
    const QString digits = QStringLiteral("0123456789abcdefABCDEF");
    QRandomGenerator rng(0x5EED0043);
    for (int i = 0; i < cases; ++i) {
        QString hex;
        const int pairs = 1 + int(rng.bounded(60));
        for (int k = 0; k < 2 * pairs; ++k)
            hex += digits.at(int(rng.bounded(int(digits.size()))));
        // Without the escapes a decoded CR or LF is a line break, which the
        // encoder drops.
        CLI(plain, slug, false, true, hex.toUtf8());
        CLI(again, slug, true, true, plain);
        QVERIFY2(again == hex.toLower().toUtf8(),
                 hex.toUtf8() + " shown as " + visible(QString::fromUtf8(plain)));
    }
}

// URL-Hex gives the text back, without a leading "%".
void RoundTripTest::urlHexEncodeThenDecode()
{
    const QString slug = QStringLiteral("urlhex");
    const QString alphabet = QStringLiteral(
        "=%:/\\\r\n. ?\u00c4\u00e4\u00dc\u00fc\u00d6\u00f6\u00df09AFafgz&#+\t\u20ac\u00ff\u0100"
        "\U0001F600");
    QRandomGenerator rng(0x5EED0044);
    for (int i = 0; i < cases; ++i) {
        const QString text = vorlix::test::randomCharacters(rng, alphabet, 50) + u'x';
        CLI(encoded, slug, true, true, text.toUtf8());
        CLI(back, slug, false, true, encoded);
        const QString expected = text.startsWith(u'%') ? text.sliced(1) : text;
        QVERIFY2(back == expected.toUtf8(),
                 visible(text) + " gave " + visible(QString::fromUtf8(back)));
    }
}

// Regedit Hex gives the text back with NUL, CR, LF and TAB as escapes.
void RoundTripTest::regHexEncodeThenDecode()
{
    const QString slug = QStringLiteral("reghex");
    const QString alphabet =
        QStringLiteral("\\\\\\0rntR aZ,:()\r\n\t\u20ac\u00ff\u0142\U0001F600") + QChar(0);
    QRandomGenerator rng(0x5EED0045);
    for (int i = 0; i < cases; ++i) {
        const QString text = u'x' + vorlix::test::randomCharacters(rng, alphabet, 60);
        CLI(line, slug, true, true, text.toUtf8());
        CLI(back, slug, false, i % 2 == 0, line);
        QVERIFY2(back == vorlix::test::regHexTextAfterRoundTrip(text).toUtf8(),
                 visible(text) + " gave " + visible(QString::fromUtf8(back)));
    }
}

void RoundTripTest::cliMatchesRoutes_data()
{
    QTest::addColumn<QString>("slug");
    QTest::addColumn<bool>("encode");
    QTest::addColumn<QString>("alphabet");
    const QString ends = QStringLiteral("  \r\n\t");
    const QString wide = QStringLiteral("\u00e4\u20ac\u0142\U0001F600") + QChar(0);
    QTest::newRow("hex decode") << "hex" << false << "0129aAfF{}()*?|\\gG" + ends + wide;
    QTest::newRow("hex encode") << "hex" << true << "\\{}*?()|rnt0aF" + ends + wide;
    QTest::newRow("urlhex decode") << "urlhex" << false << "=%0aF9gG" + ends + wide;
    QTest::newRow("urlhex encode") << "urlhex" << true << "=%:/.?\\\u00c4\u00df" + ends + wide;
    QTest::newRow("html decode") << "html" << false << "&#;0123456789x-" + ends + wide;
    QTest::newRow("html encode") << "html" << true << "aZ&#;" + ends + wide;
    QTest::newRow("base64 decode") << "base64" << false << "QUJDXA8+/=!-_" + ends + wide;
    QTest::newRow("base64 encode") << "base64" << true << "\\0aFgt" + ends + wide;
    QTest::newRow("reghex decode") << "reghex" << false << "hexHEX(7):,\\0dD8aF" + ends + wide;
    QTest::newRow("reghex encode") << "reghex" << true << "\\0rnt" + ends + wide;
}

// Any input, well formed or not: vorlix-cli writes exactly the window's result.
void RoundTripTest::cliMatchesRoutes()
{
    QFETCH(QString, slug);
    QFETCH(bool, encode);
    QFETCH(QString, alphabet);
    quint32 seed = encode ? 0x5EED0051 : 0x5EED0050;
    for (QChar c : slug)
        seed = seed * 31 + c.unicode();
    QRandomGenerator rng(seed);
    for (int i = 0; i < cases; ++i) {
        const QString input = vorlix::test::randomCharacters(rng, alphabet, 40);
        const bool escape = i % 3 != 0;
        CLI(out, slug, encode, escape, input.toUtf8());
        QVERIFY2(out == routeBytes(slug, encode, escape, input),
                 visible(input) + " gave " + visible(QString::fromUtf8(out)));
    }
}

void RoundTripTest::onlyCopyConvertsAsShared_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("encode");
    QTest::addColumn<bool>("escape");
    for (const Route &r : routes()) {
        for (const bool escape : {true, false}) {
            const QByteArray tag = QByteArray(r.slug) + (escape ? "" : " --no-escape");
            QTest::newRow(tag.constData()) << int(r.format) << false << escape;
            if (r.encode)
                QTest::newRow((tag + " --encode").constData()) << int(r.format) << true << escape;
        }
    }
}

// A converter given the only reference to its input (as vorlix-cli gives it)
// may work in place; its result must be what it gives when the pane keeps
// the text, on every route, lone surrogates and short texts included.
void RoundTripTest::onlyCopyConvertsAsShared()
{
    QFETCH(int, format);
    QFETCH(bool, encode);
    QFETCH(bool, escape);
    const Route &route = routes()[size_t(format)];
    const Direction direction = encode ? Direction::Encode : Direction::Decode;
    const QString alphabet =
        QStringLiteral("0123456789abcdefABCDEFxyzXYZ =%&#;{}()*?\\/:,\"\t\r\n"
                       "\u00e9\u00c4\u00df\u0130\u20ac\u00a0\U0001F600\U00010400") +
        QChar(0xD800) + QChar(0xDC00);
    QRandomGenerator rng(0x5EED0077 + uint(format) * 4 + uint(encode) * 2 + uint(escape));
    for (int k = 0; k < cases; ++k) {
        const QString text = vorlix::test::randomText(rng, alphabet, k < 20 ? 4 : 300);
        const QString shared = text; // the pane keeps its text
        const auto kept = runRoute(route, direction, encode ? QString() : shared,
                                   encode ? shared : QString(), escape, {});
        // A fresh copy, moved in: the converter holds the only reference.
        QString only(text.constData(), text.size());
        const auto given = encode
                               ? runRoute(route, direction, QString(), std::move(only), escape, {})
                               : runRoute(route, direction, std::move(only), QString(), escape, {});
        QCOMPARE(given.has_value(), kept.has_value());
        if (kept)
            QVERIFY2(given->text == kept->text, visible(text).constData());
        QCOMPARE(shared, text); // and the kept text is untouched
    }
}

QTEST_GUILESS_MAIN(RoundTripTest)
#include "tst_roundtrip.moc"
