// The text tools on large inputs: uniqText on a million short lines beside
// `sort -u` (LC_ALL=C) on the same lines, the one-pass tools on 10 MB beside
// a plain copy of the text, and the streaming tools fed 10 MB in the pieces
// vorlix-cli feeds them.

#include "core/heaptuning.h"
#include "core/routes.h"
#include "text/codepage.h"
#include "tools/chartools.h"
#include "tools/compare.h"
#include "tools/linetools.h"

#include "benchutil.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace vorlix;

namespace {

constexpr int millionLines = 1000000;

// A million lines of 4 to 12 letters and digits, about one in ten a repeat,
// joined by CR LF as a pane holds them.
const QStringList &shortLines()
{
    static const QStringList lines = [] {
        QRandomGenerator rng(42);
        const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
        QStringList out;
        out.reserve(millionLines);
        for (int i = 0; i < millionLines; ++i) {
            if (i > 0 && rng.bounded(10) == 0) {
                out << out.at(int(rng.bounded(i)));
                continue;
            }
            const int n = 4 + int(rng.bounded(9));
            QString s(n, Qt::Uninitialized);
            for (int k = 0; k < n; ++k)
                s[k] = alphabet.at(int(rng.bounded(int(alphabet.size()))));
            out << s;
        }
        return out;
    }();
    return lines;
}

// 10 MB of random words of 1 to 10 letters, mostly between single spaces,
// some between two spaces, a TAB, a CR LF or a blank line: irregular, so a
// branch predictor cannot learn it as it would a repeated sentence.
const QString &wordsText()
{
    static const QString text = [] {
        QRandomGenerator rng(7);
        QString s;
        s.reserve(bench::tenMB + 16);
        while (s.size() < bench::tenMB) {
            const int length = 1 + int(rng.bounded(10));
            for (int k = 0; k < length; ++k)
                s.append(QChar(char16_t(u'a' + rng.bounded(26))));
            const int gap = int(rng.bounded(12));
            if (gap < 8)
                s.append(u' ');
            else if (gap == 8)
                s.append(u"  ");
            else if (gap == 9)
                s.append(u'\t');
            else if (gap == 10)
                s.append(u"\r\n");
            else
                s.append(u" \r\n\r\n");
        }
        s.truncate(bench::tenMB);
        return s;
    }();
    return text;
}

// uniqText on a million short lines (about 10 MB) beside `sort -u` on the
// same lines, LF-separated. range(0): 0 = sort's default threads, 1 = one.
void uniqVsSortU(benchmark::State &state)
{
    const QString text = shortLines().join(QStringLiteral("\r\n"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    if (!bench::writeUtf8(path, shortLines().join(u'\n') + u'\n')) {
        state.SkipWithError("cannot write the input file");
        return;
    }
    QStringList args{QStringLiteral("-u"), path};
    if (state.range(0) == 1)
        args << QStringLiteral("--parallel=1");
    const bench::Beside t = bench::timeBeside(
        state, [&text] { benchmark::DoNotOptimize(uniqText(text)); }, QStringLiteral("sort"), args);
    bench::reportBeside(state, t, "sort");
    state.SetItemsProcessed(state.iterations() * millionLines);
}

// The yardstick: a deep copy of the 10 MB text.
void plainCopy(benchmark::State &state)
{
    const QString &text = wordsText();
    for (auto _ : state) {
        QString copy(text.constData(), text.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

template <typename Tool> void runTool(benchmark::State &state, Tool tool)
{
    const QString &text = wordsText();
    for (auto _ : state)
        benchmark::DoNotOptimize(tool(text));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

void count(benchmark::State &state)
{
    runTool(state, countText);
}
void lower(benchmark::State &state)
{
    runTool(state, lowerCase);
}
void upper(benchmark::State &state)
{
    runTool(state, upperCase);
}
void trimWs(benchmark::State &state)
{
    runTool(state, [](const QString &t) { return trimWS(t); });
}
void trimKeepLines(benchmark::State &state)
{
    runTool(state, [](const QString &t) { return trimSpaces(t, true); });
}
void reverse(benchmark::State &state)
{
    runTool(state, [&state](const QString &t) { return reverseText(t, state.range(0) == 1); });
}
void reverseLines(benchmark::State &state)
{
    runTool(state, [](const QString &t) { return revLines(t); });
}
void linesToTab(benchmark::State &state)
{
    runTool(state, lines2tab);
}
void uniqTenMB(benchmark::State &state)
{
    runTool(state, [](const QString &t) { return uniqText(t); });
}
// The whole-text tools as the window and vorlix-cli mostly meet them: the
// result goes into pages the process never touched (the free ones are handed
// back before each run), which the kernel must first make ready.
template <typename Tool> void onFreshPages(benchmark::State &state, Tool tool)
{
    const QString &text = wordsText();
    for (auto _ : state) {
        state.PauseTiming();
        bench::releaseFreeMemory();
        state.ResumeTiming();
        benchmark::DoNotOptimize(tool(text));
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
void reverseFresh(benchmark::State &state)
{
    onFreshPages(state, [](const QString &t) { return reverseText(t, true); });
}
void reverseLinesFresh(benchmark::State &state)
{
    onFreshPages(state, [](const QString &t) { return revLines(t); });
}
void compareWs(benchmark::State &state)
{
    // Differs in case and whitespace: every step of the verdict runs.
    const QString other = upperCase(trimWS(wordsText()));
    runTool(state, [&other](const QString &t) { return compText(t, other); });
}

// A tool's route stream fed the 10 MB text in pieces of 2^range(1) code
// units, each piece's result taken away as vorlix-cli writes it.
// range(0): the format. Beside the whole-text call above: the cost of
// carrying the state across pieces.
void toolStream(benchmark::State &state)
{
    const Route &route = routes()[size_t(state.range(0))];
    const qsizetype piece = qsizetype(1) << state.range(1);
    const QStringView text = wordsText();
    state.SetLabel(route.slug);
    QString out;
    for (auto _ : state) {
        const auto stream = openStream(route, Direction::Decode, true, {});
        for (qsizetype at = 0; at < text.size(); at += piece) {
            stream->feed(text.sliced(at, std::min(piece, text.size() - at)), out);
            benchmark::DoNotOptimize(out.data());
            out.resize(0); // written; the buffer is kept
        }
        benchmark::DoNotOptimize(stream->finish(out));
        out.resize(0);
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

void streamArgs(benchmark::internal::Benchmark *b)
{
    for (const Format f : {Format::Md5, Format::Count, Format::Lower, Format::Upper, Format::Trim,
                           Format::Lines2Tab}) {
        for (const int log2 : {12, 19})
            b->Args({int(f), log2});
    }
}

} // namespace

BENCHMARK(uniqVsSortU)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(plainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(count)->Unit(benchmark::kMillisecond);
BENCHMARK(lower)->Unit(benchmark::kMillisecond);
BENCHMARK(upper)->Unit(benchmark::kMillisecond);
BENCHMARK(trimWs)->Unit(benchmark::kMillisecond);
BENCHMARK(trimKeepLines)->Unit(benchmark::kMillisecond);
// range(0): the escape option.
BENCHMARK(reverse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(reverseLines)->Unit(benchmark::kMillisecond);
BENCHMARK(reverseFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(reverseLinesFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(linesToTab)->Unit(benchmark::kMillisecond);
BENCHMARK(uniqTenMB)->Unit(benchmark::kMillisecond);
BENCHMARK(compareWs)->Unit(benchmark::kMillisecond);
BENCHMARK(toolStream)->Apply(streamArgs)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    keepFreedMemoryForReuse(); // as the window runs them
    return bench::runBenchmarks<QCoreApplication>(argc, argv);
}
