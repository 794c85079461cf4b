/*
 * Runs the string helpers over tables of small cases and, for the sorters and break scanners, over
 * many generated texts. Qt Test pairs a slot with the slot of the same name plus _data: the latter
 * fills a table, and the former runs once per row and reads its columns by name and type, so both
 * sides must agree on these. Large inputs have their expected order worked out here with
 * std::sort, independently of the code under test. Random texts come from generators with fixed or
 * row-derived seeds, so a failing row fails again on the next run. The class keeps no fields of
 * its own, so a slot needs no other slot to have run before it.
 */
#include "text/linebreaks.h"
#include "text/pagewarmer.h"
#include "text/stringkit.h"

#include "testutil.h"

#include <QTest>

#include <algorithm>
#include <vector>

using namespace vorlix;

class StringKitTest : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    void replace_data();
    void replace();
    void replaceLargeOutput();
    void split_data();
    void split();
    void splitManyLines();
    void countPartsMatchesSplit_data();
    void countPartsMatchesSplit();
    void listBuilding();
    void sort_data();
    void sort();
    void sortMatchesStdSort();
    void sortShapes_data();
    void sortShapes();
    void sortRarePairPastSplit_data();
    void sortRarePairPastSplit();
    void distinctSort_data();
    void distinctSort();
    void breaksAtLaneEdges();
    void warmedTextKeepsItsContents_data();
    void warmedTextKeepsItsContents();
    void releasedTextSparesOtherOwners();
    void greater_data();
    void greater();
    void hexDigits_data();
    void hexDigits();
    void slash_data();
    void slash();
    void trimSpaces_data();
    void trimSpaces();
};

void StringKitTest::replace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");
    // The match takes units 0 and 1, and the search goes on at unit 2, where a single "a" is left:
    // "b" plus "a". Overlapping matches would have been found at 0 and at 1.
    QTest::newRow("occurrences do not overlap") << "aaa"
                                                << "aa"
                                                << "b"
                                                << "ba";
    QTest::newRow("empty replacement deletes") << "a.b."
                                               << "."
                                               << ""
                                               << "ab";
    QTest::newRow("case counts") << "Aa"
                                 << "a"
                                 << "x"
                                 << "Ax";
    QTest::newRow("empty text") << ""
                                << "a"
                                << "b"
                                << "";
    QTest::newRow("find absent") << "abc"
                                 << "x"
                                 << "y"
                                 << "abc";
    // Both "a" become "aa" around the untouched "b": "aa" + "b" + "aa". Searching the inserted
    // text again would find a new "a" each time and not come to an end.
    QTest::newRow("inserted text not searched again") << "aba"
                                                      << "a"
                                                      << "aa"
                                                      << "aabaa";
    // An empty pattern could be said to match at every position; the rule kept here is that it
    // matches nowhere.
    QTest::newRow("empty find leaves text") << "abc"
                                            << ""
                                            << "x"
                                            << "abc";
    QTest::newRow("whole text") << "ab"
                                << "ab"
                                << ""
                                << "";
    // The replacement is shorter than the pattern, so the result shrinks from 6 units to 4 and
    // later text moves forward.
    QTest::newRow("line breaks") << "a\r\nb\r\n"
                                 << "\r\n"
                                 << "\n"
                                 << "a\nb\n";
}

void StringKitTest::replace()
{
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);
    QCOMPARE(strReplace(text, find, replacement), expected);
}

// The result is twice as long as the input, 20,000 units from 10,000, so room reckoned from the
// input's length alone would not hold it.
void StringKitTest::replaceLargeOutput()
{
    const QString text(10000, u'x');
    QCOMPARE(strReplace(text, QStringLiteral("x"), QStringLiteral("yy")), QString(20000, u'y'));
}

