// Each codec on 1 MB and 10 MB of input (2^20 and 10 * 2^20 characters) beside
// Qt's own Base64 or hex codec doing the same job: the peer reads the input's
// code page bytes, one per character, or for the Regedit Hex encoder the
// UTF-16LE bytes it lists. The table at the end gives codec time / peer time,
// each the best of the repetitions (--benchmark_repetitions=5).
//
// Beside each plain run (the input shared, as a pane's text is): /owned, the
// converter given the only copy of its input (the window and vorlix-cli move
// theirs in), and /pieces, the codec's stream fed 64 KiB pieces into one
// reused buffer, as vorlix-cli feeds it.

#include "codecs/base64.h"
#include "codecs/hexsig.h"
#include "codecs/htmlentities.h"
#include "codecs/reghex.h"
#include "codecs/urlhex.h"
#include "core/heaptuning.h"
#include "text/codepage.h"

#include "benchutil.h"

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace vorlix;

namespace {

using Converter = std::function<QString(QString)>;
// Feeds the text to the codec's stream in pieces; the characters written.
using Streamed = std::function<qsizetype(const QString &)>;

constexpr qsizetype pieceSize = 64 << 10;

template <typename Stream> qsizetype inPieces(Stream stream, const QString &text)
{
    QString out;
    qsizetype written = 0;
    for (qsizetype at = 0; at < text.size(); at += pieceSize) {
        stream.feed(QStringView(text).sliced(at, std::min(pieceSize, text.size() - at)), out);
        written += out.size();
        out.truncate(0); // written out; the buffer stays
    }
    stream.finish(out);
    return written + out.size();
}
using Peer = std::function<QByteArray(const QByteArray &)>;

QByteArray toAnsiBytes(const QString &text)
{
    return toAnsi(text);
}

// The bytes Regedit Hex writes: the text as UTF-16LE.
QByteArray utf16leBytes(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), 2 * text.size());
}

QByteArray toHexListPeer(const QByteArray &b)
{
    return b.toHex(',');
}

QByteArray toHexPeer(const QByteArray &b)
{
    return b.toHex();
}
QByteArray fromHexPeer(const QByteArray &b)
{
    return QByteArray::fromHex(b);
}
QByteArray toBase64Peer(const QByteArray &b)
{
    return b.toBase64();
}
QByteArray fromBase64Peer(const QByteArray &b)
{
    return QByteArray::fromBase64(b);
}

struct Codec
{
    const char *name;
    const char *peerName;
    Peer peer;
    // The converter's input of about `size` characters.
    std::function<QString(qsizetype size)> input;
    Converter convert;
    Streamed streamed;
    // What the peer reads for the same job; by default the input's code page
    // bytes, one per character.
    std::function<QByteArray(const QString &)> peerInput = toAnsiBytes;
};

QString repeated(qsizetype size, const char16_t *alphabet)
{
    return bench::repeatedText(size, QString::fromUtf16(alphabet));
}

// Plain text of the kind the encoders get: words, punctuation, a line break,
// a TAB and a few characters beyond ASCII.
QString plainText(qsizetype size)
{
    return repeated(size,
                    u"Plain text: a line with words, (signature) * and ? marks.\t\u00e4\u20ac\r\n");
}

const std::vector<Codec> &codecs()
{
    static const std::vector<Codec> all = {
        {"hexDecode", "fromHex", fromHexPeer,
         [](qsizetype n) { return repeated(n, u"506c61696e20746578743a20612a3f7b7d0d0a09e480"); },
         [](QString t) { return hexDecode(std::move(t), true); },
         [](const QString &t) { return inPieces(HexDecodeStream(true), t); }},
        {"hexEncode", "toHex", toHexPeer, plainText, [](QString t) { return hexEncode(t); },
         [](const QString &t) { return inPieces(HexEncodeStream(), t); }},
        {"urlHexDecode", "fromHex", fromHexPeer,
         [](qsizetype n) { return repeated(n, u"name=3Dvalue%20with=20escapes=2E=0D=0A%e4"); },
         [](QString t) { return urlHexDecode(std::move(t)); },
         [](const QString &t) { return inPieces(UrlHexDecodeStream(), t); }},
        {"urlHexEncode", "toHex", toHexPeer, plainText, [](QString t) { return urlHexEncode(t); },
         [](const QString &t) { return inPieces(UrlHexEncodeStream(), t); }},
        {"htmlDecode", "fromHex", fromHexPeer,
         [](qsizetype n) {
             return repeated(n, u"&#80;&#108;&#97;in &#228;&#128; &amp; &#10; text");
         },
         [](QString t) { return htmlDecode(std::move(t)); },
         [](const QString &t) { return inPieces(HtmlDecodeStream(), t); }},
        {"htmlEncode", "toHex", toHexPeer, plainText, [](QString t) { return htmlEncode(t); },
         [](const QString &t) { return inPieces(HtmlEncodeStream(), t); }},
        {"b64DecodeEscaped", "fromBase64", fromBase64Peer,
         [](qsizetype n) { return QString::fromLatin1(toAnsi(plainText(n / 4 * 3)).toBase64()); },
         [](QString t) { return b64DecodeEscaped(std::move(t), true, {}); },
         [](const QString &t) { return inPieces(Base64DecodeStream(true, {}), t); }},
        {"b64EncodeEscaped", "toBase64", toBase64Peer, plainText,
         [](QString t) { return b64EncodeEscaped(std::move(t)); },
         [](const QString &t) { return inPieces(Base64EncodeStream(), t); }},
        {"regHexDecode", "fromHex", fromHexPeer,
         [](qsizetype n) { return regHexEncode(plainText(n / 6)); },
         [](QString t) { return regHexDecode(std::move(t)); },
         [](const QString &t) { return inPieces(RegHexDecodeStream(), t); }},
        {"regHexEncode", "toHex(',')-UTF16LE", toHexListPeer, plainText,
         [](QString t) { return regHexEncode(std::move(t)); },
         [](const QString &t) { return inPieces(RegHexEncodeStream(), t); }, utf16leBytes},
    };
    return all;
}

