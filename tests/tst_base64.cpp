/*
 * Tests the Base64 converters at each level they are reached through: the byte routines, the
 * whole-text functions, the streams fed in pieces, the main window and the command line. Fixed
 * rows pin down single cases, while seeded random input is compared with Qt's own codec or with
 * the same text converted whole. The alphabet and the allocation hook are set by free functions
 * and outlive the test that sets them, so cleanup puts both back after each row. The whole-text
 * functions serve as the reference for the streams, so their own rows have to hold before the
 * piecewise tests mean anything.
 */
#include "app/mainwindow.h"
#include "app/pane.h"
#include "codecs/base64.h"
#include "core/routes.h"
#include "text/codepage.h"

#include "streamsplit.h"
#include "testutil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <new>
#include <string_view>

using namespace vorlix;
using namespace std::literals;
using vorlix::test::visible;

namespace {

// The length is passed in, so a NUL inside the literal counts as a unit: u"foo\0" with 4 gives
// four units, the last of them NUL.
QString utf16(const char16_t *s, qsizetype n)
{
    return QString::fromUtf16(s, n);
}

// Units as they stand, NUL and lone surrogates included.
QString units(std::u16string_view s)
{
    // The view decides the length. A plain literal turned into a view stops at its first NUL, so
    // rows that contain one need the sv suffix.
    return QString::fromUtf16(s.data(), qsizetype(s.size()));
}

// Bytes biased towards what the escape layer must keep apart: backslashes,
// hex digits after them, controls, TAB/CR/LF and the bytes 80-9F.
QByteArray trickyBytes(QRandomGenerator &rng, int maxLength)
{
    // The literal holds 26 bytes, and the length 27 takes in its closing NUL, so NUL can be drawn
    // as well. The backslash stands in the pool three times, which makes runs of backslashes and
    // backslashes before hex digits frequent.
    static const QByteArray pool("\\\\\\0019AaFfGg\t\r\n\x01\x0b\x0c\x1f\x7f\x80\x81\x9d\xff ", 27);
    // bounded() leaves out its upper limit, so the length runs from 1 to maxLength and the result
    // is never empty.
    const int n = 1 + int(rng.bounded(maxLength));
    QByteArray b(n, Qt::Uninitialized);
    // Roughly one byte in four comes from the full range 0 to 255, the rest from the pool. Each
    // place is written, which the uninitialised array needs.
    for (int i = 0; i < n; ++i)
        b[i] = rng.bounded(4) == 0 ? char(rng.bounded(256)) : pool.at(rng.bounded(pool.size()));
    return b;
}

// Records what a converter shows.
struct Messages
{
    // Title and text of each message in the order shown, so a test can check the wording and also
    // that nothing was shown twice.
    QList<QPair<QString, QString>> shown;
    DecodeFailureSink sink()
    {
        // The sink keeps a pointer to this object, so the object must stay where it is for as long
        // as a converter may still call the sink.
        return [this](const QString &title, const QString &text) { shown.append({title, text}); };
    }
};

} // namespace

// Qt Test runs the private slots in the order declared here and calls a slot ending in _data to
// fill the rows for the slot of the same name. initTestCase runs once before the tests, cleanup
// after each row.
class Base64Test : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void encodeEscaped_data();
    void encodeEscaped();
    void encodeIsOneLine();
    void bytesMatchQt();
    void decode_data();
    void decode();
    void decodeEscaped_data();
    void decodeEscaped();
    void decodeEscapedShowsNoRawControl();
    void escapedDecodeReencodes();
    void whitespaceIsIgnoredAnywhere();
    void decodeInPieces_data();
    void decodeInPieces();
    void encodeInPieces_data();
    void encodeInPieces();
    void longTextsInPieces();
    void otherAlphabet();
    void everyValueAtEveryPlace_data();
    void otherCharactersAtEveryLane_data();
    void otherCharactersAtEveryLane();
    void everyValueAtEveryPlace();
    void failedDecodeShowsMessage_data();
    void failedDecodeShowsMessage();
    void failedStreamShowsMessageOnce();
    void failedDecodeInWindow();
    void failedDecodeShowsRealMessageBox();
    void cliRoutes_data();
    void cliRoutes();
};

void Base64Test::initTestCase()
{
    b64Init(b64StandardAlphabet());
}