void StringKitTest::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("parts");
    // A null QString compares equal to an empty one, so these rows accept either kind as the
    // single part.
    const QStringList oneEmpty{QString()};
    // Three delimiters make four parts: the one between the two adjacent LFs is empty, and so is
    // the one after the last LF.
    QTest::newRow("empty parts kept") << "a\n\nb\n"
                                      << "\n"
                                      << 0 << QStringList{"a", "", "b", ""};
    QTest::newRow("empty parts skipped") << "a\n\nb\n"
                                         << "\n"
                                         << skipEmpty << QStringList{"a", "b"};
    QTest::newRow("leading delimiter") << "\na"
                                       << "\n"
                                       << 0 << QStringList{"", "a"};
    QTest::newRow("leading delimiter skipped") << "\na"
                                               << "\n"
                                               << skipEmpty << QStringList{"a"};
    QTest::newRow("empty text") << ""
                                << "\n"
                                << 0 << oneEmpty;
    // Skipping empty parts still leaves a list of one empty string, never an empty list, both for
    // empty text and for text made of delimiters alone. A caller may thus read the first part
    // without checking the size.
    QTest::newRow("empty text skipped") << ""
                                        << "\n"
                                        << skipEmpty << oneEmpty;
    QTest::newRow("only delimiters skipped") << "\n\n\n"
                                             << "\n"
                                             << skipEmpty << oneEmpty;
    // An empty delimiter drops the text altogether: the result is one empty part, not "abc".
    QTest::newRow("empty delimiter") << "abc"
                                     << "" << 0 << oneEmpty;
    // The delimiter is matched at units 1 and 2, then the search resumes at unit 3. The third LF
    // has no partner there and stays at the start of the second part.
    QTest::newRow("two-character delimiter, no overlap") << "a\n\n\nb"
                                                         << "\n\n"
                                                         << 0 << QStringList{"a", "\nb"};
    // The value 2 has its lowest bit clear, so the empty part between the two LFs is kept just as
    // with 0.
    QTest::newRow("only the lowest flag bit counts") << "a\n\nb"
                                                     << "\n"
                                                     << 2 << QStringList{"a", "", "b"};
    QTest::newRow("no delimiter") << "abc"
                                  << "," << 0 << QStringList{"abc"};
}

void StringKitTest::split()
{
    QFETCH(QString, text);
    QFETCH(QString, delimiter);
    QFETCH(int, flags);
    QFETCH(QStringList, parts);
    QCOMPARE(splitList(text, delimiter, flags), parts);
}

// A round trip: 100 numbers joined by 99 LFs must come back in order, with no empty part added at
// the end because the text doesn't end in a delimiter.
void StringKitTest::splitManyLines()
{
    QStringList lines;
    for (int i = 0; i < 100; ++i)
        lines << QString::number(i);
    QCOMPARE(splitList(lines.join(u'\n'), QStringLiteral("\n")), lines);
}

// Counts follow the same rules as splitList except where nothing is left to count: there the count
// is 0, while splitList still returns one empty string.
void StringKitTest::countPartsMatchesSplit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("count");
    QTest::newRow("empty parts kept") << "a\n\nb\n"
                                      << "\n"
                                      << 0 << 4;
    QTest::newRow("empty parts skipped") << "a\n\nb\n"
                                         << "\n"
                                         << skipEmpty << 2;
    QTest::newRow("empty text") << ""
                                << "\n"
                                << 0 << 1;
    // The same input gives splitList one empty part, so the two functions differ by one here on
    // purpose of their contracts: the count tells "nothing" apart from "one part".
    QTest::newRow("empty text skipped gives none") << ""
                                                   << "\n"
                                                   << skipEmpty << 0;
    QTest::newRow("empty delimiter gives none") << "abc"
                                                << "" << 0 << 0;
    QTest::newRow("two-character delimiter") << "a\n\n\nb"
                                             << "\n\n"
                                             << 0 << 2;
}

void StringKitTest::countPartsMatchesSplit()
{
    QFETCH(QString, text);
    QFETCH(QString, delimiter);
    QFETCH(int, flags);
    QFETCH(int, count);
    QCOMPARE(countParts(text, delimiter, flags), count);
    // For a count of 0 the sizes can't agree, since splitList returns one element even then, so
    // the comparison is made for positive counts only.
    if (count > 0)
        QCOMPARE(splitList(text, delimiter, flags).size(), count);
}

// Follows a StringList through its life: listInit, then listAdd for each text, then listTrim,
// after which items is read as the finished list.
void StringKitTest::listBuilding()
{
    StringList list;
    listInit(list);
    // The field last is the index of the last text added, not a count, so an empty list has -1.
    QCOMPARE(list.last, -1);
    // Trimming a list that got no texts leaves one empty string, the same shape split_data expects
    // as oneEmpty.
    listTrim(list);
    QCOMPARE(list.items, QStringList{QString()});

    // The list still holds the string that listTrim left, so this second listInit must clear old
    // contents and not merely set up a new list.
    listInit(list);
    QVERIFY(list.items.isEmpty());
    for (int i = 0; i < 40; ++i)
        listAdd(list, QString::number(i));
    // Forty texts occupy the indexes 0 to 39. The size of items is compared only after listTrim,
    // so nothing is asserted about how long items is while texts are being added.
    QCOMPARE(list.last, 39);
    listTrim(list);
    QCOMPARE(list.items.size(), 40);
    QCOMPARE(list.items.last(), QStringLiteral("39"));
}