const QString &cachedInput(const Codec &codec, qsizetype size)
{
    static std::map<std::pair<std::string, qsizetype>, QString> cache;
    QString &text = cache[{codec.name, size}];
    if (text.isNull())
        text = codec.input(size);
    return text;
}

std::string sizeName(qsizetype size)
{
    return std::to_string(size >> 20) + "MB";
}

void runCodec(benchmark::State &state, const Codec *codec, qsizetype size)
{
    const QString &text = cachedInput(*codec, size);
    for (auto _ : state) {
        QString out = codec->convert(text);
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

// Each run gets a copy of its own to take, made outside the timing.
void runOwned(benchmark::State &state, const Codec *codec, qsizetype size)
{
    const QString &text = cachedInput(*codec, size);
    for (auto _ : state) {
        state.PauseTiming();
        QString own(text.constData(), text.size());
        state.ResumeTiming();
        QString out = codec->convert(std::move(own));
        benchmark::DoNotOptimize(out.constData());
        state.PauseTiming();
        out = QString(); // freed outside the timing, as `own` was made
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void runPieces(benchmark::State &state, const Codec *codec, qsizetype size)
{
    const QString &text = cachedInput(*codec, size);
    for (auto _ : state)
        benchmark::DoNotOptimize(codec->streamed(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}

// The peer gets the codec's own input as bytes, so both do the same job.
void runPeer(benchmark::State &state, const Codec *codec, qsizetype size)
{
    const QByteArray bytes = codec->peerInput(cachedInput(*codec, size));
    for (auto _ : state) {
        QByteArray out = codec->peer(bytes);
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetBytesProcessed(state.iterations() * cachedInput(*codec, size).size());
}

std::string codecRun(const Codec &c, qsizetype size)
{
    return std::string(c.name) + "/" + sizeName(size);
}

std::string peerRun(const Codec &c, qsizetype size)
{
    return std::string(c.name) + "/" + sizeName(size) + "/peer:" + c.peerName;
}

// Prints the usual console table, then codec time / peer time per run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // The best of the repetitions: other work on the machine only
            // ever adds time.
            if (run.run_type != Run::RT_Iteration)
                continue;
            const auto [it, added] =
                m_times.try_emplace(run.benchmark_name(), run.GetAdjustedRealTime());
            if (!added)
                it->second = std::min(it->second, run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-24s %12s %12s %8s\n", "codec", "codec ms", "peer ms", "ratio");
        for (const Codec &c : codecs()) {
            for (qsizetype size : {bench::oneMB, bench::tenMB}) {
                const auto codec = m_times.find(codecRun(c, size));
                const auto peer = m_times.find(peerRun(c, size));
                if (codec == m_times.end() || peer == m_times.end())
                    continue;
                std::printf("%-24s %12.2f %12.2f %7.2fx  (%s)\n", codecRun(c, size).c_str(),
                            codec->second, peer->second, codec->second / peer->second, c.peerName);
            }
        }
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char **argv)
{
    // As the window runs them; VORLIX_BENCH_FRESH_MEMORY=1 measures without.
    if (qEnvironmentVariableIntValue("VORLIX_BENCH_FRESH_MEMORY") == 0)
        keepFreedMemoryForReuse();
    b64Init(b64StandardAlphabet());
    for (const Codec &c : codecs()) {
        for (qsizetype size : {bench::oneMB, bench::tenMB}) {
            benchmark::RegisterBenchmark(codecRun(c, size).c_str(), runCodec, &c, size)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((codecRun(c, size) + "/owned").c_str(), runOwned, &c, size)
                ->Unit(benchmark::kMillisecond);
            if (c.streamed)
                benchmark::RegisterBenchmark((codecRun(c, size) + "/pieces").c_str(), runPieces, &c,
                                             size)
                    ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(peerRun(c, size).c_str(), runPeer, &c, size)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
