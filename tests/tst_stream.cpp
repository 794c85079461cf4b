#include "text/utf8stream.h"

#include "testutil.h"

#include <QStringDecoder>
#include <QTemporaryFile>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace vorlix;
using test::visible;

// vorlix-cli's reading and writing, held against Qt's own strict UTF-8
// decoder and encoder: every byte sequence of up to three bytes and the
// four-byte ones around each boundary of the well-formed ranges, at the start
// of a text and in the middle of ASCII runs; texts that the 1 MiB read pieces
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
    constexpr qsizetype piece = qsizetype(1) << 20;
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

QTEST_GUILESS_MAIN(StreamTest)
#include "tst_stream.moc"