void Base64Test::cleanup()
{
    // Runs after a failed row too. A hook that throws would otherwise hit the next test, and one
    // that captured locals by reference would point at variables that are gone.
    b64SetAllocHook({});
    b64Init(b64StandardAlphabet());
    // This slot hides the base class's cleanup, so that one has to be called by hand.
    WarningsFail::cleanup();
}

void Base64Test::encodeEscaped_data()
{
    // The C++ literals double each backslash: "\\41" is the three characters \41. An escape is a
    // backslash with two hex digits; a doubled backslash gives one byte 5C, and a backslash that
    // fits neither form stands for itself.
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("base64");
    QTest::newRow("one byte, two =") << "A"
                                     << "QQ==";
    QTest::newRow("two bytes, one =") << "AB"
                                      << "QUI=";
    QTest::newRow("three bytes, no =") << "ABC"
                                       << "QUJD";
    QTest::newRow("two backslashes are one") << "\\\\"
                                             << "XA==";
    QTest::newRow("hex escapes") << "\\0D\\0A"
                                 << "DQo=";
    QTest::newRow("lower-case hex escapes") << "\\0d\\0a"
                                            << "DQo=";
    QTest::newRow("hex escape of a letter") << "\\41"
                                            << "QQ==";
    QTest::newRow("NUL escape") << "\\00"
                                << "AA==";
    QTest::newRow("escape to a code page byte") << "\\80"
                                                << "gA==";
    QTest::newRow("letter escapes are two characters") << "\\t"
                                                       << "XHQ=";
    QTest::newRow("lone backslash at the end") << "a\\"
                                               << "YVw=";
    QTest::newRow("backslash and one digit") << "\\4"
                                             << "XDQ=";
    // The g is no hex digit, so nothing is unescaped: the bytes are 5C 34 67, in groups of six
    // bits 23, 3, 17, 39, which spell XDRn.
    QTest::newRow("backslash, digit, non-digit") << "\\4g"
                                                 << "XDRn";
    // The pair is consumed first, so 41 is left as two plain digits: bytes 5C 34 31.
    QTest::newRow("doubled backslash before digits") << "\\\\41"
                                                     << "XDQx";
    // Backslashes pair up from the left. Of the three, two give 5C and the third starts the escape
    // \41, so the bytes are 5C 41.
    QTest::newRow("odd backslash run then escape") << "\\\\\\41"
                                                   << "XEE=";
    QTest::newRow("raw line break kept") << "\r\n"
                                         << "DQo=";
    QTest::newRow("code page character") << "€"
                                         << "gA==";
    QTest::newRow("character outside the code page is ?") << "中"
                                                          << "Pw==";
    // Two UTF-16 units have to give a single byte 3F, not one for each half.
    QTest::newRow("surrogate pair is one ?") << "😀"
                                             << "Pw==";
    QTest::newRow("lone surrogate is ?") << utf16(u"\xd800", 1) << "Pw==";
}

void Base64Test::encodeEscaped()
{
    QFETCH(QString, plain);
    QFETCH(QString, base64);
    QCOMPARE(b64EncodeEscaped(plain), base64);
}

void Base64Test::encodeIsOneLine()
{
    const QByteArray bytes(10000, '\n');
    const QString encoded = b64Encode(QString(10000, QChar(u'\n')));
    // 10000 bytes are 3333 full groups and one byte over, so 3334 groups of four symbols: 13336. A
    // line break added anywhere, as MIME encoders do, would change the size.
    QCOMPARE(encoded.size(), 13336);
    QVERIFY(!encoded.contains(u'\r'));
    QVERIFY(!encoded.contains(u'\n'));
    QCOMPARE(encoded.toLatin1(), bytes.toBase64());
    QCOMPARE(b64Encode(QString()), QString());
}

// The byte routines agree with Qt's codec on canonical Base64, every length.
void Base64Test::bytesMatchQt()
{
    // The seed is fixed, so a failing round comes up again on the next run.
    QRandomGenerator rng(3);
    for (int i = 0; i < 400; ++i) {
        const QByteArray bytes =
            i < 20 ? vorlix::test::randomBytes(rng, 0) + QByteArray(i, char(rng.bounded(256)))
                   : vorlix::test::randomBytes(rng, 300);
        // The old content has to be replaced. An encoder that appended to its output would leave
        // "junk" in front.
        QByteArray encoded("junk");
        b64EncodeBytes(bytes, encoded);
        QCOMPARE(encoded, bytes.toBase64());
        if (bytes.isEmpty())
            continue;
        QByteArray decoded("junk");
        b64DecodeBytes(encoded, decoded, {});
        QCOMPARE(decoded, bytes);
    }
}