void StringKitTest::sort_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("sorted");
    // Upper-case letters have lower code units than lower-case ones (A is 0x41, a is 0x61), so
    // both capitals come first; "a" precedes "ab" as its prefix.
    QTest::newRow("ordinal: upper case first, prefix first")
        << QStringList{"b", "B", "a", "A", "ab"} << QStringList{"A", "B", "a", "ab", "b"};
    QTest::newRow("one element") << QStringList{"x"} << QStringList{"x"};
    QTest::newRow("one empty element") << QStringList{""} << QStringList{""};
    QTest::newRow("equal strings side by side")
        << QStringList{"b", "a", "b", "a", "b"} << QStringList{"a", "a", "b", "b", "b"};
    // A sort that packs leading units into a number sees "abc" padded with zero and "abc" followed
    // by a NUL as the same key, so length has to settle it. The explicit length 4 keeps that NUL,
    // at which a plain literal would end.
    QTest::newRow("same first four characters")
        << QStringList{"abcdz", "abcd", "abcda", QString::fromUtf16(u"abc\u0000", 4), "abc"}
        << QStringList{"abc", QString::fromUtf16(u"abc\u0000", 4), "abcd", "abcda", "abcdz"};
    // U+00E9 lies above z (U+007A), so it goes last; a locale-aware order would put it beside "e".
    QTest::newRow("code unit order, not locale")
        << QStringList{"\u00e9", "z", "e", "Z"} << QStringList{"Z", "e", "z", "\u00e9"};
}

void StringKitTest::sort()
{
    QFETCH(QStringList, list);
    QFETCH(QStringList, sorted);
    shellSort(list, false);
    QCOMPARE(list, sorted);
}

// Across every gap of the sequence (sizes past 4, 13, 40, 121, 364, 1093).
void StringKitTest::sortMatchesStdSort()
{
    QRandomGenerator rng(7);
    // The length is passed because the NUL among these eight units would otherwise end the text
    // before U+FFFF. Both ends of the code unit range are thus in play.
    QString alphabet = QString::fromUtf16(u"abAB \t\u0000\uffff", 8);
    alphabet += QChar(0xD800); // a lone surrogate sorts by its code unit
    // From 5 on, up to 1094, each size is one more than a gap, the smallest size at which that gap
    // has a pair to compare: with 5 texts and a gap of 4, the texts at 0 and 4. Each gap is three
    // times the previous one plus 1.
    for (int n : {2, 3, 5, 14, 41, 122, 365, 1094, 3000}) {
        QStringList list;
        for (int i = 0; i < n; ++i)
            list << test::randomText(rng, alphabet, 7);
        QStringList expected = list;
        std::sort(expected.begin(), expected.end());
        shellSort(list, false);
        QCOMPARE(list, expected);
        // Equal texts can't be told apart, so the descending order is exactly the ascending one
        // reversed, whatever the sort does with ties.
        std::reverse(expected.begin(), expected.end());
        // The list enters this second call already in ascending order, so the descending sort
        // starts from the exact opposite of its result.
        shellSort(list, true);
        QCOMPARE(list, expected);
    }
}

namespace {

// Ordinal order written out: the first differing UTF-16 code unit decides,
// a proper prefix sorts first.
bool codeUnitLess(QStringView a, QStringView b)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (a[i].unicode() != b[i].unicode())
            return a[i].unicode() < b[i].unicode();
    }
    // Reached when one text is a prefix of the other or both are equal. Equal texts give false
    // both ways, as std::sort demands of its comparison: "ab" is less than "abc", "ab" is not less
    // than "ab".
    return a.size() < b.size();
}

// Builds a text from unit numbers. That way NUL, U+FFFF and lone surrogates can be given, which a
// string literal would cut short or reject.
QString units(std::initializer_list<char16_t> list)
{
    QString s;
    for (const char16_t u : list)
        s += QChar(u);
    return s;
}

} // namespace

