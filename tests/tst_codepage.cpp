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
    void toBytesAtBlockEdges_data();
    void toBytesAtBlockEdges();
    void caseMapping_data();
    void caseMapping();
    void caseMappingAtLaneEdges_data();
    void caseMappingAtLaneEdges();
    void caseMappingEveryLane_data();
    void caseMappingEveryLane();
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

namespace {

// A character that is no ASCII, with what it becomes: its byte, its lower
// and its upper case.
struct Special
{
    const char *name;
    QString text;
    QByteArray byte;
    QString lower;
    QString upper;
};

QList<Special> specials()
{
    return {
        {"e acute", QStringLiteral("\u00e9"), "\xe9", QStringLiteral("\u00e9"),
         QStringLiteral("\u00c9")},
        {"A diaeresis", QStringLiteral("\u00c4"), "\xc4", QStringLiteral("\u00e4"),
         QStringLiteral("\u00c4")},
        {"euro", QStringLiteral("\u20ac"), "\x80", QStringLiteral("\u20ac"),
         QStringLiteral("\u20ac")},
        {"l stroke, not in the page", QStringLiteral("\u0141"), "?", QStringLiteral("\u0142"),
         QStringLiteral("\u0141")},
        {"astral capital", QStringLiteral("\U00010400"), "?", QStringLiteral("\U00010428"),
         QStringLiteral("\U00010400")},
        {"emoji pair", QStringLiteral("\U0001F600"), "?", QStringLiteral("\U0001F600"),
         QStringLiteral("\U0001F600")},
        {"lone high surrogate", QString(QChar(0xD800)), "?", QString(QChar(0xD800)),
         QString(QChar(0xD800))},
    };
}

// Texts of `size` units: ASCII capitals with one special character starting
// at `at`, for every size and place in the lists; each row is the text and
// the special character's row.
template <typename Add> void edgeRows(std::initializer_list<int> sizes, Add add)
{
    for (const Special &sp : specials()) {
        for (const int size : sizes) {
            for (const int at : {0, 7, 8, 14, 15, 16, size - 1}) {
                if (at < 0 || at + sp.text.size() > size)
                    continue;
                add(QStringLiteral("%1 at %2 of %3")
                        .arg(QLatin1StringView(sp.name))
                        .arg(at)
                        .arg(size),
                    sp, at, size - at - int(sp.text.size()));
            }
        }
    }
}

} // namespace

// Sixteen units at a time where they are ASCII, or where none is a surrogate:
// a block that ends inside a pair, or just before or after the first other
// character, takes the one-at-a-time path from the right place.
void CodePageTest::toBytesAtBlockEdges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    edgeRows({15, 16, 17, 31, 32, 33},
             [](const QString &name, const Special &sp, int before, int after) {
                 QTest::newRow(qPrintable(name))
                     << QString(before, u'A') + sp.text + QString(after, u'Z')
                     << QByteArray(before, 'A') + sp.byte + QByteArray(after, 'Z');
             });
}

void CodePageTest::toBytesAtBlockEdges()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(toAnsi(text), bytes);
}

// Eight units at a time where they are ASCII: the same edges for the case
// mapping, the only copy mapped in place and a shared one copied.
void CodePageTest::caseMappingAtLaneEdges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("upper");
    edgeRows({7, 8, 9, 15, 16, 17}, [](const QString &name, const Special &sp, int before,
                                       int after) {
        QTest::newRow(qPrintable(name)) << QString(before, u'A') + sp.text + QString(after, u'z')
                                        << QString(before, u'a') + sp.lower + QString(after, u'z')
                                        << QString(before, u'A') + sp.upper + QString(after, u'Z');
    });
}

void CodePageTest::caseMappingAtLaneEdges()
{
    QFETCH(QString, text);
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    const QString original(text.constData(), text.size()); // a copy of its own
    QCOMPARE(upperCase(text), upper);
    QCOMPARE(text, original); // a shared text is copied, not mapped
    QCOMPARE(lowerCase(std::move(text)), lower);
}

// A block of sixteen maps its ASCII in lanes and then each other character
// from the table: one, two, three or four of them, at every place of a first,
// a second and a short last block, mapped in place and copied.
void CodePageTest::caseMappingEveryLane_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("upper");
    struct Other
    {
        char16_t text, lower, upper;
    };
    const Other others[] = {{0x00E9, 0x00E9, 0x00C9},
                            {0x00C4, 0x00E4, 0x00C4},
                            {0x039B, 0x03BB, 0x039B},
                            {0x2014, 0x2014, 0x2014}};
    for (const int size : {16, 32, 37}) {
        for (int count = 1; count <= 4; ++count) {
            for (int at = 0; at < size; ++at) {
                QString text, lower, upper;
                for (int i = 0; i < size; ++i) {
                    // Letters of both cases and a digit, a pattern lanes cannot skip.
                    const char16_t letter = char16_t((i % 5 == 4) ? u'0' + i % 10 : u'a' + i % 26);
                    const bool capital = i % 3 == 0 && letter >= u'a';
                    text += QChar(capital ? char16_t(letter - 32) : letter);
                    lower += QChar(letter);
                    upper += QChar(letter >= u'a' ? char16_t(letter - 32) : letter);
                }
                for (int k = 0; k < count; ++k) {
                    const int place = (at + 3 * k) % size;
                    text[place] = QChar(others[k].text);
                    lower[place] = QChar(others[k].lower);
                    upper[place] = QChar(others[k].upper);
                }
                QTest::addRow("%d others from %d of %d", count, at, size) << text << lower << upper;
            }
        }
    }
}

void CodePageTest::caseMappingEveryLane()
{
    QFETCH(QString, text);
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    const QString original(text.constData(), text.size());
    QCOMPARE(lowerCase(text), lower);
    QCOMPARE(text, original);
    QCOMPARE(upperCase(std::move(text)), upper);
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