void Base64Test::decode_data()
{
    // Only an = in the last two places of the text is padding. Elsewhere it counts as the value 0,
    // like any character outside the alphabet, and still fills a place in its group.
    QTest::addColumn<QString>("base64");
    QTest::addColumn<QString>("plain");
    QTest::newRow("full group") << "QUJD"
                                << "ABC";
    QTest::newRow("padded") << "QQ=="
                            << "A";
    QTest::newRow("padding left out") << "QQ"
                                      << "A";
    QTest::newRow("one = left out") << "QUI"
                                    << "AB";
    QTest::newRow("short last group") << "QUJDREU"
                                      << "ABCDE";
    // Q has the value 16, binary 010000. The missing places are taken as zero bits, so the one
    // byte is 01000000, which is @.
    QTest::newRow("single character gives one byte") << "Q"
                                                     << "@";
    QTest::newRow("spaces and line breaks ignored") << "Q Q\r\n= ="
                                                    << "A";
    QTest::newRow("TAB ignored") << "Q\tQ"
                                 << "A";
    QTest::newRow("only whitespace") << " \r\n\t"
                                     << "";
    QTest::newRow("non-alphabet character is 0") << "Zm9v!" << utf16(u"foo\0", 4);
    // After the full group Zm9v the ! opens a new group with the value 0. As a single symbol it
    // gives one byte, 00.
    QTest::newRow("= inside counts as 0") << "QQ==QQ==" << utf16(u"A\0\0A", 4);
    // The text ends in A, not in =, so nothing is cut off: the values 16, 16, 0, 0 give all three
    // bytes, 41 00 00.
    QTest::newRow("= before the last two places is 0") << "QQ=A" << utf16(u"A\0\0", 3);
    // The last two = are padding and the first two count as 0, which leaves one byte 00.
    QTest::newRow("padding only") << "====" << utf16(u"\0", 1);
    QTest::newRow("character outside the code page is 0") << "QQ中=" << utf16(u"A\0", 2);
    QTest::newRow("no-break space is not whitespace") << "QQ\u00a0=" << utf16(u"A\0", 2);
    // The - and _ count as 0 and the 8 is 60, so the bits 000000 000000 1111 make the bytes 00 0F.
    QTest::newRow("URL-safe letters are not the alphabet") << "-_8=" << utf16(u"\0\x0f", 2);
    QTest::newRow("high bytes through the code page") << "gIGd/w=="
                                                      << "€\u0081\u009dÿ";
}

void Base64Test::decode()
{
    QFETCH(QString, base64);
    QFETCH(QString, plain);
    const QString original = base64;
    QCOMPARE(visible(b64Decode(base64, {})), visible(plain));
    // The caller's text must come through the call unchanged.
    QCOMPARE(base64, original);
}

void Base64Test::decodeEscaped_data()
{
    QTest::addColumn<QString>("base64");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("plain");
    QTest::newRow("TAB CR LF escaped") << "CQ0K" << true << "\\09\\0D\\0A";
    QTest::newRow("TAB CR LF as they are") << "CQ0K" << false << "\t\r\n";
    // The expected text in these rows does not depend on the flag, which only governs TAB, CR and
    // LF. Backslash, NUL and the other controls below 20 are escaped either way.
    for (bool escape : {true, false}) {
        const char *flag = escape ? ", escape on" : ", escape off";
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(QString::fromLatin1(name) + QString::fromLatin1(flag)));
        };
        row("backslash doubled") << "XA==" << escape << "\\\\";
        row("NUL as \\00") << "AA==" << escape << "\\00";
        row("control 01") << "AQ==" << escape << "\\01";
        row("control 08") << "CA==" << escape << "\\08";
        row("control 0B") << "Cw==" << escape << "\\0B";
        row("control 0C") << "DA==" << escape << "\\0C";
        row("control 0E") << "Dg==" << escape << "\\0E";
        row("control 1F") << "Hw==" << escape << "\\1F";
        row("space as it is") << "IA==" << escape << " ";
        row("DEL as it is") << "fw==" << escape << "\x7f";
        row("bytes 80-FF through the code page") << "gIGd/w==" << escape << "€\u0081\u009dÿ";
        // Without the doubling, the bytes 5C 34 31 would show as \41 and be encoded again as the
        // single byte 41.
        row("backslash before digits") << "XDQx" << escape << "\\\\41";
        row("non-alphabet character is NUL") << "Zm9v!" << escape << "foo\\00";
    }
}

