#include "core/pipeline.h"
#include "text/utf8stream.h"

#include "testutil.h"

#include <QStringDecoder>
#include <QTemporaryFile>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace vorlix;
using test::visible;

// vorlix-cli's reading and writing, held against Qt's own strict UTF-8
// decoder and encoder: every byte sequence of up to three bytes and the
// four-byte ones around each boundary of the well-formed ranges, at the start
// of a text and in the middle of ASCII runs; texts that the 256 KiB read pieces
// and the write pieces cut inside a sequence; pipes as well as files.
class StreamTest : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    void decodesAsQtDoes();
    void decodesRunsAsQtDoes_data();
    void decodesRunsAsQtDoes();
    void readsAcrossPieces_data();
    void readsAcrossPieces();
    void readFailures();
    void writesAsQtDoes_data();
    void writesAsQtDoes();
    void writeFailure();
    void readsUtf16_data();
    void readsUtf16();
    void readFailureOffsets_data();
    void readFailureOffsets();
    void writerJoinsAcrossCalls_data();
    void pipelineKeepsTheOrderOfManyPieces_data();
    void pipelineKeepsTheOrderOfManyPieces();
    void writerJoinsAcrossCalls();
    void writeBytesTakesPartialWrites();
    void pipelineWritesEachPieceAsItArrives();
    void pipelineFinishesTheValidText();
    void pipelineStopsWhenWritingFails();
};

namespace {

// Qt's strict decoding, the way vorlix-cli must read: a BOM is a character.
std::optional<QString> qtDecode(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom |
                                                     QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Bytes around the edges of every range a sequence's bytes can fall in.
const QByteArray edgeBytes = QByteArray::fromHex("00417f808f909fa0bfc0c1c2dfe0edeff0f4f5ff");

QString failureText(const QByteArray &bytes, const std::optional<QString> &got,
                    const std::optional<QString> &expected)
{
    return QStringLiteral("%1: got %2, expected %3")
        .arg(QString::fromLatin1(bytes.toHex(' ')),
             got ? QString::fromLatin1(visible(*got)) : QStringLiteral("ill-formed"),
             expected ? QString::fromLatin1(visible(*expected)) : QStringLiteral("ill-formed"));
}

// Reads `bytes` back through readUtf8 from a file or from a pipe fed by a
// second thread, in small writes so the reader sees the pieces arrive.
Utf8Read readBack(const QByteArray &bytes, bool pipe)
{
    if (!pipe) {
        QTemporaryFile file;
        if (!file.open() || file.write(bytes) != bytes.size() || !file.flush() || !file.seek(0))
            qFatal("temporary file");
        return readUtf8(file.handle());
    }
    int fds[2];
    if (::pipe(fds) != 0)
        qFatal("pipe");
    std::thread writer([&bytes, w = fds[1]] {
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n = ::write(w, bytes.constData() + at,
                                      size_t(qMin<qsizetype>(bytes.size() - at, 70001)));
            if (n <= 0)
                break;
            at += n;
        }
        ::close(w);
    });
    Utf8Read read = readUtf8(fds[0]);
    writer.join();
    ::close(fds[0]);
    return read;
}

QByteArray writtenBytes(const QString &text)
{
    QTemporaryFile file;
    if (!file.open())
        qFatal("temporary file");
    if (!writeUtf8(file.handle(), text))
        qFatal("write");
    file.seek(0);
    return file.readAll();
}

// What vorlix-cli must write: lone surrogates as U+FFFD, the rest as Qt
// encodes it.
QByteArray qtEncode(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text.toUtf8();
}

} // namespace

void StreamTest::decodesAsQtDoes()
{
    // 15 ASCII bytes before, so the sequence falls inside the sixteen-byte
    // steps of the ASCII scan, and 17 after, so a step starts in it.
    const QByteArray before(15, 'a');
    const QByteArray after(17, 'z');
    qsizetype checked = 0;
    QString firstMismatch;
    const auto check = [&](const QByteArray &seq) {
        for (const QByteArray &bytes : {seq, before + seq + after}) {
            const auto got = decodeUtf8(bytes.constData(), bytes.size());
            const auto expected = qtDecode(bytes);
            if (got != expected && firstMismatch.isEmpty())
                firstMismatch = failureText(bytes, got, expected);
            ++checked;
        }
    };
    for (int a = 0; a < 256; ++a) {
        check(QByteArray(1, char(a)));
        for (int b = 0; b < 256; ++b) {
            const QByteArray two = QByteArray(1, char(a)) + char(b);
            check(two);
            if (a < 0xC0)
                continue; // no lead byte: every longer sequence fails at once
            for (const char c : edgeBytes) {
                check(two + c);
                if (a >= 0xF0) {
                    for (const char d : edgeBytes)
                        check(two + c + d);
                }
            }
        }
    }
    QVERIFY2(firstMismatch.isEmpty(), qPrintable(firstMismatch));
    QVERIFY(checked > 1000000);
}

