#include "app/routes.h"
#include "codecs/base64.h"

#include "testutil.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace vorlix;
using test::runCli;
using test::visible;

// vorlix-cli's contract: arguments, exit codes, exact bytes through stdin and
// stdout, and the same results as the window's route table.
class CliTest : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void listsEveryFormat();
    void versionAndHelp();
    void usageErrors_data();
    void usageErrors();
    void emptyInputWritesNothing();
    void bytesPassThroughExactly_data();
    void bytesPassThroughExactly();
    void compareFiles();
    void agreesWithRoutes_data();
    void agreesWithRoutes();
};

void CliTest::initTestCase()
{
    QVERIFY2(!qEnvironmentVariable("VORLIX_CLI").isEmpty(), "VORLIX_CLI is not set");
    b64Init(b64StandardAlphabet());
}

void CliTest::listsEveryFormat()
{
    const auto run = runCli({QStringLiteral("--list")});
    QCOMPARE(run.exitCode, 0);
    QByteArray expected;
    for (const Route &r : routes())
        expected += QByteArray(r.slug) + '\t' + r.listText + '\n';
    QCOMPARE(run.out, expected);
    QVERIFY(run.out.startsWith("hex\tHex (ClamAV)\n"));
    QVERIFY(run.out.endsWith("lines2tab\tLines to Tab\n"));
}

void CliTest::versionAndHelp()
{
    const auto version = runCli({QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    QVERIFY2(version.out.contains("0.0.11"), version.out.constData());
    const auto help = runCli({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.contains("--encode"));
    QVERIFY(help.out.contains("sumfiles"));
}

void CliTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("no format") << QStringList{} << QByteArray("x") << QByteArray("no format");
    QTest::newRow("unknown format")
        << QStringList{"rot13"} << QByteArray("x") << QByteArray("unknown format: rot13");
    QTest::newRow("unknown option")
        << QStringList{"hex", "--fast"} << QByteArray("x") << QByteArray("fast");
    QTest::newRow("encode on a forced format")
        << QStringList{"count", "--encode"} << QByteArray("x") << QByteArray("no encode direction");
    QTest::newRow("invalid UTF-8") << QStringList{"hex"}
                                   << QByteArray("a\xff"
                                                 "b")
                                   << QByteArray("not valid UTF-8");
    QTest::newRow("truncated UTF-8")
        << QStringList{"reverse"} << QByteArray("ab\xe2\x82") << QByteArray("not valid UTF-8");
    QTest::newRow("UTF-8 of a surrogate")
        << QStringList{"lower"} << QByteArray("\xed\xa0\x80") << QByteArray("not valid UTF-8");
    QTest::newRow("stray argument")
        << QStringList{"hex", "file.txt"} << QByteArray("x") << QByteArray("unexpected argument");
    QTest::newRow("compare with one file")
        << QStringList{"compare", "a"} << QByteArray() << QByteArray("two files");
    QTest::newRow("sumfiles without files")
        << QStringList{"sumfiles"} << QByteArray() << QByteArray("one or more files");
}

void CliTest::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, message);
    const auto run = runCli(args, input);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(message), run.err.constData());
}

// As in the window: an empty input (or spaces only, where the route trims)
// leaves the output as it was, which on stdout is nothing at all.
void CliTest::emptyInputWritesNothing()
{
    for (const Route &r : routes()) {
        const auto run = runCli({QString::fromLatin1(r.slug)}, {});
        if (r.format == Format::Compare)
            continue; // the command of that name compares two files
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.isEmpty(), r.slug);
    }
    const auto spaces = runCli({QStringLiteral("hex")}, "   ");
    QCOMPARE(spaces.exitCode, 0);
    QVERIFY(spaces.out.isEmpty());
    const auto encodeSpaces = runCli({QStringLiteral("hex"), QStringLiteral("--encode")}, "  ");
    QCOMPARE(encodeSpaces.out, QByteArray("2020"));
}