void StringKitTest::sortShapes_data()
{
    // Texts drawn from a pool of distinct ones (few distinct: many ties and
    // repeats), each the prefix plus random units. The alphabets' highest
    // unit sets how many units the sort packs into one key (9 for ASCII below
    // 0x7F, 8 below 0xFF, 4 below U+FFFF, 3 with it, 64 for NULs only), and
    // the lengths straddle those widths, so texts end exactly at, before and
    // after a key's last unit.
    QTest::addColumn<QString>("alphabet");
    QTest::addColumn<int>("minLength");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("distinct");
    QTest::addColumn<int>("count");
    const QString ab = QStringLiteral("ab");
    QTest::newRow("ASCII, lengths around 9 and 18") << ab << 0 << 20 << QString() << 400 << 3000;
    QTest::newRow("highest unit 7F") << units({'a', 0x7F}) << 0 << 19 << QString() << 400 << 3000;
    QTest::newRow("highest unit FE")
        << units({0xFE, 1, 'a'}) << 0 << 17 << QString() << 400 << 3000;
    QTest::newRow("highest unit FF") << units({0xFF, 'a'}) << 0 << 15 << QString() << 400 << 3000;
    QTest::newRow("highest unit FFFE, NUL, lone surrogates")
        << units({0xFFFE, 0, 'a', 0xD800, 0xDC00}) << 0 << 9 << QString() << 400 << 3000;
    QTest::newRow("highest unit FFFF")
        << units({0xFFFF, 0, 0xD83D, 0xDE00, 'a'}) << 0 << 7 << QString() << 400 << 3000;
    // One repeated unit makes texts that differ in length alone. Lengths 0 to 130 give 131 such
    // texts, so the pool asks for every one that exists and could not be made larger.
    QTest::newRow("NULs only, lengths around 64 and 128")
        << units({0}) << 0 << 130 << QString() << 131 << 1000;
    // Two units and lengths 0 to 2 allow 1 + 2 + 4 = 7 texts, all of them in the pool. Empty text,
    // one NUL and two NULs must come out as three different texts.
    QTest::newRow("empty texts, NUL and a") << units({0, 'a'}) << 0 << 2 << QString() << 7 << 500;
    QTest::newRow("fewer texts than a small sort's limit") << ab << 0 << 12 << QString() << 5 << 9;
    // Nine units of 0 or 1 make only 512 different starts, so about 137 of the 70,000 texts share
    // each one and later units have to decide.
    QTest::newRow("70,000 digests tying on their first 9 units")
        << QStringLiteral("01") << 32 << 32 << QString() << 60000 << 70000;
    QTest::newRow("70,000 hex digests, many repeated")
        << QStringLiteral("0123456789abcdef") << 32 << 32 << QString() << 60000 << 70000;
    QTest::newRow("100,000 short lines, the byte split first")
        << QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789") << 4 << 12 << QString() << 90000
        << 100000;
    QTest::newRow("3,000 units in common, the rest decides")
        << ab << 0 << 5 << QString(3000, u'x') << 60 << 2000;
    // The pool holds a single text, so no comparison ever finds a difference; the sort must end
    // and return all 5,000 copies.
    QTest::newRow("5,000 equal texts of 1,000 units")
        << ab << 1000 << 1000 << QString() << 1 << 5000;
    // The prefix has 21 units. With 9 units to a key, the first two keys are the same for every
    // text, and the third holds the last 3 units of the prefix and up to 6 digits.
    QTest::newRow("paths in common, names after")
        << QStringLiteral("0123456789") << 1 << 6 << QStringLiteral("/home/user/data/file-") << 5000
        << 20000;
}

void StringKitTest::sortShapes()
{
    QFETCH(QString, alphabet);
    QFETCH(int, minLength);
    QFETCH(int, maxLength);
    QFETCH(QString, prefix);
    QFETCH(int, distinct);
    QFETCH(int, count);
    // The seed comes from the row's own numbers, so a row gets the same texts whether it runs
    // alone or with the others.
    QRandomGenerator rng(quint32(count + maxLength));
    const QStringList pool =
        test::randomPool(rng, alphabet, minLength, maxLength, prefix, distinct);
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << pool.at(int(rng.bounded(distinct)));

    // The list is copied before anything sorts it, and std::sort with codeUnitLess orders the copy
    // without using the code under test.
    QStringList expected = list;
    std::sort(expected.begin(), expected.end(), codeUnitLess);

    // sortedOrdinal works on views into the strings of list. These must stay alive and unmoved
    // until the loop below has compared them, so the in-place shellSort calls come after it.
    const std::vector<QStringView> sorted =
        sortedOrdinal(std::vector<QStringView>(list.cbegin(), list.cend()));
    // Checked before the loop, which uses positions of sorted as indexes into expected.
    QCOMPARE(qsizetype(sorted.size()), list.size());
    for (size_t k = 0; k < sorted.size(); ++k) {
        if (sorted[k] != expected.at(qsizetype(k)))
            QFAIL(qPrintable(QStringLiteral("differs from position %1 on").arg(k)));
    }

    shellSort(list, false);
    QVERIFY(list == expected);
    std::reverse(expected.begin(), expected.end());
    shellSort(list, true);
    QVERIFY(list == expected);
}