void StreamTest::decodesRunsAsQtDoes_data()
{
    QTest::addColumn<QByteArray>("sequence");
    QTest::newRow("two-byte") << QByteArray("\xc3\xa9");
    QTest::newRow("three-byte") << QByteArray("\xe2\x80\x9c");
    QTest::newRow("four-byte") << QByteArray("\xf0\x9f\x98\x80");
    QTest::newRow("ill-formed lead") << QByteArray("\xc0\x80");
}

void StreamTest::decodesRunsAsQtDoes()
{
    // Runs of other characters of every length, starting at every place of
    // a sixteen-byte step and followed by ASCII, so the ASCII scan is left
    // and taken up again at every offset.
    QFETCH(QByteArray, sequence);
    for (int lead = 0; lead <= 17; ++lead) {
        for (int run = 1; run <= 18; ++run) {
            const QByteArray bytes =
                QByteArray(lead, 'a') + sequence.repeated(run) + QByteArray(33, 'z');
            const auto got = decodeUtf8(bytes.constData(), bytes.size());
            const auto expected = qtDecode(bytes);
            QVERIFY2(got == expected, qPrintable(failureText(bytes, got, expected)));
        }
    }
}

void StreamTest::readsAcrossPieces_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("pipe");
    constexpr qsizetype piece = qsizetype(1) << 18; // what a read takes at most
    const QByteArray sequences[] = {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
    for (const bool pipe : {false, true}) {
        const char *how = pipe ? " (pipe)" : " (file)";
        for (const QByteArray &seq : sequences) {
            // The sequence ends 0 to 3 bytes past the first piece.
            for (qsizetype past = 0; past < seq.size(); ++past) {
                const QByteArray bytes =
                    QByteArray(piece - seq.size() + past, 'x') + seq + QByteArray(5, 'y');
                QTest::addRow("%d-byte sequence, %d bytes past a piece%s", int(seq.size()),
                              int(past), how)
                    << bytes << pipe;
            }
        }
        QTest::addRow("cut off at a piece's end%s", how)
            << QByteArray(piece - 1, 'x') + "\xe2\x82" << pipe;
        QTest::addRow("ill-formed right after a piece%s", how)
            << QByteArray(piece - 1, 'x') + "\xe2\x41\x41" << pipe;
        QTest::addRow("empty%s", how) << QByteArray() << pipe;
        QTest::addRow("several pieces of mixed text%s", how)
            << QByteArray("\xef\xbb\xbf") +
                   QByteArray("caf\xc3\xa9 \xe2\x80\x9cquoted\xe2\x80\x9d \xf0\x9f\x98\x80\r\n")
                       .repeated(120000)
            << pipe;
    }
}

void StreamTest::readsAcrossPieces()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, pipe);
    const Utf8Read read = readBack(bytes, pipe);
    const auto expected = qtDecode(bytes);
    QCOMPARE(read.failure.has_value(), !expected.has_value());
    if (expected) {
        QCOMPARE(read.text.size(), expected->size());
        QVERIFY(read.text == *expected);
    } else {
        QCOMPARE(*read.failure, ReadFailure::NotUtf8);
        QVERIFY(read.text.isEmpty());
    }
}

void StreamTest::readFailures()
{
    const int dir = ::open("/", O_RDONLY | O_DIRECTORY);
    QVERIFY(dir >= 0);
    const Utf8Read read = readUtf8(dir);
    ::close(dir);
    QCOMPARE(read.failure, std::optional(ReadFailure::Unreadable));
    QCOMPARE(read.error, EISDIR);
}

