#include "codecs/base64.h"
#include "core/routes.h"

#include "testutil.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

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
    void listedNamesWork();
    void versionAndHelp();
    void helpTellsEachFormatsDirections();
    void usageErrors_data();
    void usageErrors();
    void emptyInputWritesNothing();
    void bytesPassThroughExactly_data();
    void bytesPassThroughExactly();
    void inputFromFile_data();
    void inputFromFile();
    void streamFailures_data();
    void streamFailures();
    void compareFiles();
    void compareExitCodes_data();
    void compareExitCodes();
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
    for (const Route &r : routes()) {
        expected += QByteArray(r.slug) + '\t' + r.listText;
        if (r.format == Format::Compare)
            expected += "\tcommand: vorlix-cli compare UPPER_FILE LOWER_FILE";
        expected += '\n';
    }
    QCOMPARE(run.out, expected);
    QVERIFY(run.out.startsWith("hex\tHex (ClamAV)\n"));
    QVERIFY(run.out.endsWith("lines2tab\tLines to Tab\n"));
}

// Every name --list prints either works as FORMAT, or is marked as a command
// whose error names its own form.
void CliTest::listedNamesWork()
{
    const QList<QByteArray> lines = runCli({QStringLiteral("--list")}).out.split('\n');
    int commands = 0;
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split('\t');
        const QString name = QString::fromUtf8(fields[0]);
        const auto run = runCli({name}, "ab 12\r\nab 34");
        if (fields.size() == 3) {
            ++commands;
            QCOMPARE(run.exitCode, 2);
            QVERIFY2(run.err.contains(fields[2].mid(fields[2].indexOf("vorlix-cli"))),
                     run.err.constData());
        } else {
            QCOMPARE(fields.size(), 2);
            QVERIFY2(run.exitCode == 0, qPrintable(name + u' ' + QString::fromUtf8(run.err)));
            QVERIFY2(!run.out.isEmpty(), qPrintable(name));
        }
    }
    QCOMPARE(commands, 1); // compare
}

