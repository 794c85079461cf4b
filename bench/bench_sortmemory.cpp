// Peak memory of Sort+Unique and *sum compare beyond the text they get, by
// the shape of its lines: a cost per line shows on short lines, a cost per
// distinct line on lines that never repeat. The bound the tools keep is
// 3 x (input + output) + 32 MiB; growth_per_input is the peak's growth over
// the input text's bytes (UTF-16, as a pane holds it).

#include "checksum/sumcompare.h"
#include "tools/linetools.h"

#include "benchutil.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace vorlix;

namespace {

constexpr qsizetype textUnits = qsizetype(32) << 20;

enum Shape { OneLetter, ThreeLetters, SevenLetters, LongLines };

// About textUnits characters of LF-ended lines, behind a first line of
// digest, space and name, so the checksum compare has a key.
QString linesOf(Shape shape)
{
    QRandomGenerator rng(16);
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    QString text = QStringLiteral("d f\n");
    text.reserve(textUnits + (1 << 20));
    const int length = shape == OneLetter ? 1 : shape == ThreeLetters ? 3 : 7;
    while (text.size() < textUnits) {
        if (shape == LongLines) {
            const qsizetype n = 1 << (19 + rng.bounded(2));
            for (qsizetype i = 0; i < n; ++i)
                text += letters.at(int(rng.bounded(4)));
        } else {
            for (int i = 0; i < length; ++i)
                text += letters.at(int(rng.bounded(int(letters.size()))));
        }
        text += u'\n';
    }
    return text;
}

// range(0): the shape; range(1): 0 for Sort+Unique, 1 for the checksum compare.
void sortPeakMemory(benchmark::State &state)
{
    const QString text = linesOf(Shape(state.range(0)));
    const bool sums = state.range(1) == 1;
    if (!bench::resetPeakRss()) {
        state.SkipWithError("no peak memory reset");
        return;
    }
    qint64 growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The compare works on the only copy of its input, as vorlix-cli
        // hands it over; made before the peak is taken.
        QString own = sums ? QString(text.constData(), text.size()) : QString();
        bench::resetPeakRss();
        const qint64 before = bench::peakRssKiB();
        state.ResumeTiming();
        benchmark::DoNotOptimize(sums ? chksum(std::move(own)) : uniqText(text));
        state.PauseTiming();
        growth = qMax(growth, bench::peakRssKiB() - before);
        state.ResumeTiming();
    }
    state.counters["growth_MiB"] = double(growth) / 1024.0;
    state.counters["growth_per_input"] = double(growth) * 1024.0 / double(text.size() * 2);
}

} // namespace

BENCHMARK(sortPeakMemory)
    ->ArgsProduct({{OneLetter, ThreeLetters, SevenLetters, LongLines}, {0, 1}})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QCoreApplication>(argc, argv);
}
