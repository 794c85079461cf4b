// Checksums: a 256 MB file digested beside md5sum on the same file, the peak
// memory that takes, "Text md5sum" on a large pane, and the checksum list
// compare on 200,000 lines beside sort.

#include "checksum/md5.h"
#include "checksum/mdlib.h"
#include "checksum/sumcompare.h"

#include "benchutil.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>

using namespace vorlix;

namespace {

constexpr qint64 fileSize = qint64(256) << 20;
constexpr int sumLines = 200000;

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Written a chunk at a time, so making it costs no memory either.
QString bigFile()
{
    static const QString path = [] {
        const QString p = workDir().filePath(QStringLiteral("big.bin"));
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        QRandomGenerator rng(256);
        QByteArray chunk(mdChunkSize, Qt::Uninitialized);
        for (qint64 done = 0; done < fileSize; done += chunk.size()) {
            rng.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
            f.write(chunk);
        }
        return p;
    }();
    return path;
}

QString fileDigest(const QString &path)
{
    std::array<char, mdDigits + 1> buffer{};
    if (MDFile(QFile::encodeName(path), buffer.data()) != MDStatus::Ok)
        return {};
    return QString::fromLatin1(buffer.data(), mdDigits);
}

// Runs a tool to its end; the seconds it took, or -1.
double runTool(const QString &program, const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    p.setProcessEnvironment([] {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        return env;
    }());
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
    double theirs = 0; // seconds of the tool's runs
};

// Each iteration times one run of `ours` (the iteration's manual time) and
// one run of the tool beside it.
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
        total.theirs += runTool(tool, args);
    }
    return total;
}

// Peak resident memory since the last reset, in KiB.
qint64 peakRssKiB()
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

bool resetPeakRss()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// One run of each per iteration, on a file already in the page cache, so the
// ratio compares the digest and reading, not the disk.
void fileDigestVsMd5sum(benchmark::State &state)
{
    const QString path = bigFile();
    QByteArray theirs;
    if (path.isEmpty() || runTool(QStringLiteral("md5sum"), {path}, &theirs) < 0) {
        state.SkipWithError("no test file or no md5sum");
        return;
    }
    if (!theirs.startsWith(fileDigest(path).toLatin1())) {
        state.SkipWithError("digest differs from md5sum's");
        return;
    }
    const Beside t = timeBeside(state, [&path] { benchmark::DoNotOptimize(fileDigest(path)); },
                                QStringLiteral("md5sum"), {path});
    const double mb = double(fileSize) / 1e6 * double(state.iterations());
    state.counters["ours_MB/s"] = mb / t.ours;
    state.counters["md5sum_MB/s"] = mb / t.theirs;
    state.counters["speed_vs_md5sum"] = t.theirs / t.ours;
    state.SetBytesProcessed(state.iterations() * fileSize);
}

void fileDigestPeakMemory(benchmark::State &state)
{
    const QString path = bigFile();
    if (path.isEmpty() || !resetPeakRss()) {
        state.SkipWithError("no test file or no peak memory reset");
        return;
    }
    qint64 growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakRss();
        const qint64 before = peakRssKiB();
        state.ResumeTiming();
        benchmark::DoNotOptimize(fileDigest(path));
        state.PauseTiming();
        growth = qMax(growth, peakRssKiB() - before);
        state.ResumeTiming();
    }
    state.counters["peak_growth_MiB"] = double(growth) / 1024.0;
    state.SetBytesProcessed(state.iterations() * fileSize);
}

// "Text md5sum" on a large upper pane, beside hashing the same bytes directly.
void textMd5Large(benchmark::State &state)
{
    const QString text = bench::linesText(bench::tenMB);
    for (auto _ : state)
        benchmark::DoNotOptimize(textMd5(text));
    state.SetBytesProcessed(state.iterations() * bench::tenMB);
}

void qtHashPeer(benchmark::State &state)
{
    const QByteArray bytes = bench::linesText(bench::tenMB).toLatin1();
    for (auto _ : state)
        benchmark::DoNotOptimize(QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
    state.SetBytesProcessed(state.iterations() * bench::tenMB);
}

// 200,000 checksum lines, one in ten with a twin elsewhere in the list.
QString sumList()
{
    QRandomGenerator rng(200000);
    QString list;
    for (int i = 0; i < sumLines; ++i) {
        const int id = i % 10 == 0 ? int(rng.bounded(sumLines)) : i;
        const QByteArray digest =
            QCryptographicHash::hash(QByteArray::number(id), QCryptographicHash::Md5).toHex();
        list += QString::fromLatin1(digest) + QStringLiteral(" md5:/home/user/data/file-") +
                QString::number(i) + QStringLiteral(".dat\r\n");
    }
    return list;
}

void chksumVsSort(benchmark::State &state)
{
    const QString list = sumList();
    const QString path = workDir().filePath(QStringLiteral("sums.txt"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(list.toUtf8()) < 0) {
            state.SkipWithError("cannot write the list");
            return;
        }
    }
    const Beside t = timeBeside(state, [&list] { benchmark::DoNotOptimize(chksum(list)); },
                                QStringLiteral("sort"), {path});
    state.counters["sort_ms"] = t.theirs * 1000 / double(state.iterations());
    state.counters["times_sort"] = t.ours / t.theirs;
}

} // namespace

BENCHMARK(fileDigestVsMd5sum)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(fileDigestPeakMemory)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(textMd5Large)->Unit(benchmark::kMillisecond);
BENCHMARK(qtHashPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(chksumVsSort)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QCoreApplication>(argc, argv);
}