void CliTest::bytesPassThroughExactly_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("byte order mark kept") << QByteArray("\xef\xbb\xbfZ");
    QTest::newRow("lone CR, lone LF, CR LF") << QByteArray("a\rb\nc\r\n");
    QTest::newRow("NUL and controls") << QByteArray("x\0\x01\x1f\x7f", 5);
    QTest::newRow("no-break space, line separator") << QByteArray("\xc2\xa0\xe2\x80\xa8");
    QTest::newRow("astral") << QByteArray("\xf0\x9f\x98\x80\xf0\x90\x90\x80");
    QTest::newRow("no final line break") << QByteArray("end");
}

// "Text Reverse" twice (with the escape option, a plain reversal) gives back
// every byte.
void CliTest::bytesPassThroughExactly()
{
    QFETCH(QByteArray, input);
    const QStringList reverse = {QStringLiteral("reverse")};
    const auto once = runCli(reverse, input);
    QCOMPARE(once.exitCode, 0);
    const auto twice = runCli(reverse, once.out);
    QCOMPARE(twice.exitCode, 0);
    QCOMPARE(twice.out.toHex(' '), input.toHex(' '));
}

void CliTest::compareFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(QStringLiteral("a"), "Hello World");
    write(QStringLiteral("b"), "Hello World");
    write(QStringLiteral("c"), "hello world");
    write(QStringLiteral("d"), "something else");
    const auto compare = [&](const char *x, const char *y) {
        return runCli({QStringLiteral("compare"), dir.filePath(QString::fromLatin1(x)),
                       dir.filePath(QString::fromLatin1(y))});
    };
    QCOMPARE(compare("a", "b").out, QByteArray("IDENT\n"));
    QCOMPARE(compare("a", "c").out,
             verdictCaption(compText(QStringLiteral("Hello World"), QStringLiteral("hello world")))
                     .toUtf8() +
                 '\n');
    QVERIFY(compare("a", "c").out != "IDENT\n");
    QVERIFY(compare("a", "d").out != "IDENT\n");
    const auto missing = compare("a", "nope");
    QCOMPARE(missing.exitCode, 2);
    QVERIFY2(missing.err.contains("nope"), missing.err.constData());
}

void CliTest::agreesWithRoutes_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("encode");
    QTest::addColumn<bool>("escape");
    for (const Route &r : routes()) {
        if (r.format == Format::Compare)
            continue; // needs both panes; the compare command covers it
        for (bool escape : {true, false}) {
            const QByteArray tag = QByteArray(r.slug) + (escape ? "" : " --no-escape");
            QTest::newRow(tag.constData()) << int(r.format) << false << escape;
            if (r.encode)
                QTest::newRow((tag + " --encode").constData()) << int(r.format) << true << escape;
        }
    }
}

// The CLI is the window's route table on stdin/stdout: for seeded random
// texts it writes exactly what the route gives (as UTF-8).
void CliTest::agreesWithRoutes()
{
    QFETCH(int, format);
    QFETCH(bool, encode);
    QFETCH(bool, escape);
    const Route &route = routes()[size_t(format)];
    const QString alphabet = QStringLiteral("0123456789abcdefABCDEF =%&#;{}()*?\\/:,\"-+\t\r\n"
                                            "xyzQUJD\u00e9\u20ac\u0142\u00a0");
    QRandomGenerator rng(0x5eed0000u + quint32(format) * 4 + encode * 2 + escape);
    QStringList args = {QString::fromLatin1(route.slug)};
    if (encode)
        args << QStringLiteral("--encode");
    if (!escape)
        args << QStringLiteral("--no-escape");
    for (int i = 0; i < 12; ++i) {
        QString text = test::randomText(rng, alphabet, 60);
        if (i % 4 == 0)
            text += QStringLiteral("\U0001F600");
        const auto run = runCli(args, text.toUtf8());
        QCOMPARE(run.exitCode, 0);
        const auto expected =
            runRoute(route, encode ? Direction::Encode : Direction::Decode,
                     encode ? QString() : text, encode ? text : QString(), escape, {});
        const QByteArray want = test::asCliWrites(expected ? expected->text : QString());
        QCOMPARE(visible(QString::fromUtf8(run.out)), visible(QString::fromUtf8(want)));
    }
}

QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