void StreamTest::writesAsQtDoes_data()
{
    QTest::addColumn<QString>("text");
    constexpr qsizetype piece = qsizetype(1) << 18; // units written at a time
    const QString pair = QStringLiteral("\U0001F600");
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    QTest::newRow("ASCII, Latin, BMP, astral")
        << QStringLiteral("abc \u00e9\u07ff\u0800\u20ac\uffff\U00010000\U0010FFFF");
    QTest::newRow("lone high at the end") << QStringLiteral("ab") + high;
    QTest::newRow("lone low at the start") << QString(low) + QStringLiteral("ab");
    QTest::newRow("high high low") << QString(high) + high + low;
    QTest::newRow("low high: two lone halves") << QString(low) + high;
    QTest::newRow("lone halves inside ASCII runs")
        << QString(20, u'a') + high + QString(20, u'b') + low + QString(20, u'c');
    QTest::newRow("pair across a piece")
        << QString(piece - 1, u'a') + pair + QStringLiteral("tail");
    QTest::newRow("lone high at a piece's end")
        << QString(piece - 1, u'a') + high + QStringLiteral("tail");
    QTest::newRow("many pieces") << QStringLiteral("caf\u00e9 \u201cx\u201d ").repeated(200000) +
                                        pair;
}

void StreamTest::writesAsQtDoes()
{
    QFETCH(QString, text);
    const QByteArray got = writtenBytes(text);
    const QByteArray expected = qtEncode(text);
    QCOMPARE(got.size(), expected.size());
    QVERIFY(got == expected);
}

void StreamTest::writeFailure()
{
    int fds[2];
    QVERIFY(::pipe(fds) == 0);
    ::close(fds[0]); // nobody reads: the write fails with EPIPE
    const auto previous = signal(SIGPIPE, SIG_IGN);
    errno = 0;
    QVERIFY(!writeUtf8(fds[1], QStringLiteral("lost")));
    QCOMPARE(errno, EPIPE);
    signal(SIGPIPE, previous);
    ::close(fds[1]);
}

