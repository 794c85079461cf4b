// The per-character kernels of vorlix-cli's streaming routes, one thread, on
// realistic prose: about 3% of its characters beyond ASCII (accents, curly
// quotes, dashes, an ellipsis, the odd CJK word and emoji), TABs and LF line
// ends, so a non-ASCII character falls in about 40% of 16-unit blocks.
// VORLIX_BENCH_TEXT=file measures that UTF-8 file instead of the generated
// 16 MB.
//
// Each converts the whole text in 64 KiB pieces, as vorlix-cli's converting
// stage does; the UTF-8 runs take the bytes to text and back, as its reading
// and writing stages do.

#include "codecs/base64.h"
#include "text/codepage.h"
#include "text/utf8stream.h"

#include "benchutil.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace vorlix;

namespace {

constexpr qsizetype pieceSize = 64 << 10;
constexpr qsizetype generatedSize = 16 << 20;

// Words of prose, some with letters beyond ASCII, and the marks between them.
QString proseText(qsizetype size)
{
    static const char16_t *const plain[] = {
        u"the",    u"of",     u"and",   u"to",     u"in",    u"is",     u"was",    u"that",
        u"for",    u"with",   u"as",    u"his",    u"on",    u"be",     u"at",     u"by",
        u"this",   u"had",    u"not",   u"are",    u"but",   u"from",   u"or",     u"have",
        u"an",     u"they",   u"which", u"one",    u"you",   u"were",   u"her",    u"all",
        u"she",    u"there",  u"would", u"their",  u"we",    u"him",    u"been",   u"has",
        u"when",   u"who",    u"will",  u"more",   u"no",    u"if",     u"out",    u"so",
        u"said",   u"what",   u"up",    u"its",    u"about", u"into",   u"than",   u"them",
        u"can",    u"only",   u"other", u"new",    u"some",  u"could",  u"time",   u"these",
        u"window", u"answer", u"water", u"letter", u"house", u"mother", u"string", u"format",
        u"Study",  u"World",  u"Place", u"Every",  u"After", u"Still",  u"Below",  u"Years",
    };
    static const char16_t *const other[] = {
        u"caf\u00e9",        u"na\u00efve",
        u"fianc\u00e9e",     u"Stra\u00dfe",
        u"jalape\u00f1o",    u"d\u00e9j\u00e0",
        u"cr\u00e8me",       u"S\u00e3o",
        u"Krak\u00f3w",      u"\u00c6r\u00f8",
        u"\u5317\u4eac",     u"\uc11c\uc6b8",
        u"\u6771\u4eac",     u"\u041c\u043e\u0441\u043a\u0432\u0430",
        u"\u00fcber",        u"gar\u00e7on",
        u"\u2014",           u"\u2013",
        u"\u2026",           u"\U0001F600",
        u"\u201cword\u201d", u"\u201cdata\u201d",
    };
    QRandomGenerator rng(16);
    QString s;
    s.reserve(size + 32);
    while (s.size() < size) {
        const quint32 pick = rng.bounded(100);
        if (pick < 9)
            s.append(QString::fromUtf16(other[rng.bounded(int(std::size(other)))]));
        else
            s.append(QString::fromUtf16(plain[rng.bounded(int(std::size(plain)))]));
        const quint32 gap = rng.bounded(40);
        s.append(gap < 30   ? QStringView(u" ")
                 : gap < 33 ? QStringView(u", ")
                 : gap < 35 ? QStringView(u". ")
                 : gap < 36 ? QStringView(u"\t")
                            : QStringView(u"\n"));
    }
    s.truncate(size);
    if (QChar::isHighSurrogate(s.back().unicode()))
        s.chop(1);
    return s;
}

const QString &proseOrFile()
{
    static const QString text = [] {
        const QString path = qEnvironmentVariable("VORLIX_BENCH_TEXT");
        if (path.isEmpty())
            return proseText(generatedSize);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        return QString::fromUtf8(f.readAll());
    }();
    return text;
}

const QByteArray &proseUtf8()
{
    static const QByteArray bytes = proseOrFile().toUtf8();
    return bytes;
}

template <typename Stream> void feedPieces(Stream &stream, QStringView text, QString &out)
{
    for (qsizetype at = 0; at < text.size(); at += pieceSize) {
        stream.feed(text.sliced(at, std::min(pieceSize, text.size() - at)), out);
        benchmark::DoNotOptimize(out.data());
        out.resize(0); // written; the buffer is kept
    }
    stream.finish(out);
}

void setBytes(benchmark::State &state)
{
    state.SetBytesProcessed(state.iterations() * proseUtf8().size());
}

// The Base64 encoding stream over `text`, fed in pieces.
void encodeInPieces(benchmark::State &state, const QString &text)
{
    QString out;
    for (auto _ : state) {
        Base64EncodeStream stream;
        feedPieces(stream, text, out);
    }
    setBytes(state);
}

void base64Encode(benchmark::State &state)
{
    encodeInPieces(state, proseOrFile());
}

// The same with no character beyond ASCII: the group encoding's share.
void base64EncodeAscii(benchmark::State &state)
{
    static const QString text = bench::repeatedText(
        proseOrFile().size(), QStringLiteral("Plain ASCII prose, with words; and marks.\n"));
    encodeInPieces(state, text);
}

// The other threads' share: each piece's bytes, escapes read.
void base64Bytes(benchmark::State &state)
{
    const QStringView text = proseOrFile();
    ReadyPiece ready;
    for (auto _ : state) {
        for (qsizetype at = 0; at < text.size(); at += pieceSize) {
            Base64EncodeStream().readyAlone(text.sliced(at, std::min(pieceSize, text.size() - at)),
                                            ready);
            benchmark::DoNotOptimize(ready.bytes.data());
        }
    }
    setBytes(state);
}

// The converting stage's share when the pieces' bytes were read on other
// threads: the group encoding alone.
void base64EncodeReady(benchmark::State &state)
{
    const QStringView text = proseOrFile();
    std::vector<ReadyPiece> ready;
    for (qsizetype at = 0; at < text.size(); at += pieceSize) {
        ready.emplace_back();
        Base64EncodeStream().readyAlone(text.sliced(at, std::min(pieceSize, text.size() - at)),
                                        ready.back());
    }
    QString out;
    for (auto _ : state) {
        Base64EncodeStream stream;
        for (ReadyPiece &piece : ready) {
            stream.feedReady({}, piece, out);
            benchmark::DoNotOptimize(out.data());
            out.resize(0);
        }
        stream.finish(out);
    }
    setBytes(state);
}

template <typename Into> void mapCase(benchmark::State &state, Into into)
{
    const QStringView text = proseOrFile();
    QString out(pieceSize, Qt::Uninitialized);
    for (auto _ : state) {
        for (qsizetype at = 0; at < text.size(); at += pieceSize) {
            into(text.sliced(at, std::min(pieceSize, text.size() - at)),
                 reinterpret_cast<char16_t *>(out.data()));
            benchmark::DoNotOptimize(out.data());
        }
    }
    setBytes(state);
}

void upper(benchmark::State &state)
{
    mapCase(state, upperCaseInto);
}

void lower(benchmark::State &state)
{
    mapCase(state, lowerCaseInto);
}

// UTF-8 to text, 1 MiB at a time as the reader takes it.
void decodeUtf8Pieces(benchmark::State &state)
{
    const QByteArray &bytes = proseUtf8();
    constexpr qsizetype readSize = 1 << 20;
    QString text;
    for (auto _ : state) {
        for (qsizetype at = 0; at < bytes.size();) {
            text.resize(0);
            at += appendUtf8(bytes.constData() + at, std::min(readSize, bytes.size() - at), text);
            benchmark::DoNotOptimize(text.data());
        }
    }
    setBytes(state);
}

// Text to UTF-8, written to /dev/null.
void encodeUtf8(benchmark::State &state)
{
    const QString &text = proseOrFile();
    const int fd = ::open("/dev/null", O_WRONLY);
    for (auto _ : state)
        benchmark::DoNotOptimize(writeUtf8(fd, text));
    ::close(fd);
    setBytes(state);
}

} // namespace

BENCHMARK(base64Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(base64EncodeAscii)->Unit(benchmark::kMillisecond);
BENCHMARK(base64Bytes)->Unit(benchmark::kMillisecond);
BENCHMARK(base64EncodeReady)->Unit(benchmark::kMillisecond);
BENCHMARK(upper)->Unit(benchmark::kMillisecond);
BENCHMARK(lower)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeUtf8Pieces)->Unit(benchmark::kMillisecond);
BENCHMARK(encodeUtf8)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    b64Init(b64StandardAlphabet());
    return bench::runBenchmarks<QCoreApplication>(argc, argv);
}
