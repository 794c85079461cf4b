#include "text/codepage.h"

#include "testutil.h"

#include <QTest>

using namespace vorlix;

class CodePageTest : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    void everyByteRoundTrips();
    void toBytes_data();
    void toBytes();
    void caseMapping_data();
    void caseMapping();
    void caseKeepsLength();
};

void CodePageTest::everyByteRoundTrips()
{
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    const QString text = fromAnsi(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(toAnsi(text), all);
    for (int b = 0; b < 256; ++b) {
        QCOMPARE(charFromAnsi(uchar(b)), text.at(b));
        QCOMPARE(ansiCode(text.at(b).unicode()), uchar(b));
    }
}

void CodePageTest::toBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ASCII") << "Az09" << QByteArray("Az09");
    QTest::newRow("euro and quotes") << "\u20ac\u201c\u201d" << QByteArray("\x80\x93\x94");
    QTest::newRow("undefined bytes as C1 controls")
        << "\u0081\u008d\u008f\u0090\u009d" << QByteArray("\x81\x8d\x8f\x90\x9d");
    QTest::newRow("other C1 controls are not in the page") << "\u0080\u009f" << QByteArray("??");
    QTest::newRow("unmappable becomes ?") << "\u0142\u4e2d" << QByteArray("??");
    QTest::newRow("surrogate pair is one ?") << "a\U0001F600b" << QByteArray("a?b");
    QTest::newRow("lone surrogate is ?") << QString(QChar(0xD800)) + u'x' << QByteArray("?x");
    QTest::newRow("NUL kept") << QString(QChar(0)) << QByteArray(1, '\0');
}

void CodePageTest::toBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(toAnsi(text), bytes);
}

void CodePageTest::caseMapping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("upper");
    QTest::newRow("ASCII") << "aBc1 "
                           << "abc1 "
                           << "ABC1 ";
    QTest::newRow("Latin-1 letters") << "\u00c4\u00e4"
                                     << "\u00e4\u00e4"
                                     << "\u00c4\u00c4";
    QTest::newRow("dotted capital I lowers to i") << "\u0130"
                                                  << "i"
                                                  << "\u0130";
    QTest::newRow("sharp s stays in upper case") << "\u00df"
                                                 << "\u00df"
                                                 << "\u00df";
    QTest::newRow("astral letters") << "\U00010400\U00010428"
                                    << "\U00010428\U00010428"
                                    << "\U00010400\U00010400";
    QTest::newRow("iota subscript has a simple upper case") << "\u1f80\u1fb3"
                                                            << "\u1f80\u1fb3"
                                                            << "\u1f88\u1fbc";
    QTest::newRow("no case") << "1\t\r\n\u4e2d"
                             << "1\t\r\n\u4e2d"
                             << "1\t\r\n\u4e2d";
}

void CodePageTest::caseMapping()
{
    QFETCH(QString, text);
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    QCOMPARE(lowerCase(text), lower);
    QCOMPARE(upperCase(text), upper);
}

void CodePageTest::caseKeepsLength()
{
    QRandomGenerator rng(11);
    for (int i = 0; i < 200; ++i) {
        QString s;
        for (int k = 0; k < 50; ++k)
            s += QChar(char16_t(rng.bounded(0x20, 0xD7FF)));
        QCOMPARE(lowerCase(s).size(), s.size());
        QCOMPARE(upperCase(s).size(), s.size());
    }
}

QTEST_APPLESS_MAIN(CodePageTest)
#include "tst_codepage.moc"
