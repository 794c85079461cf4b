#include "codecs/htmlentities.h"
#include "text/codepage.h"

#include "testutil.h"

#include <QTest>

using namespace vorlix;
using vorlix::test::visible;

class HtmlEntitiesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decode_data();
    void decode();
    void decodesEveryCode();
    void encode_data();
    void encode();
    void cliRoutes_data();
    void cliRoutes();
};

void HtmlEntitiesTest::decode_data()
{
    QTest::addColumn<QString>("encoded");
    QTest::addColumn<QString>("plain");

    QTest::newRow("decoded text is not read again") << "&#38;#65;"
                                                    << "&#65;";
    QTest::newRow("decoded ampersand before a lower number") << "&#38;#33;"
                                                             << "&#33;";
    QTest::newRow("below 32 stays") << "&#10;"
                                    << "&#10;";
    QTest::newRow("above 255 stays") << "&#256;"
                                     << "&#256;";
    QTest::newRow("leading zero stays") << "&#065;"
                                        << "&#065;";
    QTest::newRow("hexadecimal reference stays") << "&#x41;"
                                                 << "&#x41;";
    QTest::newRow("named entity stays") << "&amp;"
                                        << "&amp;";
    QTest::newRow("encoded A, space, CR LF") << "&#65;&#32;&#13;&#10;"
                                             << "A &#13;&#10;";
    QTest::newRow("128 is the euro sign of the code page") << "&#128;"
                                                           << "\u20ac";
    QTest::newRow("UTF-16 value of the euro sign stays") << "&#8364;"
                                                         << "&#8364;";
    QTest::newRow("bounds") << "&#31;&#32;&#255;&#256;"
                            << "&#31; \u00ff&#256;";
    QTest::newRow("undefined byte as C1 control") << "&#129;"
                                                  << "\u0081";
    QTest::newRow("references in text") << "x&#65;&#66;y;"
                                        << "xABy;";
    // Bad input.
    QTest::newRow("sign stays") << "&#+65;&#-65;"
                                << "&#+65;&#-65;";
    QTest::newRow("zero stays") << "&#0;"
                                << "&#0;";
    QTest::newRow("four digits stay") << "&#1000;&#2555;"
                                      << "&#1000;&#2555;";
    QTest::newRow("long number stays") << "&#65535000000;"
                                       << "&#65535000000;";
    QTest::newRow("no semicolon at the end") << "&#65"
                                             << "&#65";
    QTest::newRow("hash at the end") << "a&#"
                                     << "a&#";
    QTest::newRow("ampersand at the end") << "a&"
                                          << "a&";
    QTest::newRow("no digits") << "&#;"
                               << "&#;";
    QTest::newRow("reference after a broken one") << "&#&#65;&#6&#66;"
                                                  << "&#A&#6B";
    QTest::newRow("non-ASCII digits stay") << "&#\u0666\u0665;"
                                           << "&#\u0666\u0665;";
    QTest::newRow("characters outside the code page copied") << "\u0100\U0001F600&#65;"
                                                             << "\u0100\U0001F600A";
}

void HtmlEntitiesTest::decode()
{
    QFETCH(QString, encoded);
    QFETCH(QString, plain);
    QCOMPARE(visible(htmlDecode(encoded)), visible(plain));
}

void HtmlEntitiesTest::decodesEveryCode()
{
    for (int n = 32; n < 256; ++n) {
        const QString ref = QStringLiteral("&#") + QString::number(n) + u';';
        QCOMPARE(htmlDecode(ref), QString(charFromAnsi(uchar(n))));
    }
}

void HtmlEntitiesTest::encode_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("encoded");

    QTest::newRow("letter, space, CR LF") << "A \r\n"
                                          << "&#65;&#32;&#13;&#10;";
    QTest::newRow("TAB and NUL") << QStringLiteral("\t") + QChar(0) << "&#9;&#0;";
    QTest::newRow("euro sign as its code point") << "\u20ac"
                                                 << "&#8364;";
    QTest::newRow("code point above 32767 unsigned") << "\u8000\ufffd\uffff"
                                                     << "&#32768;&#65533;&#65535;";
    QTest::newRow("surrogate pair is one reference") << "\U0001F600"
                                                     << "&#128512;";
    QTest::newRow("highest code point") << "\U0010FFFF"
                                        << "&#1114111;";
    QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) + u'a' << "&#55357;&#97;";
    QTest::newRow("lone low surrogate") << QString(QChar(0xDE00)) << "&#56832;";
    QTest::newRow("low before high is two lone surrogates")
        << QString(QChar(0xDE00)) + QChar(0xD83D) << "&#56832;&#55357;";
}

void HtmlEntitiesTest::encode()
{
    QFETCH(QString, plain);
    QFETCH(QString, encoded);
    QCOMPARE(visible(htmlEncode(plain)), visible(encoded));
}

void HtmlEntitiesTest::cliRoutes_data()
{
    vorlix::test::addCliColumns();
    QTest::newRow("decode trims the upper pane")
        << QStringList{QStringLiteral("html")} << QByteArray("  &#65;&#228;  ")
        << QByteArray("A\xc3\xa4");
    QTest::newRow("escape option does not matter")
        << QStringList{QStringLiteral("html"), QStringLiteral("--no-escape")}
        << QByteArray("&#38;#65;") << QByteArray("&#65;");
    QTest::newRow("encode takes the whole lower pane")
        << QStringList{QStringLiteral("html"), QStringLiteral("--encode")}
        << QByteArray(" \xf0\x9f\x98\x80") << QByteArray("&#32;&#128512;");
}

void HtmlEntitiesTest::cliRoutes()
{
    vorlix::test::verifyCliRow();
}

QTEST_GUILESS_MAIN(HtmlEntitiesTest)
#include "tst_htmlentities.moc"