void StringKitTest::sortRarePairPastSplit_data()
{
    // Past 65,536 texts the sort first splits them by their leading unit;
    // two texts alone under theirs still need their own order.
    QTest::addColumn<QString>("later");
    QTest::addColumn<QString>("earlier");
    // The leading units ! (0x21) and ~ (0x7E) lie on either side of the letters a to z (0x61 to
    // 0x7A), so these pairs fall below and above all the common texts.
    QTest::newRow("below the common letters") << "!zz"
                                              << "!a";
    // The second unit decides, not the length: "~ab" goes before "~b" although it is longer.
    QTest::newRow("above the common letters") << "~b"
                                              << "~ab";
    QTest::newRow("outside ASCII") << "\u00e9b"
                                   << "\u00e9a";
    // The shorter text is a prefix of the other, so there is no differing unit to find and the
    // length must decide.
    QTest::newRow("differing only in length") << "~aa"
                                              << "~a";
}

void StringKitTest::sortRarePairPastSplit()
{
    QFETCH(QString, later);
    QFETCH(QString, earlier);
    QRandomGenerator rng(22);
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    QStringList list;
    // 70,000 texts take the list past the 65,536 limit. All begin with a lower-case letter, about
    // 2,700 with each, so the two texts inserted afterwards are alone under their leading unit.
    for (int i = 0; i < 70000; ++i)
        list << letters.at(int(rng.bounded(26))) + test::randomText(rng, letters, 6);
    // The later one first, both well inside the list.
    list.insert(1000, later);
    // Inserted behind position 1000, so the later text keeps its place and still comes first. A
    // sort that leaves this pair as it found it gives the wrong order.
    list.insert(50000, earlier);

    QStringList expected = list;
    std::sort(expected.begin(), expected.end(), codeUnitLess);
    const std::vector<QStringView> sorted =
        sortedOrdinal(std::vector<QStringView>(list.cbegin(), list.cend()));
    QCOMPARE(qsizetype(sorted.size()), list.size());
    for (size_t k = 0; k < sorted.size(); ++k) {
        if (sorted[k] != expected.at(qsizetype(k)))
            QFAIL(qPrintable(QStringLiteral("differs from position %1 on").arg(k)));
    }
}

void StringKitTest::distinctSort_data()
{
    // Texts drawn from a pool, so they repeat within a batch and across
    // batches; small batches make many runs to merge.
    QTest::addColumn<QString>("alphabet");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<int>("distinct");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("batch");
    QTest::addColumn<bool>("oneText"); // views into one text, or each its own
    const QString ab = QStringLiteral("ab");
    // The batch size of 1000 is above the 400 texts, so no batch fills up before the end.
    QTest::newRow("one batch") << ab << 12 << 50 << 400 << 1000 << true;
    // The other extreme: 60 texts in batches of one, so order and repeat counts can come from
    // merging alone.
    QTest::newRow("batches of one") << ab << 4 << 7 << 60 << 1 << true;
    QTest::newRow("batches of three, many repeats") << ab << 3 << 10 << 500 << 3 << true;
    // Texts of up to 40 equal units differ only in length. There are 41 such lengths with the
    // empty text, and the pool takes 40 of them.
    QTest::newRow("batches of 64, ties past the key")
        << QStringLiteral("a") << 40 << 40 << 3000 << 64 << true;
    QTest::newRow("every unit, NUL and FFFF")
        << units({0, 'a', 0xFFFF, 0xD800, 0xDC00}) << 6 << 300 << 3000 << 100 << true;
    QTest::newRow("texts of their own, out of memory order")
        << QStringLiteral("abc") << 8 << 200 << 2000 << 50 << false;
    // A batch of 0 stands for the default of 131,072 chosen in distinctSort; 300,000 texts fill
    // two of these and part of a third.
    QTest::newRow("300,000 texts, default batches")
        << QStringLiteral("abcdefghij") << 9 << 40000 << 300000 << 0 << true;
}

