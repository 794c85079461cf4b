/*
 * Checks what an edit history keeps: a table test records many steps and compares the characters
 * held and the number of undoable steps with set figures, and two scripted tests follow undo, redo
 * and large pastes. No real text exists, so the tests pass in the size the text would have before
 * each step. A step counts its removed plus its inserted characters, and a step waiting for redo
 * still counts.
 */
#include "panemodel/edithistory.h"

#include "testutil.h"

#include <QTest>

#include <utility>

using namespace vorlix;

namespace {

constexpr qsizetype mega = qsizetype(1) << 20;

// Steps to undo, counted by taking them back.
int undoable(EditHistory &history)
{
    // Counting uses the undo steps up, so this has to come after checks that need them.
    int n = 0;
    while (history.undo())
        ++n;
    return n;
}

} // namespace

using Steps = QList<std::pair<qsizetype, qsizetype>>; // (removed, inserted) characters

class EditHistoryTest : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    void boundedBySizeAndSteps_data();
    void boundedBySizeAndSteps();
    void heldCharsCountRedoUntilANewEdit();
    void clearOfALargeTextCanBeTakenBack();
};

void EditHistoryTest::boundedBySizeAndSteps_data()
{
    QTest::addColumn<qsizetype>("startSize");
    QTest::addColumn<Steps>("cycle"); // each a step that takes no merge
    QTest::addColumn<int>("cycles");
    QTest::addColumn<int>("undoable");
    QTest::addColumn<qsizetype>("held");
    QTest::newRow("clear and paste 2M, twenty times")
        << 2 * mega << Steps{{2 * mega, 0}, {0, 2 * mega}} << 20 << 3 << 6 * mega;
    QTest::newRow("replace 2M by 2M, twenty times")
        << 2 * mega << Steps{{2 * mega, 2 * mega}} << 20 << 1 << 4 * mega;
    // The text grows to 10M here and ten steps stay, while the 2M text above keeps 6M at most.
    QTest::newRow("append 1M, ten times")
        << qsizetype(0) << Steps{{0, mega}} << 10 << 10 << 10 * mega;
    QTest::newRow("600 small steps")
        << qsizetype(0) << Steps{{0, 1}} << 600 << 500 << qsizetype(500);
    QTest::newRow("mid-size steps on a small text")
        << qsizetype(5000) << Steps{{5000, 5000}} << 100 << 100 << qsizetype(1000000);
    // A step counts 5000 + 5000 = 10000 characters, so 104 steps hold 1040000; one more would make
    // 1050000, above mega, which is 1048576.
    QTest::newRow("mid-size steps past a million")
        << qsizetype(5000) << Steps{{5000, 5000}} << 110 << 104 << qsizetype(1040000);
}

// Steps at the start of a text whose size the test follows itself.
void EditHistoryTest::boundedBySizeAndSteps()
{
    QFETCH(qsizetype, startSize);
    // The alias Steps is needed here: the comma inside the pair type would split the macro's
    // arguments.
    QFETCH(Steps, cycle);
    QFETCH(int, cycles);
    QFETCH(int, undoable);
    QFETCH(qsizetype, held);
    EditHistory history;
    qsizetype size = startSize;
    for (int i = 0; i < cycles; ++i) {
        for (const auto &[removed, inserted] : cycle) {
            const QChar c(char16_t(u'a' + i % 26));
            // The size passed is the one before the step, so it is updated only afterwards.
            history.recordStep({0, QString(removed, c), QString(inserted, c)}, size);
            size += inserted - removed;
        }
    }
    QCOMPARE(history.heldChars(), held);
    // The fetched int hides the helper of the same name, hence the global qualifier.
    QCOMPARE(::undoable(history), undoable);
}

void EditHistoryTest::heldCharsCountRedoUntilANewEdit()
{
    EditHistory history;
    for (qsizetype i = 0; i < 3; ++i) // typing "abc": merged into one step
        history.record({i, QString(), QString(QChar(char16_t(u'a' + i)))}, i);
    history.recordStep({3, QString(), QStringLiteral("de")}, 3);
    QCOMPARE(history.heldChars(), qsizetype(5));
    const auto undone = history.undo();
    QVERIFY(undone);
    // The step comes back as it was recorded, with removed and inserted not swapped.
    QCOMPARE(undone->inserted, QStringLiteral("de"));
    QCOMPARE(history.heldChars(), qsizetype(5)); // the redo step is held too
    // After the undo the text is "abc" again, so its size is 3. The new step counts 3 + 1 = 4
    // beside the 3 typed characters, and "de" is gone.
    history.recordStep({0, QStringLiteral("abc"), QStringLiteral("x")}, 3);
    QCOMPARE(history.heldChars(), qsizetype(3 + 4));
    QVERIFY(!history.canRedo());
    history.clear();
    QCOMPARE(history.heldChars(), qsizetype(0));
}

// After twenty large pastes, the last Clear still gives its text back.
void EditHistoryTest::clearOfALargeTextCanBeTakenBack()
{
    EditHistory history;
    qsizetype size = 0;
    for (int i = 0; i < 20; ++i) {
        // Each round has its own letter, so the checks below can tell the last round: i = 19 gives
        // 't'.
        const QString text(3 * mega, QChar(char16_t(u'a' + i)));
        history.recordStep({0, QString(), text}, size);
        history.recordStep({0, text, QString()}, 3 * mega);
        size = 0;
    }
    const auto clear = history.undo();
    QVERIFY(clear);
    QCOMPARE(clear->removed, QString(3 * mega, u't'));
    const auto paste = history.undo();
    QVERIFY(paste);
    QCOMPARE(paste->inserted, QString(3 * mega, u't'));
}

QTEST_APPLESS_MAIN(EditHistoryTest)
#include "tst_edithistory.moc"