void CliTest::versionAndHelp()
{
    const auto version = runCli({QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out, QByteArray("vorlix-cli 0.0.11\n"));
    const auto help = runCli({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.err.isEmpty());
    for (const char *part : {"vorlix-cli FORMAT [--encode] [--no-escape] [FILE]", "--no-escape",
                             "vorlix-cli compare UPPER_FILE LOWER_FILE",
                             "vorlix-cli sumfiles FILE...", "Exit status:", "Examples:"}) {
        QVERIFY2(help.out.contains(part), part);
    }
    for (const char *code : {"\n  0  ", "\n  1  ", "\n  2  "})
        QVERIFY2(help.out.contains(code), code);
    const QByteArray examples = help.out.mid(help.out.indexOf("Examples:\n"));
    QCOMPARE(examples.count("\n  printf ") + examples.count("\n  vorlix-cli "), 3);
    for (const char *same : {"-h", "--help-all"}) {
        const auto other = runCli({QString::fromLatin1(same)});
        QCOMPARE(other.exitCode, 0);
        QCOMPARE(other.out, help.out);
    }
    // Wherever it stands before the file names.
    QCOMPARE(runCli({QStringLiteral("hex"), QStringLiteral("--help")}).out, help.out);
}

// The help's line of each format gives its list text and whether --encode
// applies, and the CLI behaves as the line says.
void CliTest::helpTellsEachFormatsDirections()
{
    const QList<QByteArray> lines = runCli({QStringLiteral("--help")}).out.split('\n');
    for (const Route &r : routes()) {
        const QByteArray slug(r.slug);
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QByteArray &l) {
            return l.startsWith("  " + slug + ' ');
        });
        QVERIFY2(line != lines.end(), r.slug);
        QVERIFY2(line->contains(r.listText), line->constData());
        if (r.format == Format::Compare) {
            QVERIFY2(line->contains("command: vorlix-cli compare UPPER_FILE LOWER_FILE"),
                     line->constData());
            continue;
        }
        const bool saysEncode = line->endsWith("encode: yes");
        QVERIFY2(saysEncode || line->endsWith("encode: no"), line->constData());
        const auto encode = runCli({QString::fromLatin1(r.slug), QStringLiteral("--encode")}, "ab");
        QVERIFY2((encode.exitCode == 0) == saysEncode, line->constData());
    }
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
    QTest::newRow("a second file") << QStringList{"hex", "-", "file.txt"} << QByteArray("x")
                                   << QByteArray("unexpected argument: file.txt");
    QTest::newRow("missing file") << QStringList{"hex", "no-such-file.txt"} << QByteArray("x")
                                  << QByteArray("no-such-file.txt: No such file or directory");
    QTest::newRow("a folder as the file")
        << QStringList{"hex", "/"} << QByteArray("x") << QByteArray("/: Is a directory");
    QTest::newRow("compare with one file")
        << QStringList{"compare", "a"} << QByteArray()
        << QByteArray("compare takes two files: vorlix-cli compare UPPER_FILE LOWER_FILE");
    QTest::newRow("compare on standard input alone")
        << QStringList{"compare"} << QByteArray("abc")
        << QByteArray("compare takes two files: vorlix-cli compare UPPER_FILE LOWER_FILE");
    QTest::newRow("compare with standard input twice")
        << QStringList{"compare", "-", "-"} << QByteArray("abc")
        << QByteArray("standard input can be one file only");
    QTest::newRow("compare with --encode") << QStringList{"compare", "--encode", "a", "b"}
                                           << QByteArray() << QByteArray("go with a FORMAT");
    QTest::newRow("sumfiles without files")
        << QStringList{"sumfiles"} << QByteArray()
        << QByteArray("sumfiles takes one or more files: vorlix-cli sumfiles FILE...");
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

void CliTest::inputFromFile_data()
{
    QTest::addColumn<QStringList>("args"); // "FILE" stands for the file's path
    QTest::addColumn<QByteArray>("stdinBytes");
    QTest::newRow("FILE") << QStringList{"hex", "FILE"} << QByteArray("ignored");
    QTest::newRow("FILE before the option")
        << QStringList{"hex", "FILE", "--no-escape"} << QByteArray("ignored");
    QTest::newRow("- is standard input") << QStringList{"hex", "-"} << QByteArray("4142");
    QTest::newRow("no FILE is standard input") << QStringList{"hex"} << QByteArray("4142");
    QTest::newRow("-- then a name that looks like an option")
        << QStringList{"hex", "--", "-FILE"} << QByteArray("ignored");
}

// The input from FILE or stdin gives the same exact result (no line break added).
void CliTest::inputFromFile()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, stdinBytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &name : {QStringLiteral("input.txt"), QStringLiteral("-input.txt")}) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("4142");
    }
    QStringList withPaths;
    for (const QString &a : args) {
        withPaths << (a == u"FILE"    ? dir.filePath(QStringLiteral("input.txt"))
                      : a == u"-FILE" ? QStringLiteral("-input.txt")
                                      : a);
    }
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(qEnvironmentVariable("VORLIX_CLI"), withPaths);
    p.write(stdinBytes);
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.readAllStandardError(), QByteArray());
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(p.readAllStandardOutput(), QByteArray("AB"));
}