namespace {

// A pipe whose write end a second thread feeds `parts`, one write each; the
// read end is returned, the thread joined by the caller.
struct FedPipe
{
    int readEnd = -1;
    std::thread writer;
};

FedPipe feedPipe(QList<QByteArray> parts)
{
    int fds[2];
    if (::pipe(fds) != 0)
        qFatal("pipe");
    FedPipe p;
    p.readEnd = fds[0];
    p.writer = std::thread([parts = std::move(parts), w = fds[1]] {
        for (const QByteArray &part : parts) {
            if (!writeBytes(w, part.constData(), part.size()))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::close(w);
    });
    return p;
}

// Everything a reader gives, with where it failed.
struct ReadAll
{
    QString text;
    std::optional<ReadFailure> failure;
    qint64 offset = 0;
    QList<qint64> pieceOffsets;
};

ReadAll readAll(int fd)
{
    ReadAll all;
    TextReader reader(fd);
    TextPiece piece;
    while (reader.next(piece)) {
        all.text += piece.text;
        all.pieceOffsets << piece.offset;
    }
    all.failure = reader.failure();
    all.offset = reader.failureOffset();
    return all;
}

QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray bytes = littleEndian ? QByteArray("\xff\xfe") : QByteArray("\xfe\xff");
    for (const QChar c : text) {
        const char low = char(c.unicode() & 0xFF);
        const char high = char(c.unicode() >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

} // namespace

void StreamTest::readsUtf16_data()
{
    QTest::addColumn<QList<QByteArray>>("parts"); // as the pipe delivers them
    QTest::addColumn<QString>("text");
    const QString mixed = QStringLiteral("a\u00e9\u20ac\U0001F600\r\n") + QChar(0xDC00) + u'z';
    for (const bool le : {true, false}) {
        const char *order = le ? "LE" : "BE";
        const QByteArray bytes = utf16(mixed, le);
        QTest::addRow("%s whole", order) << QList<QByteArray>{bytes} << mixed;
        QList<QByteArray> singles;
        for (const char b : bytes)
            singles << QByteArray(1, b);
        QTest::addRow("%s a byte at a time: the mark, units and pairs cut", order)
            << singles << mixed;
        QTest::addRow("%s the mark alone", order) << QList<QByteArray>{bytes.left(2)} << QString();
    }
    QTest::newRow("a UTF-8 mark is a character") << QList<QByteArray>{"\xef\xbb\xbf"
                                                                      "A"}
                                                 << QStringLiteral("\ufeffA");
}

// A UTF-16 mark makes the rest UTF-16, however the bytes arrive; the mark is
// no part of the text and lone surrogates are kept.
void StreamTest::readsUtf16()
{
    QFETCH(QList<QByteArray>, parts);
    QFETCH(QString, text);
    FedPipe pipe = feedPipe(parts);
    const ReadAll all = readAll(pipe.readEnd);
    pipe.writer.join();
    ::close(pipe.readEnd);
    QCOMPARE(all.failure, std::nullopt);
    QCOMPARE(visible(all.text), visible(text));
}

void StreamTest::readFailureOffsets_data()
{
    QTest::addColumn<QList<QByteArray>>("parts");
    QTest::addColumn<QString>("validText");
    QTest::addColumn<int>("failure");
    QTest::addColumn<qint64>("offset");
    const int notUtf8 = int(ReadFailure::NotUtf8);
    QTest::newRow("bad lead after a two-byte character")
        << QList<QByteArray>{"a\xc3\xa9\x80z"} << QStringLiteral("a\u00e9") << notUtf8 << 3LL;
    QTest::newRow("a sequence broken across reads")
        << QList<QByteArray>{"ab\xe2", "\x82", "A"} << QStringLiteral("ab") << notUtf8 << 2LL;
    QTest::newRow("cut off at the end")
        << QList<QByteArray>{"xyz\xf0\x9f\x98"} << QStringLiteral("xyz") << notUtf8 << 3LL;
    QTest::newRow("bad after a megabyte") << QList<QByteArray>{QByteArray(1 << 20, 'q') + "\xc0"}
                                          << QString(1 << 20, u'q') << notUtf8 << qint64(1 << 20);
    QTest::newRow("FF, then no FE: UTF-8, ill-formed")
        << QList<QByteArray>{"\xff", "A"} << QString() << notUtf8 << 0LL;
    QTest::newRow("UTF-16 with half a unit")
        << QList<QByteArray>{"\xff\xfe"
                             "a",
                             QByteArray(1, '\0') + "b"}
        << QStringLiteral("a") << int(ReadFailure::CutUtf16) << 4LL;
}

// The valid text before a bad byte is handed on, and the byte's offset kept.
void StreamTest::readFailureOffsets()
{
    QFETCH(QList<QByteArray>, parts);
    QFETCH(QString, validText);
    QFETCH(int, failure);
    QFETCH(qint64, offset);
    FedPipe pipe = feedPipe(parts);
    const ReadAll all = readAll(pipe.readEnd);
    pipe.writer.join();
    ::close(pipe.readEnd);
    QCOMPARE(all.text.size(), validText.size());
    QVERIFY(all.text == validText);
    QCOMPARE(all.failure, std::optional(ReadFailure(failure)));
    QCOMPARE(all.offset, offset);
}

void StreamTest::writerJoinsAcrossCalls_data()
{
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("lfOnly");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("lone");
    QTest::addColumn<qint64>("firstLoneAt");
    const QString high(QChar(0xD83D));
    const QString low(QChar(0xDE00));
    QTest::newRow("a pair in two calls") << QStringList{"a" + high, low + "b"} << false
                                         << QByteArray("a\xf0\x9f\x98\x80"
                                                       "b")
                                         << 0LL << -1LL;
    QTest::newRow("a high surrogate at the very end")
        << QStringList{"ab" + high} << false << QByteArray("ab\xef\xbf\xbd") << 1LL << 2LL;
    QTest::newRow("two lone halves, counted once each")
        << QStringList{low, "x", high, "y"} << false << QByteArray("\xef\xbf\xbdx\xef\xbf\xbdy")
        << 2LL << 0LL;
    QTest::newRow("--lf: CR LF in two calls") << QStringList{"a\r", "\nb\r\n\r", "x\r"} << true
                                              << QByteArray("a\nb\n\rx\r") << 0LL << -1LL;
    QTest::newRow("without --lf every CR stays")
        << QStringList{"a\r", "\nb"} << false << QByteArray("a\r\nb") << 0LL << -1LL;
    QTest::newRow("--lf: a CR before a pair") << QStringList{"\r", high, low + "\r\n"} << true
                                              << QByteArray("\r\xf0\x9f\x98\x80\n") << 0LL << -1LL;
}

// What one call leaves open (a high surrogate, with --lf a CR) joins the
// next; lone surrogates are counted with the offset of the first.
void StreamTest::writerJoinsAcrossCalls()
{
    QFETCH(QStringList, calls);
    QFETCH(bool, lfOnly);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, lone);
    QFETCH(qint64, firstLoneAt);
    QTemporaryFile file;
    QVERIFY(file.open());
    TextWriter writer(file.handle(), lfOnly);
    for (const QString &call : calls)
        QVERIFY(writer.write(call));
    QVERIFY(writer.finish());
    QVERIFY(file.seek(0));
    QCOMPARE(file.readAll().toHex(' '), bytes.toHex(' '));
    QCOMPARE(writer.written(), qint64(bytes.size()));
    QCOMPARE(writer.loneSurrogates(), lone);
    if (lone > 0)
        QCOMPARE(writer.firstLoneSurrogateAt(), firstLoneAt);
}

namespace {
void noteSignal(int) {}
} // namespace

// A reader on a FIFO that is stopped and continued while a signal keeps
// interrupting the writer: write() returns short counts and EINTR, and
// writeBytes still delivers every byte once, in order.
void StreamTest::writeBytesTakesPartialWrites()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
    const QByteArray copy = QFile::encodeName(dir.filePath(QStringLiteral("copy")));
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
    const pid_t reader = ::fork();
    if (reader == 0) {
        ::execlp("sh", "sh", "-c", "exec cat \"$0\" > \"$1\"", fifo.constData(), copy.constData(),
                 static_cast<char *>(nullptr));
        ::_exit(127);
    }
    QVERIFY(reader > 0);
    QByteArray data(24 << 20, Qt::Uninitialized);
    QRandomGenerator rng(20);
    rng.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);