void Base64Test::decodeEscaped()
{
    QFETCH(QString, base64);
    QFETCH(bool, escape);
    QFETCH(QString, plain);
    QCOMPARE(visible(b64DecodeEscaped(base64, escape, {})), visible(plain));
}

// Whatever the input, the pane gets no control character it cannot keep.
void Base64Test::decodeEscapedShowsNoRawControl()
{
    QRandomGenerator rng(5);
    // Mixes alphabet letters, padding, white space, symbols outside the alphabet, a NUL and a lone
    // surrogate, so that broken input takes part as well as valid groups.
    const QString junk = QStringLiteral("QUJDabc+/=!-_ \r\n\t中€") + utf16(u"\0\xd800", 2);
    for (int i = 0; i < 300; ++i) {
        const QString text = vorlix::test::randomText(rng, junk, 40);
        for (bool escape : {true, false}) {
            const QString plain = b64DecodeEscaped(text, escape, {});
            for (QChar c : plain) {
                // With the flag on, nothing below 32 may appear. With it off, TAB, CR and LF may,
                // but no other control.
                const bool allowed =
                    c.unicode() >= 32 || (!escape && (c == u'\t' || c == u'\r' || c == u'\n'));
                QVERIFY2(allowed, visible(text) + " gave " + visible(plain));
            }
        }
    }
}

// Re-encoding what a decode shows gives the canonical Base64 back, with the
// TAB/CR/LF escapes on or off: with them off the controls stand as
// themselves, which the encoder copies; a pane that keeps its text exactly
// keeps them too.
void Base64Test::escapedDecodeReencodes()
{
    QRandomGenerator rng(1234);
    for (int i = 0; i < 400; ++i) {
        // Odd rounds take random bytes with one more added, even rounds the backslash-heavy pool.
        // Neither can be empty, so there is something to show in every round.
        const QByteArray bytes = i % 2 ? vorlix::test::randomBytes(rng, 64) + char(rng.bounded(256))
                                       : trickyBytes(rng, 64);
        const QString base64 = QString::fromLatin1(bytes.toBase64());
        for (bool escape : {true, false}) {
            const QString shown = b64DecodeEscaped(base64, escape, {});
            QVERIFY2(b64EncodeEscaped(shown) == base64,
                     base64.toLatin1() + " shown as " + visible(shown));
        }
    }
}

void Base64Test::whitespaceIsIgnoredAnywhere()
{
    QRandomGenerator rng(99);
    const QString ws = QStringLiteral(" \r\n\t");
    for (int i = 0; i < 200; ++i) {
        const QString base64 = QString::fromLatin1(vorlix::test::randomBytes(rng, 40).toBase64());
        QString spread;
        for (QChar c : base64) {
            // White space goes before each symbol, the padding included, and the line after the
            // loop adds some at the end, so groups are split at every place.
            spread += vorlix::test::randomText(rng, ws, 3);
            spread += c;
        }
        spread += vorlix::test::randomText(rng, ws, 3);
        QCOMPARE(visible(b64Decode(spread, {})), visible(b64Decode(base64, {})));
    }
}

