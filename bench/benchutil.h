#pragma once

// Inputs and the main routine shared by the benchmark programs.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdlib> // says whether this is glibc
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vorlix::bench {

inline constexpr qsizetype oneMB = 1 << 20;
inline constexpr qsizetype tenMB = 10 << 20;

// Peak resident memory since the last reset, in KiB.
inline qint64 peakRssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

inline bool resetPeakRss()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// Hands the heap's free pages back to the system: the next large buffer is
// written into pages the kernel must first make ready, as a fresh result is.
inline void releaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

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

// Writes `text` as UTF-8 to `path`; false when that fails.
inline bool writeUtf8(const QString &path, const QString &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

// Runs a tool to its end in the C locale, its output discarded unless `out`
// is given; the seconds it took, or -1.
inline double runTool(const QString &program, const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    if (!out)
        p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (out)
        *out = p.readAllStandardOutput();
    return seconds;
}

struct Beside
{
    double ours = 0;   // seconds of our runs, all iterations
    double theirs = 0; // seconds of the tool's runs; negative when one failed
};

// Each iteration times one run of `ours` (the iteration's manual time) and
// one run of the tool beside it; for benchmarks registered with UseManualTime.
template <typename Ours>
Beside timeBeside(benchmark::State &state, Ours ours, const QString &tool, const QStringList &args)
{
    Beside total;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        ours();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        total.ours += seconds;
        const double theirs = runTool(tool, args);
        total.theirs = (theirs < 0 || total.theirs < 0) ? -1 : total.theirs + theirs;
    }
    return total;
}

// The counters of a run beside a tool: the tool's time per run and ours as a
// multiple of it.
inline void reportBeside(benchmark::State &state, const Beside &t, const char *tool)
{
    if (t.theirs <= 0) {
        state.SkipWithError("the tool beside failed");
        return;
    }
    const double runs = double(state.iterations());
    state.counters[std::string(tool) + "_ms"] = t.theirs * 1000 / runs;
    state.counters["ours_ms"] = t.ours * 1000 / runs;
    state.counters["times_" + std::string(tool)] = t.ours / t.theirs;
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