// Feeds views to a DistinctSort, then reads it back ascending and descending, whole and in parts,
// and compares each text and its repeat count with a list worked out by std::sort. The calls go in
// a fixed order: add for all texts, finish once, then the reads.
void StringKitTest::distinctSort()
{
    QFETCH(QString, alphabet);
    QFETCH(int, maxLength);
    QFETCH(int, distinct);
    QFETCH(int, count);
    QFETCH(int, batch);
    QFETCH(bool, oneText);
    QRandomGenerator rng(quint32(count + batch));
    const QStringList pool = test::randomPool(rng, alphabet, 0, maxLength, QString(), distinct);
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << pool.at(int(rng.bounded(distinct)));
    // One text holding them all, as a pane's lines, or each in its own.
    const QString joined = texts.join(QString());
    // Views own no characters, so joined and texts have to outlive the sort and its readers and
    // must not change in the meantime.
    std::vector<QStringView> views;
    qsizetype at = 0;
    for (const QString &t : texts) {
        // The pool may hold the empty text. Its view is then empty at the current position, which
        // can be the very end of joined; sliced accepts that position with a length of 0.
        views.push_back(oneText ? QStringView(joined).sliced(at, t.size()) : QStringView(t));
        at += t.size();
    }

    // Expected: sorted, then each run of equal texts once with its length.
    QStringList sorted = texts;
    std::sort(sorted.begin(), sorted.end(), codeUnitLess);
    QList<QPair<QString, qsizetype>> expected;
    for (const QString &t : sorted) {
        // Sorting has put equal texts next to each other, so looking at the last entry is enough:
        // a, a, b becomes (a, 2), (b, 1).
        if (!expected.isEmpty() && expected.last().first == t)
            ++expected.last().second;
        else
            expected.append({t, 1});
    }

    DistinctSort sort(true, batch > 0 ? batch : qsizetype(1) << 17);
    for (const QStringView v : views)
        sort.add(v);
    sort.finish();
    // A lower bound only: the same text may be stored more than once, while the readers below must
    // still give it once with its full count.
    QVERIFY(sort.storedTexts() >= expected.size());
    // The units needed to write out every copy with two more after each, the 2 passed to room
    // below. A text of 2 units occurring 3 times takes (2 + 2) * 3 = 12.
    qsizetype room = 0;
    for (const auto &[t, times] : expected)
        room += (t.size() + 2) * times;

    // Read whole, and in parts one after another; the parts cut between
    // texts, or between keys of their first two units.
    for (const bool descending : {false, true}) {
        // Pairs of part count and key length. With -1 a cut may fall between any two texts; with
        // 2, texts that share their first two units must stay in one part.
        for (const auto &[parts, keyLength] : {std::pair{1, -1}, {2, -1}, {3, -1}, {7, 2}}) {
            std::vector<DistinctSort::Reader> readers =
                parts == 1 ? std::vector<DistinctSort::Reader>{}
                           : sort.readInParts(parts, descending, keyLength);
            if (parts == 1)
                readers.push_back(sort.read(descending));
            const QString row = QStringLiteral("(%1, %2 parts)").arg(descending).arg(parts);
            // Position in the expected list, carried on from reader to reader. The parts therefore
            // have to join up without a gap or an overlap, though how many readers come back is
            // not checked.
            qsizetype k = 0;
            qsizetype roomOfParts = 0;
            // Kept outside the loop over readers, so the first text of a part can be compared with
            // the last one of the part before. A part without texts leaves it as it was.
            QString lastKey;
            for (DistinctSort::Reader &reader : readers) {
                roomOfParts += reader.room(2);
                QStringView text;
                qsizetype n = 0;
                for (bool first = true; reader.next(text, n); first = false, ++k) {
                    // Must come before the lookup below, which would go past the end of expected
                    // if a reader gave too many texts.
                    QVERIFY2(k < expected.size(),
                             qPrintable(QStringLiteral("too many %1").arg(row)));
                    // Descending order reads the same list from its end: with 5 entries, k = 0
                    // looks at entry 4 and k = 4 at entry 0.
                    const auto &[want, times] =
                        expected.at(descending ? expected.size() - 1 - k : k);
                    if (text != want || n != times)
                        QFAIL(qPrintable(QStringLiteral("differs at %1 %2").arg(k).arg(row)));
                    // Copied into a string of its own, since the view is overwritten by the next
                    // call of the reader.
                    const QString key = text.left(keyLength).toString();
                    // Equal keys are fine within a part, so only the first text of a part is
                    // tested. The very first part has nothing before it, which k > 0 rules out.
                    if (first && keyLength > 0 && k > 0 && key == lastKey)
                        QFAIL(qPrintable(
                            QStringLiteral("a key in two parts at %1 %2").arg(k).arg(row)));
                    lastKey = key;
                }
            }
            // Too many texts were caught in the loop; this catches too few.
            QCOMPARE(k, expected.size());
            QCOMPARE(roomOfParts, room);
        }
    }
}