void Base64Test::otherAlphabet()
{
    // Differs from the standard alphabet only in the symbols for 62 and 63. The cleanup slot
    // restores the standard one.
    b64Init(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"));
    // The bytes FB FF are the bits 111110 111111 1111; filled up with two zero bits, they give the
    // values 62, 63 and 60, hence - _ 8 and one =.
    QCOMPARE(b64EncodeEscaped(QStringLiteral("\\FB\\FF")), QStringLiteral("-_8="));
    QCOMPARE(b64DecodeEscaped(QStringLiteral("-_8="), true, {}), QStringLiteral("ûÿ"));
    // "+" and "/" are outside this alphabet, so they count as 0.
    QCOMPARE(b64DecodeEscaped(QStringLiteral("+/8="), true, {}), QStringLiteral("\\00\\0F"));
}

namespace {

// Bytes whose Base64 has every value at every place of a run of sixteen
// symbols, and the text that gives them (a backslash escaped).
QPair<QByteArray, QString> sweepBytes(qsizetype size)
{
    QByteArray bytes;
    for (int j = 0; bytes.size() < size; j += 4) {
        // For symbol number 16r + p the value comes to (17r + 5p) % 64. As 17 is odd, 64 runs in a
        // row bring every value to each place p; place 0 starts 0, 17, 34. That takes 1024 symbols
        // or 768 bytes, so the sizes around 3072 cover the whole sweep.
        const auto value = [j](int k) { return uint((j + k) * 5 + (j + k) / 16) % 64; };
        const uint group = value(0) << 18 | value(1) << 12 | value(2) << 6 | value(3);
        bytes += char(group >> 16);
        bytes += char(group >> 8);
        bytes += char(group);
    }
    // Bytes are added three at a time, so up to two too many are cut off here. This is what makes
    // a last group short.
    bytes.truncate(size);
    QString text;
    for (const char b : bytes)
        text += b == '\\' ? QStringLiteral("\\\\") : QString(charFromAnsi(uchar(b)));
    return {bytes, text};
}

} // namespace

// Four groups at a time in lanes for the standard alphabet, one at a time
// for another: every value at every place, runs of groups that end one or
// two bytes short, whole, in place and in pieces (the last bytes of each
// held for the next), against Qt's codec.
void Base64Test::everyValueAtEveryPlace_data()
{
    QTest::addColumn<bool>("urlAlphabet");
    QTest::addColumn<int>("size");
    for (const bool url : {false, true}) {
        // Twelve bytes make sixteen symbols, so the sizes lie on and beside multiples of twelve,
        // where a full block ends and the rest has to be handled one group at a time.
        for (const int size : {1, 2, 3, 11, 12, 13, 14, 23, 24, 25, 26, 47, 49, 50, 3072, 3073})
            QTest::addRow("%s, %d bytes", url ? "URL alphabet" : "standard", size) << url << size;
    }
}

void Base64Test::everyValueAtEveryPlace()
{
    QFETCH(bool, urlAlphabet);
    QFETCH(int, size);
    if (urlAlphabet)
        b64Init(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"));
    const auto [bytes, text] = sweepBytes(size);
    // Qt keeps the trailing = in both encodings unless told to omit it, so the padding can be
    // compared for the URL alphabet too.
    const QString expected = QString::fromLatin1(
        bytes.toBase64(urlAlphabet ? QByteArray::Base64UrlEncoding : QByteArray::Base64Encoding));
    QCOMPARE(b64EncodeEscaped(text), expected);
    // This constructor makes a deep copy, and the encoder gets it as a temporary whose buffer
    // nobody else shares. The text itself stays whole for the checks that follow.
    QCOMPARE(b64EncodeEscaped(QString(text.constData(), text.size())), expected); // in place
    QCOMPARE(b64Encode(fromAnsi(bytes)), expected);
    // Steps of 1 part even a doubled backslash, so the stream must hold the first half until the
    // next piece. Steps of 7 and 13 are no multiples of 3, so the cuts wander through the places
    // of a group.
    for (const qsizetype step : {1, 2, 7, 13, 64}) {
        QList<qsizetype> cuts;
        for (qsizetype at = step; at < text.size(); at += step)
            cuts.append(at);
        QCOMPARE(test::fedInPieces([] { return Base64EncodeStream(); }, text, cuts), expected);
    }
}

// Sixteen characters at a time are bytes in lanes, the ones outside ASCII
// looked up: one to four of them at every place of a first, a second and a
// short last block, an escape beside them, a pair across a block's end.
void Base64Test::otherCharactersAtEveryLane_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    struct Other
    {
        const char16_t *text;
        char byte;
    };
    // Each entry stands for exactly one byte but for one to three UTF-16 units, so text and bytes
    // drift apart in length once an entry is used.
    const Other others[] = {{u"\u00e9", '\xe9'},   {u"\u20ac", '\x80'}, {u"\u201c", '\x93'},
                            {u"\u0142", '?'},      {u"\\41", 'A'},      {u"\\\\", '\\'},
                            {u"\xD83D\xDE00", '?'}};
    // One full block, two full blocks, and two with five characters over.
    for (const int size : {16, 32, 37}) {
        for (int count = 1; count <= 4; ++count) {
            for (int at = 0; at < size; ++at) {
                // One string for each output byte, joined only at the end, so putting in a longer
                // entry does not move the places of the others.
                QList<QString> text;
                QByteArray bytes;
                for (int i = 0; i < size; ++i) {
                    text.append(QString(QChar(char16_t(u'a' + i % 26))));
                    bytes += char('a' + i % 26);
                }
                for (int k = 0; k < count; ++k) {
                    // Neighbouring entries are used together, three places apart and wrapping
                    // round. For at 15 of 16 and k 1, the entry is 16 % 7 = 2 and the place 18 %
                    // 16 = 2. With at most four of them, no place is used twice.
                    const Other &o = others[(at + k) % std::size(others)];
                    const int place = (at + 3 * k) % size;
                    text[place] = QString::fromUtf16(o.text);
                    bytes[place] = o.byte;
                }
                QTest::addRow("%d from %d of %d", count, at, size) << text.join(QString()) << bytes;
            }
        }
    }
}

void Base64Test::otherCharactersAtEveryLane()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const QString expected = QString::fromLatin1(bytes.toBase64());
    QCOMPARE(b64EncodeEscaped(text), expected);
    QCOMPARE(b64EncodeEscaped(QString(text.constData(), text.size())), expected); // in place
}