    struct sigaction action = {};
    action.sa_handler = noteSignal; // no SA_RESTART: a write is cut short
    struct sigaction previous = {};
    QVERIFY(::sigaction(SIGUSR1, &action, &previous) == 0);
    const int fd = ::open(fifo.constData(), O_WRONLY);
    QVERIFY(fd >= 0);
    std::atomic<bool> done = false;
    bool ok = false;
    std::thread writer([&] {
        ok = writeBytes(fd, data.constData(), data.size());
        done = true;
    });
    const pthread_t writerThread = writer.native_handle();
    for (int round = 0; !done && round < 4000; ++round) {
        if (round % 8 == 0)
            ::kill(reader, SIGSTOP);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        ::pthread_kill(writerThread, SIGUSR1);
        if (round % 8 == 4)
            ::kill(reader, SIGCONT);
    }
    ::kill(reader, SIGCONT);
    writer.join();
    ::close(fd);
    ::sigaction(SIGUSR1, &previous, nullptr);
    int status = 0;
    QCOMPARE(::waitpid(reader, &status, 0), reader);
    QVERIFY(ok);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QFile result(QFile::decodeName(copy));
    QVERIFY(result.open(QIODevice::ReadOnly));
    const QByteArray got = result.readAll();
    QCOMPARE(got.size(), data.size());
    QVERIFY(got == data);
}

namespace {

// What a pipeline wrote, and when: a test waits for a piece instead of
// timing it.
struct Collected
{
    std::mutex lock;
    std::condition_variable changed;
    QString text;

    bool write(QStringView piece)
    {
        const std::lock_guard guard(lock);
        text += piece;
        changed.notify_all();
        return true;
    }

    bool waitFor(const QString &expected)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(20), [&] { return text == expected; });
    }
};

PipelineSteps upperSteps(Collected &collected)
{
    PipelineSteps steps;
    steps.feed = [](QStringView text, QString &out) { out += text.toString().toUpper(); };
    steps.finish = [](QString &out) {
        out += QStringLiteral("|end");
        return true;
    };
    steps.encode = [&collected](QStringView text) {
        return [&collected, text = text.toString()] { return collected.write(text); };
    };
    return steps;
}

} // namespace

