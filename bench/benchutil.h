#pragma once

// Inputs and the main routine shared by the benchmark programs.

#include <QString>

#include <benchmark/benchmark.h>

namespace vorlix::bench {

inline constexpr qsizetype oneMB = 1 << 20;
inline constexpr qsizetype tenMB = 10 << 20;

// `size` characters cycling through `alphabet`, with no line break unless the
// alphabet has one.
inline QString repeatedText(qsizetype size, const QString &alphabet)
{
    QString s(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        s[i] = alphabet.at(i % alphabet.size());
    return s;
}

// `size` characters of 78-character lines ended by CR LF.
inline QString linesText(qsizetype size)
{
    QString s(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        const qsizetype col = i % 80;
        s[i] = col == 78   ? QChar(u'\r')
               : col == 79 ? QChar(u'\n')
                           : QChar(char16_t(u'a' + col % 26));
    }
    return s;
}

// Runs the registered benchmarks inside an application object of type App
// (QCoreApplication, or QApplication for the panes).
template <typename App> int runBenchmarks(int argc, char **argv)
{
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace vorlix::bench