void Base64Test::decodeInPieces_data()
{
    QTest::addColumn<QString>("base64");
    QTest::newRow("groups") << units(u"QUJDREVG");
    QTest::newRow("padded last group") << units(u"QUJDQQ==");
    QTest::newRow("= inside counts as 0") << units(u"QQ==QQ==");
    QTest::newRow("short last group") << units(u"QUJDREU");
    QTest::newRow("single symbol") << units(u"Q");
    QTest::newRow("padding only") << units(u"====");
    QTest::newRow("white space inside a group") << units(u"Q Q\r\n= =\t");
    QTest::newRow("only white space") << units(u" \r\n\t");
    QTest::newRow("CR run") << units(u"\r\r\rQUJD\r\r");
    // Decodes to 5C 00 00 00 01 0A 0D 09: the = inside count as 0, and the bytes include each kind
    // the escape flag treats differently.
    QTest::newRow("escaped bytes") << units(u"XA==AAEKDQk=");
    // The pair takes one place with the value 0. Counted as two symbols, it would push the = into
    // a second group, and a cut between its halves must not have that effect.
    QTest::newRow("surrogate pair is one symbol") << units(u"QQ\xD83D\xDE00=");
    QTest::newRow("pair apart across white space") << units(u"QQ\xD83D \r\n\xDE00=");
    QTest::newRow("lone surrogates") << units(u"\xDE00QQ\xD83D\xD83D=");
    QTest::newRow("NUL and other characters") << units(u"Zm9v!\0\u20ac"sv);
    QTest::newRow("sixteen symbols and more")
        << units(u"QUJDREVGR0hJSktMTU5PUFFS U1RVVldYWVo=\r\nYWJj");
}

// A text fed in pieces, wherever it is cut, gives what it gives whole.
void Base64Test::decodeInPieces()
{
    QFETCH(QString, base64);
    for (bool escape : {true, false}) {
        // The whole-text result is the reference, so this test shows only that cuts make no
        // difference; what the result should be is settled by the rows of the other decode tests.
        const QString whole = b64DecodeEscaped(base64, escape, {});
        // A failing check in the helper ends only the helper, so its result decides whether to go
        // on with the other flag.
        if (!test::everySplitGives([escape] { return Base64DecodeStream(escape, {}); }, base64,
                                   whole))
            return;
    }
}

void Base64Test::encodeInPieces_data()
{
    QTest::addColumn<QString>("plain");
    QTest::newRow("groups and a rest") << units(u"ABCDEFG");
    QTest::newRow("escapes") << units(u"\\\\\\41\\0d\\t");
    // The text ends in \4, so the stream holds back two units that may still become an escape and
    // has to let them out as they stand when it finishes.
    QTest::newRow("escapes cut short") << units(u"\\4g\\4");
    QTest::newRow("backslash run") << units(u"\\\\\\41a\\");
    // The literal is split because a b straight after \xDE00 would be read as one more hex digit.
    QTest::newRow("surrogate pair is one ?") << units(u"a\xD83D\xDE00"
                                                      "b");
    QTest::newRow("lone surrogates") << units(u"\xD83D\\41\xDE00\xD83D");
    QTest::newRow("backslash before a pair") << units(u"\\\xD83D\xDE00");
    // Begins with a NUL, so without the sv suffix the view would be empty.
    QTest::newRow("NUL, CR run, code page") << units(u"\0\r\r\r\u20ac\u4e2d"sv);
    QTest::newRow("sixteen characters and more") << units(u"Plain text, more than\\5C sixteen.");
}

