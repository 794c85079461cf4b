// Checksums: a 256 MB file digested beside md5sum on the same file, the peak
// memory that takes, "Text md5sum" on a large pane, and the checksum list
// compare on 10, 64 and 128 MB beside sort.

#include "checksum/md5.h"
#include "checksum/mdlib.h"
#include "checksum/sumcompare.h"
#include "core/heaptuning.h"

#include "benchutil.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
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

// One run of each per iteration, on a file already in the page cache, so the
// ratio compares the digest and reading, not the disk.
void fileDigestVsMd5sum(benchmark::State &state)
{
    const QString path = bigFile();
    QByteArray theirs;
    if (path.isEmpty() || bench::runTool(QStringLiteral("md5sum"), {path}, &theirs) < 0) {
        state.SkipWithError("no test file or no md5sum");
        return;
    }
    if (!theirs.startsWith(fileDigest(path).toLatin1())) {
        state.SkipWithError("digest differs from md5sum's");
        return;
    }
    const bench::Beside t =
        bench::timeBeside(state, [&path] { benchmark::DoNotOptimize(fileDigest(path)); },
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
    if (path.isEmpty() || !bench::resetPeakRss()) {
        state.SkipWithError("no test file or no peak memory reset");
        return;
    }
    qint64 growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench::resetPeakRss();
        const qint64 before = bench::peakRssKiB();
        state.ResumeTiming();
        benchmark::DoNotOptimize(fileDigest(path));
        state.PauseTiming();
        growth = qMax(growth, bench::peakRssKiB() - before);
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

// The same fed in pieces of 2^range(0) code units, as vorlix-cli feeds it.
void textMd5Stream(benchmark::State &state)
{
    const QString text = bench::linesText(bench::tenMB);
    const qsizetype piece = qsizetype(1) << state.range(0);
    QString out;
    for (auto _ : state) {
        TextMd5Stream stream;
        for (qsizetype at = 0; at < text.size(); at += piece)
            stream.feed(QStringView(text).sliced(at, std::min(piece, text.size() - at)), out);
        stream.finish(out);
        benchmark::DoNotOptimize(out.data());
        out.resize(0);
    }
    state.SetBytesProcessed(state.iterations() * bench::tenMB);
}

void qtHashPeer(benchmark::State &state)
{
    const QByteArray bytes = bench::linesText(bench::tenMB).toLatin1();
    for (auto _ : state)
        benchmark::DoNotOptimize(QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
    state.SetBytesProcessed(state.iterations() * bench::tenMB);
}

// About `size` characters of checksum lines with short names, one in ten
// with a twin elsewhere in the list: the digests tie on their first units
// past 65,536 lines, as real lists do.
QString sumList(qsizetype size)
{
    QRandomGenerator rng(200000);
    QString list;
    list.reserve(size + 64);
    for (int i = 0; list.size() < size; ++i) {
        const int id = i % 10 == 0 && i > 0 ? int(rng.bounded(i)) : i;
        const QByteArray digest =
            QCryptographicHash::hash(QByteArray::number(id), QCryptographicHash::Md5).toHex();
        list += QString::fromLatin1(digest);
        list += QStringLiteral(" md5:f");
        list += QString::number(i);
        list += QStringLiteral("\r\n");
    }
    return list;
}

// range(0): the list's size in MiB of characters; sort gets the same lines.
void chksumVsSort(benchmark::State &state)
{
    const QString list = sumList(state.range(0) * bench::oneMB);
    const QString path = workDir().filePath(QStringLiteral("sums.txt"));
    if (!bench::writeUtf8(path, list)) {
        state.SkipWithError("cannot write the list");
        return;
    }
    const bench::Beside t = bench::timeBeside(
        state, [&list] { benchmark::DoNotOptimize(chksum(list)); }, QStringLiteral("sort"), {path});
    bench::reportBeside(state, t, "sort");
}

} // namespace

BENCHMARK(fileDigestVsMd5sum)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(fileDigestPeakMemory)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(textMd5Large)->Unit(benchmark::kMillisecond);
BENCHMARK(textMd5Stream)->Arg(12)->Arg(19)->Unit(benchmark::kMillisecond);
BENCHMARK(qtHashPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(chksumVsSort)
    ->Arg(10)
    ->Arg(64)
    ->Arg(128)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    keepFreedMemoryForReuse(); // as the window runs them
    return bench::runBenchmarks<QCoreApplication>(argc, argv);
}