// The break scanners look at several units at a time: one CR or LF at every
// position of texts from 1 to 33 units, found from the start and from the end.
void StringKitTest::breaksAtLaneEdges()
{
    for (const char16_t brk : {u'\r', u'\n'}) {
        for (int n = 1; n <= 33; ++n) {
            const QString plain(n, u'a');
            // Without a break the result is the length of the text, not -1, so a caller can use it
            // directly as the end of the last line.
            QCOMPARE(findBreak(plain, 0), qsizetype(n));
            for (int at = 0; at < n; ++at) {
                QString text = plain;
                text[at] = QChar(brk);
                QCOMPARE(findBreak(text, 0), qsizetype(at));
                // The search starts just behind the only break and finds none. For at = n - 1 it
                // starts at the very end, an empty range, and still answers n.
                QCOMPARE(findBreak(text, at + 1), qsizetype(n));
                const auto *p = reinterpret_cast<const char16_t *>(text.constData());
                QCOMPARE(findLastOf(p, 0, n, brk), qsizetype(at));
                // The range starts behind the only match, and the expected answer is at, one less
                // than the range's start. Callers can add 1 to either result to get the start of
                // the line.
                QCOMPARE(findLastOf(p, at + 1, n, brk), qsizetype(at));
            }
        }
    }
    // forEachBreak looks at sixteen: a CR and an LF at every two positions of
    // texts of up to 40 units, all found in order, or only the first when it
    // asks to stop.
    for (int n = 1; n <= 40; ++n) {
        for (int cr = 0; cr < n; ++cr) {
            // With lf = cr + 1 the two units form a CR LF pair. Both positions are still expected,
            // so forEachBreak reports single units and joining a pair is left to its caller.
            for (int lf = cr + 1; lf < n; ++lf) {
                QString text(n, u'a');
                text[cr] = u'\r';
                text[lf] = u'\n';
                QList<qsizetype> found;
                QVERIFY(forEachBreak(text, 0, [&](qsizetype at) {
                    found.append(at);
                    return true;
                }));
                QCOMPARE(found, (QList<qsizetype>{cr, lf}));
                found.clear();
                // The start position itself is searched, so the CR at cr is found. The callback's
                // false ends the scan there, and forEachBreak passes it on as its own result; a
                // scan that reaches the end returns true.
                QVERIFY(!forEachBreak(text, cr, [&](qsizetype at) {
                    found.append(at);
                    return false;
                }));
                QCOMPARE(found, QList<qsizetype>{cr});
                found.clear();
                QVERIFY(forEachBreak(text, cr + 1, [&](qsizetype at) {
                    found.append(at);
                    return true;
                }));
                QCOMPARE(found, QList<qsizetype>{lf});
            }
        }
    }
}

// Equal texts are not greater in either direction, so a sort that swaps on true leaves them alone.
// Descending turns the comparison round and is no mere negation of ascending, which would make
// equal texts true.
void StringKitTest::greater_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<bool>("descending");
    QTest::newRow("equal") << "a"
                           << "a" << false << false;
    QTest::newRow("a after B") << "a"
                               << "B" << true << false;
    // As a prefix, "ab" goes before "abc" in ascending order, so it is out of place there only
    // when the order is descending.
    QTest::newRow("prefix sorts first") << "ab"
                                        << "abc" << false << true;
}

void StringKitTest::greater()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, ascending);
    QFETCH(bool, descending);
    QCOMPARE(strGreater(a, b, false), ascending);
    QCOMPARE(strGreater(a, b, true), descending);
}

void StringKitTest::hexDigits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hex");
    QTest::newRow("TAB") << "\t"
                         << "09";
    // The result covers the first character alone: "abc" adds no digits.
    QTest::newRow("LF, rest ignored") << "\nabc"
                                      << "0A";
    QTest::newRow("CR") << "\r"
                        << "0D";
    QTest::newRow("space") << " "
                           << "20";
    QTest::newRow("brace") << "{"
                           << "7B";
    QTest::newRow("NUL") << QString(QChar(0)) << "00";
    // U+20AC gives 80, so the digits are those of the character's byte in the code page, not of
    // its code unit.
    QTest::newRow("euro sign is 80") << "\u20ac"
                                     << "80";
    QTest::newRow("undefined byte 81") << "\u0081"
                                       << "81";
    QTest::newRow("y diaeresis is FF") << "\u00ff"
                                       << "FF";
    // A character the code page lacks becomes 3F, the byte of a question mark.
    QTest::newRow("outside the code page") << "\u0142"
                                           << "3F";
    // Both surrogates are taken as one character, giving a single 3F. Treating them apart would
    // give 3F as well, but for the high half alone.
    QTest::newRow("surrogate pair is one character") << "\U0001F600x"
                                                     << "3F";
}

void StringKitTest::hexDigits()
{
    QFETCH(QString, text);
    QFETCH(QString, hex);
    QCOMPARE(asc2hex(text), hex);
}