void Base64Test::encodeInPieces()
{
    QFETCH(QString, plain);
    test::everySplitGives([] { return Base64EncodeStream(); }, plain, b64EncodeEscaped(plain));
}

// Texts longer than the streams' slices, in random pieces from one unit up,
// against the same texts whole.
void Base64Test::longTextsInPieces()
{
    QRandomGenerator rng(0x5EED0064);
    const QString alphabet = units(u"QUJDabc+/= \r\n\t\\41\xD83D\xDE00\u20ac");
    for (int round = 0; round < 6; ++round) {
        const QString text = vorlix::test::randomText(rng, alphabet, 200000);
        QList<qsizetype> cuts;
        // The first three rounds cut pieces of 1 to 50000 units, the others of 1 to 40. The walk
        // starts at 0 but adds no cut there, so the first piece is not empty.
        for (qsizetype at = 0; at < text.size(); at += 1 + rng.bounded(round < 3 ? 50000 : 40))
            if (at > 0)
                cuts.append(at);
        // The same text serves both ways: for the decoder it is mostly broken Base64, for the
        // encoder plain text with escapes.
        const QString decoded = b64DecodeEscaped(text, true, {});
        QCOMPARE(test::fedInPieces([] { return Base64DecodeStream(true, {}); }, text, cuts),
                 decoded);
        QCOMPARE(test::fedInPieces([] { return Base64EncodeStream(); }, text, cuts),
                 b64EncodeEscaped(text));
    }
}

void Base64Test::failedDecodeShowsMessage_data()
{
    QTest::addColumn<QString>("base64");
    // Counts from 0 which call of the allocation hook throws. In the byte routine, QQ needs a
    // buffer to be completed to a full group and then one for the output; QUJD is complete, so its
    // output buffer comes first.
    QTest::addColumn<int>("failingBuffer");
    QTest::newRow("completing the input") << "QQ" << 0;
    QTest::newRow("sizing the output") << "QQ" << 1;
    QTest::newRow("sizing the output, no completion") << "QUJD" << 0;
}

// Out of memory while decoding: one message, and the converter returns what
// was decoded (nothing) instead of failing the conversion.
void Base64Test::failedDecodeShowsMessage()
{
    QFETCH(QString, base64);
    QFETCH(int, failingBuffer);
    int calls = 0;
    // Counter and target are captured by reference, so setting both to 0 further down arms the
    // same hook again for the text converter.
    b64SetAllocHook([&](qsizetype) {
        if (calls++ == failingBuffer)
            throw std::bad_alloc();
    });
    // With no sink to call, the failure must still end in an empty result: the old content goes
    // and no exception comes out.
    QByteArray dst("old");
    b64DecodeBytes(base64.toLatin1(), dst, {});
    QCOMPARE(dst, QByteArray());

    // The text converter sizes one buffer.
    calls = failingBuffer = 0;
    Messages messages;
    // Starts with a text no decode would give, so the empty string seen later must have been
    // returned by the converter.
    QString plain = QStringLiteral("unchanged");
    try {
        plain = b64DecodeEscaped(base64, true, messages.sink());
    } catch (...) {
        QFAIL("the failure escaped the decoder");
    }
    QCOMPARE(plain, QString());
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().first, QStringLiteral("Vorlix"));
    QCOMPARE(messages.shown.first().second, QStringLiteral("Out of memory."));

    // With the hook gone the same input decodes without a message, so a failure leaves nothing
    // behind that spoils the next call.
    b64SetAllocHook({});
    messages.shown.clear();
    QVERIFY(!b64DecodeEscaped(base64, true, messages.sink()).isEmpty());
    QVERIFY(messages.shown.isEmpty());
}

