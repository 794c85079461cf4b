#include "text/stringkit.h"

#include <QTest>

using namespace vorlix;

class StringKitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replace_data();
    void replace();
};

void StringKitTest::replace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no overlap") << "aaa" << "aa" << "b" << "ba";
}

void StringKitTest::replace()
{
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);
    QCOMPARE(strReplace(text, find, replacement), expected);
}

QTEST_APPLESS_MAIN(StringKitTest)
#include "tst_stringkit.moc"
