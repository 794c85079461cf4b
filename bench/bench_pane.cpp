// A real pane, offscreen: setting a large text and showing it, and a
// keystroke in it (display and splice), on a line with no break and on
// 80-character lines; and the read-only view of the output pane, set to a
// large result and to one that differs from a point on.

#include "app/paneedit.h"
#include "app/paneview.h"
#include "core/heaptuning.h"

#include "benchutil.h"

#include <QApplication>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QTest>

#include <benchmark/benchmark.h>

using namespace vorlix;

namespace {

QString inputOf(int kind, qsizetype size)
{
    return kind == 0 ? bench::repeatedText(size, QStringLiteral("QUJDREVGR0hJSktMTU5PUA=="))
                     : bench::linesText(size);
}

PaneEdit *shownPane()
{
    static PaneEdit *pane = [] {
        auto *p = new PaneEdit;
        p->resize(645, 137);
        p->show();
        return p;
    }();
    return pane;
}

void setAndPaint(benchmark::State &state)
{
    const QString text = inputOf(int(state.range(0)), state.range(1));
    PaneEdit *pane = shownPane();
    for (auto _ : state) {
        state.PauseTiming();
        pane->setText(QString());
        state.ResumeTiming();
        pane->setText(text);
        pane->repaint();
    }
    state.SetBytesProcessed(state.iterations() * state.range(1));
}

void keystroke(benchmark::State &state)
{
    const QString text = inputOf(int(state.range(0)), state.range(1));
    PaneEdit *pane = shownPane();
    pane->setText(QString());
    pane->setText(text);
    QTextCursor c = pane->textCursor();
    const int at = state.range(2) == 0 ? pane->displayPosition(text.size())
                                       : pane->displayPosition(text.size() / 2);
    c.setPosition(at);
    pane->setTextCursor(c);
    pane->ensureCursorVisible();
    bool insert = true;
    for (auto _ : state) {
        // Alternate typing and deleting so the text stays the same size.
        if (insert)
            QTest::keyClick(pane, Qt::Key_A);
        else
            QTest::keyClick(pane, Qt::Key_Backspace);
        insert = !insert;
        // What the key queued for the pane (cutting a grown block), as the
        // event loop runs it before the next paint.
        QCoreApplication::sendPostedEvents(pane, QEvent::MetaCall);
        pane->repaint();
    }
}

// 100 keys queued at once, as the window gets them while it converts: all
// applied, then one paint. Typing only, so the text grows by 100 each round.
void keyBurst(benchmark::State &state)
{
    const QString text = inputOf(int(state.range(0)), state.range(1));
    PaneEdit *pane = shownPane();
    pane->setText(QString());
    pane->setText(text);
    QTextCursor c = pane->textCursor();
    c.setPosition(pane->displayPosition(text.size() / 2));
    pane->setTextCursor(c);
    pane->ensureCursorVisible();
    for (auto _ : state) {
        const qsizetype before = pane->text().size();
        for (int i = 0; i < 100; ++i) {
            QCoreApplication::postEvent(pane, new QKeyEvent(QEvent::KeyPress, Qt::Key_X,
                                                            Qt::NoModifier, QStringLiteral("x")));
        }
        while (pane->text().size() < before + 100)
            QCoreApplication::processEvents();
        pane->repaint();
    }
}

PaneView *shownView()
{
    static PaneView *view = [] {
        auto *v = new PaneView;
        v->resize(645, 137);
        v->show();
        return v;
    }();
    return view;
}

// What the output pane does on each keystroke in the input pane: the whole
// result set again, one character of it different.
void resultChangesByOne(benchmark::State &state)
{
    // Random letters, so a shifted rest matches nowhere by chance.
    QString text = inputOf(int(state.range(0)), state.range(1));
    QRandomGenerator rng(5);
    for (QChar &c : text) {
        if (c != u'\r' && c != u'\n')
            c = QChar(char16_t(u'a' + rng.bounded(26)));
    }
    // range(2): where the change is, in tenths of the text; range(3): 1 = every
    // character from there on differs, as after a character typed into
    // Base64's input.
    const qsizetype at = text.size() * state.range(2) / 10;
    QString changed = text;
    changed[at] = u'#';
    if (state.range(3) == 1) {
        for (qsizetype i = at + 1; i < changed.size(); ++i) {
            if (changed[i].isLetter())
                changed[i] = QChar(char16_t(u'a' + (changed[i].unicode() - u'a' + 1) % 26));
        }
    }
    PaneView *pane = shownView();
    pane->setText(QString());
    pane->setText(text);
    bool flip = true;
    for (auto _ : state) {
        pane->setText(flip ? changed : text);
        pane->repaint();
        flip = !flip;
    }
}

void viewSetAndPaint(benchmark::State &state)
{
    const QString text = inputOf(int(state.range(0)), state.range(1));
    PaneView *view = shownView();
    for (auto _ : state) {
        state.PauseTiming();
        view->setText(QString());
        state.ResumeTiming();
        view->setText(text);
        view->repaint();
    }
    state.SetBytesProcessed(state.iterations() * state.range(1));
}

// The output pane on a keystroke that changes the result from its middle on
// (range(2) = 1: every character from there differs) or in one place, with
// the view scrolled to that middle.
void viewResultChanges(benchmark::State &state)
{
    QString text = inputOf(int(state.range(0)), state.range(1));
    const qsizetype at = text.size() / 2;
    QString changed = text;
    changed[at] = u'#';
    if (state.range(2) == 1) {
        for (qsizetype i = at + 1; i < changed.size(); ++i) {
            if (changed[i].isLetterOrNumber())
                changed[i] = changed[i] == u'A' ? u'B' : u'A';
        }
    }
    PaneView *view = shownView();
    view->setText(QString());
    view->setText(text);
    view->select(at, at);
    bool flip = true;
    for (auto _ : state) {
        view->setText(flip ? changed : text);
        view->repaint();
        flip = !flip;
    }
}

} // namespace

// range(0): 0 = one line with no break, 1 = 80-character lines; range(1): size.
BENCHMARK(setAndPaint)
    ->Args({0, bench::oneMB})
    ->Args({0, bench::tenMB})
    ->Args({1, bench::tenMB})
    ->Unit(benchmark::kMillisecond);
// range(2): 0 = at the end, 1 = in the middle.
BENCHMARK(keystroke)
    ->Args({0, bench::tenMB, 0})
    ->Args({0, bench::tenMB, 1})
    ->Args({1, bench::tenMB, 0})
    ->Args({1, bench::tenMB, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(keyBurst)
    ->Args({0, bench::tenMB})
    ->Args({1, bench::tenMB})
    ->Unit(benchmark::kMillisecond);
// range(3): 0 = one character replaced, 1 = the rest shifted by one.
BENCHMARK(resultChangesByOne)
    ->Args({0, 2 * bench::tenMB, 5, 0})
    ->Args({1, 2 * bench::tenMB, 5, 0})
    ->Args({0, 2 * bench::tenMB, 5, 1})
    ->Args({0, 2 * bench::tenMB, 1, 1})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(viewSetAndPaint)
    ->Args({0, bench::tenMB})
    ->Args({1, bench::tenMB})
    ->Unit(benchmark::kMillisecond);
// 66 M characters: a Regedit Hex result of 10 MB.
BENCHMARK(viewResultChanges)
    ->Args({0, 66 << 20, 1})
    ->Args({1, 66 << 20, 1})
    ->Args({1, 66 << 20, 0})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    keepFreedMemoryForReuse(); // as the window runs them
    return bench::runBenchmarks<QApplication>(argc, argv);
}