void CliTest::streamFailures_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("standard input a folder")
        << R"("$VORLIX_CLI" hex < /)" << 2
        << QByteArray("vorlix-cli: cannot read standard input: Is a directory\n");
    QTest::newRow("standard input closed")
        << R"("$VORLIX_CLI" hex <&-)" << 2
        << QByteArray("vorlix-cli: cannot read the input: standard input is closed\n");
    QTest::newRow("compare: standard input closed")
        << R"("$VORLIX_CLI" compare - "$VORLIX_CLI" <&-)" << 2
        << QByteArray("vorlix-cli: cannot read the input: standard input is closed\n");
    QTest::newRow("standard output closed")
        << R"(printf 41 | "$VORLIX_CLI" hex >&-)" << 1
        << QByteArray("vorlix-cli: cannot write the output: standard output is closed\n");
    QTest::newRow("standard output full")
        << R"(printf 41 | "$VORLIX_CLI" hex > /dev/full)" << 1
        << QByteArray("vorlix-cli: cannot write the output: No space left on device\n");
    QTest::newRow("list to a full output")
        << R"("$VORLIX_CLI" --list > /dev/full)" << 1
        << QByteArray("vorlix-cli: cannot write the output: No space left on device\n");
    QTest::newRow("sumfiles to a full output")
        << R"("$VORLIX_CLI" sumfiles /etc/hostname > /dev/full)" << 1
        << QByteArray("vorlix-cli: cannot write the output: No space left on device\n");
    QTest::newRow("compare to a full output: trouble, not a verdict")
        << R"("$VORLIX_CLI" compare /etc/hostname /etc/hostname > /dev/full)" << 2
        << QByteArray("vorlix-cli: cannot write the output: No space left on device\n");
#if !defined(__SANITIZE_ADDRESS__) // its shadow memory does not fit under a small limit
    QTest::newRow("out of memory reading the input")
        << R"(ulimit -v 400000; "$VORLIX_CLI" hex < /dev/zero)" << 1
        << QByteArray("vorlix-cli: out of memory\n");
    QTest::newRow("out of memory converting")
        << R"(ulimit -v 400000; head -c 100000000 /dev/zero | tr '\0' a | "$VORLIX_CLI" hex --encode)"
        << 1 << QByteArray("vorlix-cli: out of memory\n");
#endif
}

// Input that cannot be read and output that cannot be written are failures
// with a message, never a silent success.
void CliTest::streamFailures()
{
    QFETCH(QString, script);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);
    const auto run = test::runShell(script);
    QCOMPARE(run.err, message);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, QByteArray());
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
    write(QStringLiteral("bad"), "caf\xe9");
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
    QVERIFY2(missing.err.contains("nope: No such file or directory"), missing.err.constData());
    QVERIFY(missing.out.isEmpty());
    const auto notUtf8 = compare("bad", "a");
    QCOMPARE(notUtf8.exitCode, 2);
    QVERIFY2(notUtf8.err.contains("bad: input is not valid UTF-8"), notUtf8.err.constData());
}

void CliTest::compareExitCodes_data()
{
    QTest::addColumn<QByteArray>("upper");
    QTest::addColumn<QByteArray>("lower");
    QTest::addColumn<QByteArray>("verdict");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("IDENT") << QByteArray("Hello World") << QByteArray("Hello World")
                           << QByteArray("IDENT") << 0;
    QTest::newRow("both empty") << QByteArray() << QByteArray() << QByteArray("IDENT") << 0;
    QTest::newRow("case") << QByteArray("Hello World") << QByteArray("hello world")
                          << QByteArray("case") << 1;
    QTest::newRow("ws") << QByteArray("x\r\ny") << QByteArray("x y") << QByteArray("ws") << 1;
    QTest::newRow("ws-case") << QByteArray("a\tb") << QByteArray("A  B") << QByteArray("ws-case")
                             << 1;
    QTest::newRow("diff") << QByteArray("abc") << QByteArray("abd") << QByteArray("diff") << 1;
}

// As cmp: 0 when the same, 1 when not; the verdict is printed either way. The
// upper text may come from stdin ("-").
void CliTest::compareExitCodes()
{
    QFETCH(QByteArray, upper);
    QFETCH(QByteArray, lower);
    QFETCH(QByteArray, verdict);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile f(dir.filePath(QStringLiteral("lower")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(lower);
    f.close();
    const auto run = runCli({QStringLiteral("compare"), QStringLiteral("-"), f.fileName()}, upper);
    QCOMPARE(run.out, verdict + '\n');
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.err, QByteArray());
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
