// The whole window on a keystroke: the input pane's splice, the conversion of
// the whole text and the output pane's update, for a few formats in the
// direction a user types in.

#include "app/allocator.h"
#include "app/mainwindow.h"
#include "app/pane.h"
#include "app/paneedit.h"
#include "app/routes.h"
#include "benchutil.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>

#include <benchmark/benchmark.h>

using namespace vorlix;

namespace {

MainWindow *shownWindow()
{
    static MainWindow *window = [] {
        auto *w = new MainWindow;
        w->show();
        return w;
    }();
    return window;
}

// range(0): the format; range(1): 1 = encode (type into the lower pane).
void keystrokeInWindow(benchmark::State &state)
{
    MainWindow *w = shownWindow();
    const bool encode = state.range(1) == 1;
    w->coFormat()->setCurrentIndex(int(state.range(0)));
    w->ckHex()->setChecked(!encode);
    PaneEdit *input = (encode ? w->text2() : w->text1())->editor();
    const QString text = encode
                             ? bench::linesText(bench::tenMB)
                             : bench::repeatedText(bench::tenMB, QStringLiteral("48656c6c6f0d0a"));
    input->setText(QString());
    input->setText(text);
    QTextCursor c = input->textCursor();
    c.setPosition(input->displayPosition(text.size() / 2));
    input->setTextCursor(c);
    bool insert = true;
    for (auto _ : state) {
        QTest::keyClick(input, insert ? Qt::Key_A : Qt::Key_Backspace);
        insert = !insert;
        w->repaint();
    }
    state.SetLabel(routes()[size_t(state.range(0))].slug);
}

} // namespace

BENCHMARK(keystrokeInWindow)
    ->Args({int(Format::Hex), 0})
    ->Args({int(Format::Hex), 1})
    ->Args({int(Format::Html), 1})
    ->Args({int(Format::Base64), 1})
    ->Args({int(Format::Upper), 0})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    keepFreedMemoryForReuse(); // as the window runs
    return bench::runBenchmarks<QApplication>(argc, argv);
}