// A stream whose buffer cannot grow for a later, larger piece: what was
// decoded before stands, the message comes once, and nothing follows.
void Base64Test::failedStreamShowsMessageOnce()
{
    Messages messages;
    Base64DecodeStream stream(true, messages.sink());
    QString out;
    // Fed before the hook is set, so this piece gets its buffer and its output is already in place
    // when memory runs out.
    stream.feed(u"QUJD", out);
    b64SetAllocHook([](qsizetype) { throw std::bad_alloc(); });
    // Far larger than the first piece, so the buffer has to grow and the hook throws. The second
    // feed of it checks that a failed stream stays silent.
    const QString more = QString(4000, QChar(u'Q'));
    stream.feed(more, out);
    stream.feed(more, out);
    stream.finish(out);
    QCOMPARE(out, QStringLiteral("ABC"));
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().second, QStringLiteral("Out of memory."));
}

// The window shows the message through its seam and writes what was decoded.
void Base64Test::failedDecodeInWindow()
{
    MainWindow window;
    Messages messages;
    window.setMessageBox(messages.sink());
    window.coFormat()->setCurrentIndex(window.coFormat()->findText(QStringLiteral("Base64 / UUE")));
    QVERIFY(window.ckHex()->isChecked());
    window.text1()->setText(QStringLiteral("QQ=="));
    // A good conversion comes first, so the empty pane at the end can only be the result of the
    // failed one.
    QCOMPARE(window.text2()->text(), QStringLiteral("A"));
    QVERIFY(messages.shown.isEmpty());

    b64SetAllocHook([](qsizetype) { throw std::bad_alloc(); });
    window.text1()->setText(QStringLiteral("QUJD"));
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().first, QStringLiteral("Vorlix"));
    QCOMPARE(window.text2()->text(), QString());
}

// Without a seam set, the window's own modal box appears, titled "Vorlix" with
// an OK button; once it is closed the conversion finishes.
void Base64Test::failedDecodeShowsRealMessageBox()
{
    MainWindow window;
    window.show();
    window.coFormat()->setCurrentIndex(window.coFormat()->findText(QStringLiteral("Base64 / UUE")));
    b64SetAllocHook([](qsizetype) { throw std::bad_alloc(); });
    QString title;
    QString text;
    bool hadOk = false;
    // Set up before the conversion, because the modal box blocks inside setText. The box runs its
    // own event loop, which fires the timer and lets the lambda read and close it.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        title = box->windowTitle();
        text = box->text();
        QAbstractButton *ok = box->button(QMessageBox::Ok);
        hadOk = ok != nullptr && box->buttons().size() == 1;
        // The box has to be closed in either case, or setText would never return and the test
        // would hang.
        if (ok)
            ok->click();
        else
            box->reject();
    });
    // This text has to give way to the empty result, which shows that the conversion went on after
    // the box was closed.
    window.text2()->setText(QStringLiteral("junk"));
    window.text1()->setText(QStringLiteral("QUJD"));
    QCOMPARE(title, QStringLiteral("Vorlix"));
    QCOMPARE(text, QStringLiteral("Out of memory."));
    QVERIFY(hadOk);
    QCOMPARE(window.text2()->text(), QString());
}

void Base64Test::cliRoutes_data()
{
    // Each row gives the arguments, the standard input and the expected output, which verifyCliRow
    // checks.
    vorlix::test::addCliColumns();
    QTest::newRow("decode") << QStringList{"base64"} << QByteArray("QUJD") << QByteArray("ABC");
    QTest::newRow("decode escapes TAB CR LF")
        << QStringList{"base64"} << QByteArray(" CQ0K ") << QByteArray("\\09\\0D\\0A");
    QTest::newRow("decode without escapes")
        << QStringList{"base64", "--no-escape"} << QByteArray("CQ0K") << QByteArray("\t\r\n");
    // Input bytes 00 5C: leaving TAB, CR and LF raw does not stop NUL and the backslash from being
    // escaped.
    QTest::newRow("NUL escaped without escapes")
        << QStringList{"base64", "--no-escape"} << QByteArray("AFw=") << QByteArray("\\00\\\\");
    QTest::newRow("encode") << QStringList{"base64", "--encode"} << QByteArray("\\0D\\0A")
                            << QByteArray("DQo=");
    // The trailing space is text when encoding, so the bytes are 80 20 and the result is gCA=.
    QTest::newRow("encode code page text")
        << QStringList{"base64", "--encode"} << QByteArray("€ ") << QByteArray("gCA=");
}

void Base64Test::cliRoutes()
{
    vorlix::test::verifyCliRow();
}

// The macro creates the application object that the window tests need. The moc output is included
// after it because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(Base64Test)
#include "tst_base64.moc"