// The result of what a slow pipe has brought is written before the rest
// arrives: the feeding side sends its second part only once the first one's
// result is out, so a pipeline that waited for the end would never finish.
void StreamTest::pipelineWritesEachPieceAsItArrives()
{
    int fds[2];
    QVERIFY(::pipe(fds) == 0);
    Collected collected;
    bool sawFirst = false;
    std::thread feeder([&] {
        writeBytes(fds[1], "abc\r\n", 5);
        sawFirst = collected.waitFor(QStringLiteral("ABC\r\n"));
        writeBytes(fds[1], "def", 3);
        ::close(fds[1]);
    });
    const PipelineEnd end =
        runPipeline(std::make_shared<TextReader>(fds[0]), upperSteps(collected));
    feeder.join();
    ::close(fds[0]);
    QVERIFY(sawFirst);
    QCOMPARE(end, PipelineEnd::Done);
    QCOMPARE(collected.text, QStringLiteral("ABC\r\nDEF|end"));
}

// Invalid UTF-8: the conversion of the valid text before it, finished.
void StreamTest::pipelineFinishesTheValidText()
{
    FedPipe pipe = feedPipe({"ab", "c\xff"
                                   "def"});
    Collected collected;
    auto reader = std::make_shared<TextReader>(pipe.readEnd);
    const PipelineEnd end = runPipeline(reader, upperSteps(collected));
    pipe.writer.join();
    ::close(pipe.readEnd);
    QCOMPARE(end, PipelineEnd::Done);
    QCOMPARE(collected.text, QStringLiteral("ABC|end"));
    QCOMPARE(reader->failure(), std::optional(ReadFailure::NotUtf8));
    QCOMPARE(reader->failureOffset(), 3);
}

// A file of many reads, decoded on several threads: the result comes in the
// input's order, a sequence that a read cut is whole, and ill-formed UTF-8
// far into the file ends the text exactly where it starts.
void StreamTest::pipelineKeepsTheOrderOfManyPieces_data()
{
    QTest::addColumn<QByteArray>("tail");  // what follows the valid text
    QTest::addColumn<qint64>("failureAt"); // -1: none
    // Lines of two-, three- and four-byte characters, numbered, so a piece
    // out of order or lost shows; a read of 256 KiB cuts some sequence.
    QByteArray text;
    for (int line = 0; text.size() < (7 << 20) + 5; ++line)
        text += QByteArray::number(line) + " \xc3\xa9\xe2\x80\x9c\xf0\x9f\x98\x80x\n";
    QTest::newRow("valid") << text << qint64(-1);
    QTest::newRow("ill-formed far in") << text + "ab\xff" + text << qint64(text.size() + 2);
    QTest::newRow("cut off at the end") << text + "\xe2\x80" << qint64(text.size());
}

void StreamTest::pipelineKeepsTheOrderOfManyPieces()
{
    QFETCH(QByteArray, tail);
    QFETCH(qint64, failureAt);
    QTemporaryFile file;
    QVERIFY(file.open());
    QCOMPARE(file.write(tail), tail.size());
    QVERIFY(file.flush() && file.seek(0));
    Collected collected;
    PipelineSteps steps = upperSteps(collected);
    steps.feed = [](QStringView text, QString &out) { out += text; };
    auto reader = std::make_shared<TextReader>(file.handle());
    QCOMPARE(runPipeline(reader, steps), PipelineEnd::Done);
    const QByteArray valid = failureAt < 0 ? tail : tail.left(failureAt);
    QVERIFY(collected.text == QString::fromUtf8(valid) + QStringLiteral("|end"));
    QCOMPARE(reader->failure().has_value(), failureAt >= 0);
    if (failureAt >= 0)
        QCOMPARE(reader->failureOffset(), failureAt);
}

// A failed write stops the pipeline at once, though its input never ends.
void StreamTest::pipelineStopsWhenWritingFails()
{
    int fds[2];
    QVERIFY(::pipe(fds) == 0);
    QVERIFY(writeBytes(fds[1], "abc", 3));
    int writes = 0;
    bool finished = false;
    PipelineSteps steps;
    steps.feed = [](QStringView text, QString &out) { out += text; };
    steps.finish = [&](QString &) { return finished = true; };
    steps.encode = [&](QStringView) { return [&] { return ++writes > 1; }; };
    QCOMPARE(runPipeline(std::make_shared<TextReader>(fds[0]), steps), PipelineEnd::WriteFailed);
    QCOMPARE(writes, 1);
    QVERIFY(!finished);
    ::close(fds[1]); // lets the reading thread, still waiting, end
    ::close(fds[0]);
}

QTEST_GUILESS_MAIN(StreamTest)
#include "tst_stream.moc"