void StringKitTest::slash_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("backslash path") << "C:\\dir"
                                    << "C:\\dir\\";
    // The separator added follows the one already used in the path. Without any, as for "dir" and
    // the empty path, it is a backslash.
    QTest::newRow("slash path") << "a/b"
                                << "a/b/";
    QTest::newRow("ends with backslash") << "C:\\"
                                         << "C:\\";
    QTest::newRow("ends with slash") << "/"
                                     << "/";
    QTest::newRow("empty") << ""
                           << "\\";
    QTest::newRow("no separator") << "dir"
                                  << "dir\\";
}

void StringKitTest::slash()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(addSlash(path), expected);
    // These checks don't depend on the row and are repeated with each. The result has two
    // upper-case digits, padded with a zero below 16: 171 = 10 * 16 + 11 gives AB.
    QCOMPARE(byte2hex(9), QStringLiteral("09"));
    QCOMPARE(byte2hex(15), QStringLiteral("0F"));
    QCOMPARE(byte2hex(16), QStringLiteral("10"));
    QCOMPARE(byte2hex(171), QStringLiteral("AB"));
    QCOMPARE(byte2hex(255), QStringLiteral("FF"));
}

// Only U+0020 is removed, and only at the ends; QString::trimmed would also take TAB, CR, LF and
// the no-break space.
void StringKitTest::trimSpaces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("spaces go") << "  a b  "
                               << "a b";
    // The outer spaces go, and trimming stops at the TAB on the left and the LF on the right.
    QTest::newRow("TAB, CR, LF stay") << " \ta\r\n "
                                      << "\ta\r\n";
    QTest::newRow("only spaces") << "   "
                                 << "";
    QTest::newRow("no-break space stays") << "\u00a0a"
                                          << "\u00a0a";
}

void StringKitTest::trimSpaces()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(trimSpaces32(text), trimmed);
}

void StringKitTest::warmedTextKeepsItsContents_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<qsizetype>("from");
    const qsizetype large = qsizetype(PageWarmer::warmFrom); // characters: twice the bytes
    QTest::newRow("all of it") << large << qsizetype(0);
    // Character 4097 begins at byte 8194, so the warmed range starts inside a page and not on a
    // page boundary, and the units just before it have already been written.
    QTest::newRow("from an odd character") << large + 1001 << qsizetype(4097);
    QTest::newRow("the second half only") << 2 * large << large;
}

// The helpers make pages ready while the text is written: whatever was
// written before, meanwhile and after must stand, and nothing past the room.
void StringKitTest::warmedTextKeepsItsContents()
{
    QFETCH(qsizetype, size);
    QFETCH(qsizetype, from);
    // A pattern that repeats every 23 units. As 23 shares no factor with a power of two, contents
    // moved by a whole page would show different letters.
    const auto at = [](qsizetype i) { return char16_t(u'a' + i % 23); };
    // The units start out undefined, so each has to be written before the check reads it: the
    // first loop fills 0 to from - 1, the second from to size - 1.
    QString text(size, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < from; ++i)
        o[i] = at(i);
    {
        // The braces end the warmer's life before the contents are compared, so its destructor has
        // run by then.
        PageWarmer warmer;
        warmer.start(text, from);
        for (qsizetype i = size - 1; i >= from; --i) // against the helpers' way
            o[i] = at(i);
    }
    // Stays -1 if every unit matches, otherwise keeps the first wrong position, which a failure
    // then prints.
    qsizetype wrong = -1;
    for (qsizetype i = 0; i < size && wrong < 0; ++i) {
        if (o[i] != at(i))
            wrong = i;
    }
    QCOMPARE(wrong, qsizetype(-1));
}

// A large text handed back while another owner still holds it must leave
// that owner's text whole: only the last owner gives pages back.
void StringKitTest::releasedTextSparesOtherOwners()
{
    // largeResult is a number of bytes; dividing by the 2 bytes of a QChar gives the length in
    // units.
    const auto size = qsizetype(largeResult / sizeof(QChar));
    QString kept(size, u'k');
    // The copy shares the buffer of kept, since QString copies its characters only on a write.
    // Both strings now own the same memory.
    QString shared = kept;
    releaseInSteps(shared);
    QVERIFY(shared.isEmpty());
    QCOMPARE(kept.size(), size);
    // Counting reads every unit, so a page lost anywhere in the shared buffer would show, not just
    // a changed length.
    QCOMPARE(kept.count(u'k'), size);
    releaseInSteps(kept); // the last owner
    QVERIFY(kept.isEmpty());
}

// Runs the tests without creating an application object, so tests added here can't use what
// depends on one, such as widgets or an event loop.
QTEST_APPLESS_MAIN(StringKitTest)
#include "tst_stringkit.moc"
