/*
 * Runs the command-line program named by VORLIX_CLI as a child process and judges it by its exit
 * code, standard output and standard error. Qt Test calls a slot ending in _data first, and then
 * runs the slot of the same name once for each row it added, handing over the columns through
 * QFETCH. Expected results are mostly literal bytes; the last test instead calls the route table
 * inside this process and compares its answer with the child's. Most runs go through runCli, while
 * tests that need an open pipe, a working directory or shell redirection start the process in
 * their own way. The tests pass nothing to each other, so they can run singly, but initTestCase
 * has to come first.
 */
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

namespace {

// A text as UTF-16LE behind its byte order mark, as Windows' tools write it.
QByteArray utf16le(const QString &text)
{
    // The constructor from a C string stops at the first NUL; the mark holds none, so no length is
    // needed here.
    QByteArray bytes("\xff\xfe");
    // Low byte first: U+00E9 becomes e9 00. The loop goes over UTF-16 code units, so a character
    // beyond U+FFFF adds its two surrogates, four bytes. The comma joins both appends into the one
    // statement of the loop body.
    for (const QChar c : text)
        bytes += char(c.unicode() & 0xFF), bytes += char(c.unicode() >> 8);
    return bytes;
}

} // namespace

// vorlix-cli's contract: arguments, exit codes, exact bytes through stdin and
// stdout, and the same results as the window's route table.
class CliTest : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test knows this name and runs it once, before the first test.
    void initTestCase();
    void listsEveryFormat();
    void listedNamesWork();
    void versionAndHelp();
    void helpTellsEachFormatsDirections();
    // Qt Test pairs this with usageErrors by name alone, so a test and its _data slot have to be
    // renamed together.
    void usageErrors_data();
    void usageErrors();
    void unreadableInput_data();
    void unreadableInput();
    void invalidAfterOutput_data();
    void invalidAfterOutput();
    void slowPipeArrivesPieceByPiece();
    void exactResults_data();
    void exactResults();
    void lossIsReported_data();
    void lossIsReported();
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

// A check that fails here keeps the other tests from running, so a missing path to the program
// gives one clear message instead of a failure in each test.
void CliTest::initTestCase()
{
    QVERIFY2(!qEnvironmentVariable("VORLIX_CLI").isEmpty(), "VORLIX_CLI is not set");
    // Prepares the codec in this process for the routes that agreesWithRoutes calls directly. The
    // child processes have their own memory and gain nothing from it.
    b64Init(b64StandardAlphabet());
}

void CliTest::listsEveryFormat()
{
    const auto run = runCli({QStringLiteral("--list")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    // The whole listing is compared at once, so the order of the formats, the tabs and the last
    // line feed belong to the contract. Scripts can split a line at its tabs: two fields for a
    // format, and a third for a name that is a command.
    QCOMPARE(run.out, QByteArray("hex\tHex (ClamAV)\n"
                                 "urlhex\tURL-Hex (=AB, %AB)\n"
                                 "html\tHTML-Entities (&#123;)\n"
                                 "sumcompare\t*sum compare\n"
                                 "md5\tText md5sum\n"
                                 "base64\tBase64 / UUE\n"
                                 "count\tText Count\n"
                                 "compare\tText Compare\tcommand: vorlix-cli compare UPPER_FILE "
                                 "LOWER_FILE\n"
                                 "uniq\tText Sort+Unique Lines\n"
                                 "revlines\tText Reverse Lines\n"
                                 "lower\tText Lower Case\n"
                                 "upper\tText Upper Case\n"
                                 "trim\tText Trim Spaces\n"
                                 "reverse\tText Reverse\n"
                                 "reghex\tRegedit Hex\n"
                                 "lines2tab\tLines to Tab\n"));
}

// Every name --list prints either works as FORMAT, or is marked as a command
// whose error names its own form.
void CliTest::listedNamesWork()
{
    // The output ends with a line feed, so the split leaves an empty last element, which the loop
    // skips.
    const QList<QByteArray> lines = runCli({QStringLiteral("--list")}).out.split('\n');
    int commands = 0;
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split('\t');
        const QString name = QString::fromUtf8(fields[0]);
        // One input has to suit all formats: it holds pairs of hex digits, words, spaces and a
        // line break, so that each of them has something to write.
        const auto run = runCli({name}, "ab 12\r\nab 34");
        // A third field marks a command. Run as a plain FORMAT it must fail as a usage error, with
        // status 2.
        if (fields.size() == 3) {
            ++commands;
            QCOMPARE(run.exitCode, 2);
            // The field reads "command: vorlix-cli compare UPPER_FILE LOWER_FILE". Cutting it at
            // "vorlix-cli" drops the label, and the rest must stand word for word in the error.
            QVERIFY2(run.err.contains(fields[2].mid(fields[2].indexOf("vorlix-cli"))),
                     run.err.constData());
        } else {
            QCOMPARE(fields.size(), 2);
            QVERIFY2(run.exitCode == 0, qPrintable(name + u' ' + QString::fromUtf8(run.err)));
            QVERIFY2(!run.out.isEmpty(), qPrintable(name));
        }
    }
    // Also guards the loop itself: with an empty listing, or none marked as a command, the checks
    // above would pass without having tested that branch.
    QCOMPARE(commands, 1); // compare
}

// The version text is compared whole, while the help is checked for the parts users rely on, so
// its wording can change around them. A new option or exit status needs an entry here by hand.
void CliTest::versionAndHelp()
{
    const auto version = runCli({QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out, QByteArray("vorlix-cli (Vorlix) 0.0.11\n"
                                     "Copyright (C) 2026 The Vorlix developers\n"
                                     "License MIT: <https://opensource.org/license/mit>\n"
                                     "This is free software: you are free to change and "
                                     "redistribute it.\n"
                                     "There is NO WARRANTY, to the extent permitted by law.\n"));
    const auto help = runCli({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.err.isEmpty());
    for (const char *part :
         {"vorlix-cli FORMAT [--encode] [--no-escape] [--bytes utf-8] [--lf] "
          "[FILE]",
          "--no-escape", "--bytes utf-8", "--lf", "UTF-16", "Windows-1252", "written as '?'",
          "U+FFFD", "offset", "hex --encode drops CR", "vorlix-cli compare UPPER_FILE LOWER_FILE",
          "vorlix-cli sumfiles FILE...", "Exit status:", "Examples:"}) {
        QVERIFY2(help.out.contains(part), part);
    }
    // The line feed and the spaces around the digit tie the match to a line of the exit status
    // table; a bare digit could be found anywhere in the text.
    for (const char *code : {"\n  0  ", "\n  1  ", "\n  2  "})
        QVERIFY2(help.out.contains(code), code);
    // The cut keeps the line feed after the heading, which the count below needs to find the first
    // example.
    const QByteArray examples = help.out.mid(help.out.indexOf("Examples:\n"));
    // Only the start of a line counts, so an example that pipes printf into vorlix-cli is one
    // example and not two.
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
    // The help is fetched once and then searched for each route, so a route added to the table
    // without its line in the help fails here.
    const QList<QByteArray> lines = runCli({QStringLiteral("--help")}).out.split('\n');
    for (const Route &r : routes()) {
        const QByteArray slug(r.slug);
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QByteArray &l) {
            // The two spaces in front and the one behind make this match a whole slug at the start
            // of a line, not a longer word that begins with it. The first such line is taken.
            return l.startsWith("  " + slug + ' ');
        });
        QVERIFY2(line != lines.end(), r.slug);
        QVERIFY2(line->contains(r.listText), line->constData());
        if (r.format == Format::Compare) {
            QVERIFY2(line->contains("command: vorlix-cli compare UPPER_FILE LOWER_FILE"),
                     line->constData());
            // The command has no encode direction to state, so the checks below do not apply to
            // it.
            continue;
        }
        // A line with neither ending fails the next check; otherwise it would pass for a "no".
        const bool saysEncode = line->endsWith("encode: yes");
        QVERIFY2(saysEncode || line->endsWith("encode: no"), line->constData());
        const auto encode = runCli({QString::fromLatin1(r.slug), QStringLiteral("--encode")}, "ab");
        // Comparing the two truth values tests both ways: a format that says "yes" must succeed
        // with --encode, and one that says "no" must refuse it.
        QVERIFY2((encode.exitCode == 0) == saysEncode, line->constData());
    }
}

// The message column holds only the part of the error that matters; usageErrors checks the shape
// of the rest. Files named in these rows need not exist, since the expected complaint is about the
// arguments.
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
    // The option is the last argument, so there is no value left to take.
    QTest::newRow("--bytes without a value")
        << QStringList{"md5", "--bytes"} << QByteArray("x") << QByteArray("--bytes takes utf-8");
    QTest::newRow("--bytes of another encoding")
        << QStringList{"md5", "--bytes=latin1"} << QByteArray("x")
        << QByteArray("--bytes takes utf-8 or cp1252");
    // The option's value is fine here; it is refused because html works on characters and has no
    // bytes to choose an encoding for.
    QTest::newRow("--bytes on a format of characters")
        << QStringList{"html", "--bytes", "utf-8"} << QByteArray("x")
        << QByteArray("--bytes goes with the byte formats hex, urlhex, base64 and md5, not html");
    QTest::newRow("--lf with a command")
        << QStringList{"--lf", "sumfiles", "a"} << QByteArray() << QByteArray("go with a FORMAT");
    // "-" already fills the place of the one input, so the name after it is one too many.
    QTest::newRow("a second file") << QStringList{"hex", "-", "file.txt"} << QByteArray("x")
                                   << QByteArray("unexpected argument: file.txt");
    QTest::newRow("compare with one file")
        << QStringList{"compare", "a"} << QByteArray()
        << QByteArray("compare takes two files: vorlix-cli compare UPPER_FILE LOWER_FILE");
    // Text waiting on standard input does not stand in for a missing file name; it has to be asked
    // for with "-".
    QTest::newRow("compare on standard input alone")
        << QStringList{"compare"} << QByteArray("abc")
        << QByteArray("compare takes two files: vorlix-cli compare UPPER_FILE LOWER_FILE");
    // A stream can be read to its end only once, so it cannot supply both texts.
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
    QVERIFY2(run.err.endsWith("\nTry 'vorlix-cli --help' for more information.\n"),
             run.err.constData());
    // The ending checked above already holds two line feeds, one that closes the message and one
    // after the hint. A count of exactly 2 therefore means the message itself is a single line.
    QCOMPARE(run.err.count('\n'), 2);
}

void CliTest::unreadableInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("message");
    // Offsets count bytes from 0: "a" is byte 0 and ff is byte 1. The literal is split before "b"
    // because a hex escape takes in all hex digits that follow it.
    QTest::newRow("invalid UTF-8")
        << QStringList{"uniq"}
        << QByteArray("a\xff"
                      "b")
        << QByteArray("vorlix-cli: input is not valid UTF-8 at byte 1\n");
    // e2 82 starts a character of three bytes that the input never finishes. The offset is where
    // the character starts, 2, and not the end of the input, 4.
    QTest::newRow("truncated UTF-8")
        << QStringList{"reverse"} << QByteArray("ab\xe2\x82")
        << QByteArray("vorlix-cli: input is not valid UTF-8 at byte 2\n");
    // ed a0 80 would be U+D800, which UTF-8 does not allow. The character before it takes bytes 0
    // and 1, so the offset is 2, where a count of characters would say 1.
    QTest::newRow("UTF-8 of a surrogate after a multi-byte character")
        << QStringList{"revlines"} << QByteArray("\xc3\xa9\xed\xa0\x80")
        << QByteArray("vorlix-cli: input is not valid UTF-8 at byte 2\n");
    // ff fe chooses UTF-16 only at the very start. Behind the three bytes of the UTF-8 mark it is
    // just an invalid byte at offset 3.
    QTest::newRow("a UTF-8 mark does not make UTF-16")
        << QStringList{"reverse"} << QByteArray("\xef\xbb\xbf\xff\xfe")
        << QByteArray("vorlix-cli: input is not valid UTF-8 at byte 3\n");
    // The mark takes bytes 0 and 1 and "a" takes 2 and 3, which leaves "b" at byte 4 without its
    // second half. The length 5 is given because the literal holds a NUL.
    QTest::newRow("UTF-16 with an odd byte count")
        << QStringList{"uniq"}
        << QByteArray("\xff\xfe"
                      "a\0b",
                      5)
        << QByteArray("vorlix-cli: input is not valid UTF-16: byte 4 is half a code unit\n");
    QTest::newRow("missing file")
        << QStringList{"hex", "no-such-file.txt"} << QByteArray("x")
        << QByteArray("vorlix-cli: no-such-file.txt: No such file or directory\n");
    // A folder can be opened for reading on Unix systems and fails only when it is read, so this
    // takes another path than the missing file.
    QTest::newRow("a folder as the file") << QStringList{"hex", "/"} << QByteArray("x")
                                          << QByteArray("vorlix-cli: /: Is a directory\n");
}

// An input that cannot be taken is an error of its own (no hint at the
// usage); a route that needs the whole text writes nothing.
void CliTest::unreadableInput()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, message);
    const auto run = runCli(args, input);
    // The message is compared before the exit code, so that a failing row shows what the program
    // said. Being an exact match, it also proves that the usage hint is absent.
    QCOMPARE(run.err, message);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QByteArray());
}

void CliTest::invalidAfterOutput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("message");
    // "ab" and the two bytes c3 a9 are valid, so the bad byte is at 4. The valid part comes out in
    // upper case, and the "cd" behind the bad byte is not converted.
    QTest::newRow("upper") << QStringList{"upper"}
                           << QByteArray("ab\xc3\xa9\xff"
                                         "cd")
                           << QByteArray("AB\xc3\x89")
                           << QByteArray("vorlix-cli: input is not valid UTF-8 at byte 4\n");
    // The digest is that of "ab" alone, finished as if the input had ended there.
    QTest::newRow("md5 of the valid part")
        << QStringList{"md5"} << QByteArray("ab\xff")
        << QByteArray("187ef4436122d1cc2f40dc2b92f0eba0")
        << QByteArray("vorlix-cli: input is not valid UTF-8 at byte 2\n");
    // "one two" is 7 bytes, so the cut character starts at byte 7 and the report covers 1 line, 2
    // words and 7 characters. FILE stands for the path of the temporary file, in the arguments and
    // in the message.
    QTest::newRow("count of the valid part, from a file")
        << QStringList{"count", "FILE"}
        << QByteArray("one two\xe2\x82"
                      "x")
        << QByteArray("lines\t1\r\nwords\t2\r\nchars\t7")
        << QByteArray("vorlix-cli: FILE: input is not valid UTF-8 at byte 7\n");
}

// A route that converts as its text arrives has written the result of the
// text before a bad byte when it meets it: that result, finished, as the
// whole valid text gives it; then exit status 2 and the byte's offset.
void CliTest::invalidAfterOutput()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The file is written for each row, though only rows with FILE among their arguments read it.
    const QString path = dir.filePath(QStringLiteral("in.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(input);
    f.close();
    // Has to be asked before the replacement on the next line, after which no argument equals
    // FILE.
    const bool fromFile = args.contains(QStringLiteral("FILE"));
    args.replaceInStrings(QStringLiteral("FILE"), path);
    // A row that reads the file gets an empty standard input, so its result can only have come
    // from the file.
    const auto run = runCli(args, fromFile ? QByteArray() : input);
    QCOMPARE(QString::fromUtf8(run.err),
             QString::fromUtf8(message).replace(QStringLiteral("FILE"), path));
    QCOMPARE(run.exitCode, 2);
    // Hex with spaces shows in a failure which byte differs, control characters and broken UTF-8
    // included.
    QCOMPARE(run.out.toHex(' '), output.toHex(' '));
}

// The result of what a slow pipe brought is on stdout before the rest comes:
// the second part is sent only once the first one's result has been read.
void CliTest::slowPipeArrivesPieceByPiece()
{
    // The process is driven by hand because its input must stay open between the two parts.
    QProcess p;
    p.start(qEnvironmentVariable("VORLIX_CLI"), {QStringLiteral("upper")});
    QVERIFY(p.waitForStarted());
    p.write("abc\r\n");
    // Pushes the first part into the pipe now; no event loop is running here that would send it
    // later.
    QVERIFY(p.waitForBytesWritten());
    QByteArray first;
    // The result may arrive in several reads, so the loop collects until it has the 5 bytes of
    // "ABC" and CR LF. If nothing arrives for 20 seconds the loop ends and the comparison fails,
    // instead of the test hanging.
    while (first.size() < 5 && p.waitForReadyRead(20000))
        first += p.readAllStandardOutput();
    QCOMPARE(first, QByteArray("ABC\r\n"));
    p.write("def");
    // The end of the input is what lets the program finish; with the channel left open it would go
    // on waiting for text.
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 0);
    // Returns only what has not been read yet, so "DEF" shows that the first part was not written
    // a second time.
    QCOMPARE(p.readAllStandardOutput(), QByteArray("DEF"));
}

void CliTest::exactResults_data()
{
    // Rows with a NUL in a literal give its length, as the text would otherwise end there. A
    // literal is split where a hex escape is followed by a letter that is also a hex digit.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    // UTF-16 behind its mark, which is no part of the text.
    QTest::newRow("UTF-16LE") << QStringList{"upper"}
                              << QByteArray("\xff\xfe"
                                            "a\0\xe9\0\x3d\xd8\x00\xde",
                                            10)
                              << QByteArray("A\xc3\x89\xf0\x9f\x98\x80");
    // The same text as the row above with each unit's high byte first. The units d83d de00 are one
    // character, U+1F600, and come out as its four UTF-8 bytes; 10 is the mark plus four units.
    QTest::newRow("UTF-16BE") << QStringList{"upper"}
                              << QByteArray("\xfe\xff\0a\0\xe9\xd8\x3d\xde\x00", 10)
                              << QByteArray("A\xc3\x89\xf0\x9f\x98\x80");
    // The export is UTF-16 itself, and its hex(7) data is UTF-16LE once more: 41,00 is "A", e9,00
    // is U+00E9, and the closing 00,00 is written as \00.
    QTest::newRow("UTF-16LE registry export")
        << QStringList{"reghex"} << utf16le(QStringLiteral("\"V\"=hex(7):41,00,e9,00,00,00\r\n"))
        << QByteArray("A\xc3\xa9\\00");
    // Without its mark the text is empty, so nothing is encoded and nothing is written.
    QTest::newRow("UTF-16 mark alone: empty input")
        << QStringList{"hex", "--encode"} << QByteArray("\xff\xfe") << QByteArray();
    // --lf: LF where the result has CR LF.
    QTest::newRow("--lf on sorted lines")
        << QStringList{"uniq", "--lf"} << QByteArray("b\na\n") << QByteArray("a\nb\n");
    // The counterpart of the row above: the input has bare LF, yet the sorted lines come out with
    // CR LF, because the format writes its own line ends.
    QTest::newRow("without --lf: CR LF")
        << QStringList{"uniq"} << QByteArray("b\na\n") << QByteArray("a\r\nb\r\n");
    // Only the pair CR LF becomes LF. A CR or an LF that stands alone is part of the text and
    // stays.
    QTest::newRow("--lf keeps a lone CR and LF")
        << QStringList{"upper", "--lf"} << QByteArray("a\rb\nc\r\nd") << QByteArray("A\rB\nC\nD");
    QTest::newRow("--lf on the count report") << QStringList{"count", "--lf"} << QByteArray("a b")
                                              << QByteArray("lines\t1\nwords\t2\nchars\t3");
    // --bytes utf-8: the byte formats take UTF-8 bytes.
    QTest::newRow("base64 --encode, UTF-8 bytes")
        << QStringList{"base64", "--encode", "--bytes", "utf-8"}
        << QByteArray("\xd0\x96\xe2\x82\xac\xc3\xa9") << QByteArray("0JbigqzDqQ==");
    // An escape in the input names one byte whatever --bytes says: \E9 is the single byte e9,
    // hence "6Q==", and not the two bytes that U+00E9 has in UTF-8.
    QTest::newRow("base64 --encode, \\XX is a byte")
        << QStringList{"base64", "--encode", "--bytes=utf-8"} << QByteArray("\\E9")
        << QByteArray("6Q==");
    QTest::newRow("base64, UTF-8 bytes")
        << QStringList{"base64", "--bytes", "utf-8"} << QByteArray("0JbigqzDqQ==")
        << QByteArray("\xd0\x96\xe2\x82\xac\xc3\xa9");
    // The bytes are 41 e9 0a e8 a2. e9 is not followed by a continuation byte and e8 a2 is a
    // character cut short, so they are written as escapes. The line feed 0a is escaped as well,
    // although it is valid UTF-8.
    QTest::newRow("base64, a byte that is no UTF-8 as \\XX")
        << QStringList{"base64", "--bytes", "utf-8"} << QByteArray("QekK6KI=")
        << QByteArray("A\\E9\\0A\\E8\\A2");
    QTest::newRow("md5, UTF-8 bytes")
        << QStringList{"md5", "--bytes", "utf-8"} << QByteArray("\xd0\x96\xe2\x82\xac\xc3\xa9")
        << QByteArray("b5ef767003b2ed69d2ce643478a47937");
    // In Windows-1252 the euro sign is 80 and U+00E9 is e9, so the digest is taken over two bytes.
    // The Cyrillic letter of the row above is left out because it has no byte there.
    QTest::newRow("md5, code page bytes (the default)")
        << QStringList{"md5", "--bytes", "cp1252"} << QByteArray("\xe2\x82\xac\xc3\xa9")
        << QByteArray("9ddfa4260a1bdeb1f9b7f8ade790f4f2");
    // The letter gives its two UTF-8 bytes d0 96 and "A" gives 41; the CR LF at the end leaves
    // nothing in the result.
    QTest::newRow("hex --encode, UTF-8 bytes") << QStringList{"hex", "--encode", "--bytes", "utf-8"}
                                               << QByteArray("\xd0\x96"
                                                             "A\r\n")
                                               << QByteArray("d09641");
    // Inside braces the characters are copied in lower case. The escaped brace opens no run but is
    // encoded as 7b, and the letter after it becomes its bytes c3 89.
    QTest::newRow("hex --encode, a run keeps its characters")
        << QStringList{"hex", "--encode", "--bytes", "utf-8"}
        << QByteArray("{\xd0\x96\xc3\x89}\\{\xc3\x89") << QByteArray("{\xd0\xb6\xc3\xa9}7bc389");
    // The opposite way: d0 96 forms one character, the lone e9 cannot and becomes \E9, and copied
    // characters come out in upper case, inside braces and outside.
    QTest::newRow("hex, UTF-8 bytes and copied characters")
        << QStringList{"hex", "--bytes", "utf-8"} << QByteArray("d096 e9 {\xc3\xa9}\xc3\xa9")
        << QByteArray("\xd0\x96\\E9{\xc3\x89}\xc3\x89");
    // e2 82 and ac would make a euro sign if they were adjacent. The copied character between them
    // ends the sequence, so the bytes on both sides are escaped and not joined across it.
    QTest::newRow("hex, a sequence cut by a copied character")
        << QStringList{"hex", "--bytes", "utf-8"}
        << QByteArray("e282\xc3\xa9"
                      "ac")
        << QByteArray("\\E2\\82\xc3\x89\\AC");
    // Long enough for many pieces: a character's bytes fall on both sides of
    // a piece's end, and are one character still.
    const QByteArray euros = "a" + QByteArray("\xe2\x82\xac").repeated(400000);
    // 1,200,001 bytes. The leading "a" shifts the text so that each euro sign's three bytes fall
    // into two base64 groups: the first group is 61 e2 82 and the second starts with ac.
    QTest::newRow("base64, UTF-8 across pieces")
        << QStringList{"base64", "--bytes", "utf-8"} << euros.toBase64() << euros;
    QTest::newRow("hex, UTF-8 across pieces")
        << QStringList{"hex", "--bytes", "utf-8"} << euros.toHex() << euros;
    QTest::newRow("base64 --encode, UTF-8 across pieces")
        << QStringList{"base64", "--encode", "--bytes", "utf-8"} << euros << euros.toBase64();
    // Both escape signs may be mixed in one text. Bytes that follow each other form characters, a
    // letter written plainly is kept, and the lone E9 at the end stays an escape.
    QTest::newRow("urlhex, UTF-8 bytes")
        << QStringList{"urlhex", "--bytes", "utf-8"} << QByteArray("%C3%A9=E2=82=AC \xc3\xa4 %E9")
        << QByteArray("\xc3\xa9\xe2\x82\xac \xc3\xa4 \\E9");
    // U+00C4 is escaped as its two bytes, while U+00E9 and the Chinese character pass as they are.
    // "=" is the escape sign here, so it has to be escaped itself, as =3D.
    QTest::newRow("urlhex --encode, UTF-8 bytes of the escaped")
        << QStringList{"urlhex", "--encode", "--bytes", "utf-8"}
        << QByteArray("\xc3\x84\xc3\xa9\xe4\xb8\xad=")
        << QByteArray("=C3=84\xc3\xa9\xe4\xb8\xad=3D");
    // A "%" at the start of the input picks % as the escape sign and is not part of the result. In
    // this form the space is escaped too, as %20.
    QTest::newRow("urlhex --encode, % escapes")
        << QStringList{"urlhex", "--encode", "--bytes", "utf-8"} << QByteArray("%\xc3\x9f x")
        << QByteArray("%C3%9F%20x");
}

// Options and inputs whose result is exact, with no message.
void CliTest::exactResults()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    const auto run = runCli(args, input);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.toHex(' '), output.toHex(' '));
}

void CliTest::lossIsReported_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("message");
    // %1 is the count, %2 the first character lost and %3 its offset. The offset counts bytes of
    // the input as it came, so that users can find the place in their file.
    const QByteArray page = "vorlix-cli: %1 character(s) have no Windows-1252 byte and were taken "
                            "as '?' (--bytes utf-8 keeps them); the first, %2, is at byte %3 of "
                            "the input\n";
    // Each arg() fills the lowest placeholder left, so the order of the calls is the order count,
    // character, offset.
    const auto pageLoss = [&](int count, const char *first, int at) {
        return QString::fromLatin1(page)
            .arg(count)
            .arg(QLatin1StringView(first))
            .arg(at)
            .toLatin1();
    };
    QTest::newRow("base64 --encode") << QStringList{"base64", "--encode"} << QByteArray("\xd0\x96")
                                     << QByteArray("Pw==") << pageLoss(1, "U+0416", 0);
    // The emoji is two units in UTF-16 but counts as one character and gives one '?'. With the
    // Cyrillic letter that makes 2, and the first starts at byte 2, behind the two bytes of
    // U+00E9.
    QTest::newRow("md5: an astral character is one '?'")
        << QStringList{"md5"} << QByteArray("\xc3\xa9\xf0\x9f\x98\x80x\xd0\x96")
        << QByteArray("fb544ebb54f463912a5dffcfb82bfb58") << pageLoss(2, "U+1F600", 2);
    // The euro sign has a Windows-1252 byte, 80, and is no loss. It takes three bytes in the UTF-8
    // input, so the emoji is at byte 3.
    QTest::newRow("hex --encode: euro, and an astral character as one '?'")
        << QStringList{"hex", "--encode"} << QByteArray("\xe2\x82\xac\xf0\x9f\x98\x80")
        << QByteArray("803f") << pageLoss(1, "U+1F600", 3);
    // The letter inside the braces is copied, not encoded, so it is not lost. Only the two behind
    // the escaped brace count, and the first of them is at byte 6.
    QTest::newRow("hex --encode counts what it encodes")
        << QStringList{"hex", "--encode"} << QByteArray("{\xd0\x96}\\{\xd0\x96\xd0\x96")
        << QByteArray("{\xd0\xb6}7b3f3f") << pageLoss(2, "U+0416", 6);
    // The two backslashes are one escaped backslash, 5c, so the brace behind them does open a run.
    // Backslashes 0 and 1, the run 2 to 5 and the ellipsis 6 to 8 put the lost letter at byte 9.
    QTest::newRow("hex --encode, a run after an escaped backslash")
        << QStringList{"hex", "--encode"} << QByteArray("\\\\{\xd0\x96}\xe2\x80\xa6\xd0\x96")
        << QByteArray("5c{\xd0\xb6}853f") << pageLoss(1, "U+0416", 9);
    // The offset includes the mark: ff fe is bytes 0 and 1, "a" is 2 and 3, and the lost letter
    // starts at 4. "YT8=" is "a?".
    QTest::newRow("UTF-16 input counts its bytes")
        << QStringList{"base64", "--encode"}
        << QByteArray("\xff\xfe"
                      "a\0\x16\x04",
                      6)
        << QByteArray("YT8=") << pageLoss(1, "U+0416", 4);
    // Unlike the UTF-16 mark, this one is kept as the character U+FEFF, which has no Windows-1252
    // byte and so becomes 3f.
    QTest::newRow("UTF-8 mark stays a character") << QStringList{"hex", "--encode"}
                                                  << QByteArray("\xef\xbb\xbf"
                                                                "A")
                                                  << QByteArray("3f41") << pageLoss(1, "U+FEFF", 0);
    // This offset belongs to the output: the surrogate is last in the input, but reversing the
    // text brings it to byte 0.
    QTest::newRow("UTF-16 input with a lone surrogate")
        << QStringList{"reverse"} << QByteArray("\xfe\xff\0a\xdc\x00", 6)
        << QByteArray("\xef\xbf\xbd"
                      "a")
        << QByteArray("vorlix-cli: 1 lone surrogate(s) in the result, which UTF-8 cannot "
                      "hold, were written as U+FFFD; the first at byte 0 of the output\n");
    // The data holds the units 0041, d83d and 0042. The middle one lacks its second half, so it
    // becomes U+FFFD, one byte after the start.
    QTest::newRow("reghex: a lone surrogate in the result")
        << QStringList{"reghex"} << QByteArray("hex(7):41,00,3d,d8,42,00")
        << QByteArray("A\xef\xbf\xbd"
                      "B")
        << QByteArray("vorlix-cli: 1 lone surrogate(s) in the result, which UTF-8 cannot "
                      "hold, were written as U+FFFD; the first at byte 1 of the output\n");
}

// A character written as '?' or U+FFFD: the result as always, a message that
// says how many and where the first was, exit status 1.
void CliTest::lossIsReported()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, message);
    const auto run = runCli(args, input);
    QCOMPARE(run.err, message);
    // Status 1 says that a whole result was written but something in it was replaced; status 2 is
    // for input that could not be taken.
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out.toHex(' '), output.toHex(' '));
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
    // When decoding, hex trims its input, so spaces alone count as empty.
    const auto spaces = runCli({QStringLiteral("hex")}, "   ");
    QCOMPARE(spaces.exitCode, 0);
    QVERIFY(spaces.out.isEmpty());
    // When encoding, spaces are content and must not be trimmed: two of them give 20 twice.
    const auto encodeSpaces = runCli({QStringLiteral("hex"), QStringLiteral("--encode")}, "  ");
    QCOMPARE(encodeSpaces.out, QByteArray("2020"));
}

void CliTest::bytesPassThroughExactly_data()
{
    QTest::addColumn<QByteArray>("input");
    // The mark has to survive as a character on both passes, even when the first one has moved it
    // to the end.
    QTest::newRow("byte order mark kept") << QByteArray("\xef\xbb\xbfZ");
    // The first pass turns CR LF into LF CR, and the second must bring the pair back; any tidying
    // of line ends on the way would show.
    QTest::newRow("lone CR, lone LF, CR LF") << QByteArray("a\rb\nc\r\n");
    QTest::newRow("NUL and controls") << QByteArray("x\0\x01\x1f\x7f", 5);
    QTest::newRow("no-break space, line separator") << QByteArray("\xc2\xa0\xe2\x80\xa8");
    // Reversing unit by unit would split the surrogate pairs. The first pass would then write
    // U+FFFD and end with status 1, which the check of its exit code catches.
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
    // Standard input holds something other than the file's text, so the result AB proves that the
    // file was read.
    QTest::newRow("FILE") << QStringList{"hex", "FILE"} << QByteArray("ignored");
    QTest::newRow("FILE before the option")
        << QStringList{"hex", "FILE", "--no-escape"} << QByteArray("ignored");
    QTest::newRow("- is standard input") << QStringList{"hex", "-"} << QByteArray("4142");
    QTest::newRow("no FILE is standard input") << QStringList{"hex"} << QByteArray("4142");
    // -FILE stands for a name that itself begins with a dash. Behind "--" it must be taken as a
    // file and not as options.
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
    // Both files hold 4142, the hex of "AB". Each one is closed at the end of its turn of the
    // loop, so the bytes are on disk before the program starts.
    for (const QString &name : {QStringLiteral("input.txt"), QStringLiteral("-input.txt")}) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("4142");
    }
    QStringList withPaths;
    for (const QString &a : args) {
        // The dashed name is passed without its folder, because a full path would begin with the
        // folder and no longer look like an option.
        withPaths << (a == u"FILE"    ? dir.filePath(QStringLiteral("input.txt"))
                      : a == u"-FILE" ? QStringLiteral("-input.txt")
                                      : a);
    }
    QProcess p;
    // The dashed name is relative, so the program has to run in the temporary folder to find it.
    p.setWorkingDirectory(dir.path());
    p.start(qEnvironmentVariable("VORLIX_CLI"), withPaths);
    p.write(stdinBytes);
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.readAllStandardError(), QByteArray());
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(p.readAllStandardOutput(), QByteArray("AB"));
}

// Each script runs in a shell, since closed descriptors and redirections have to be in place
// before the program starts. The shell takes the path from the environment variable, quoted so
// that spaces in it do no harm.
void CliTest::streamFailures_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");
    // The shell can open a folder for reading, so the program does start, and it is its first read
    // that fails.
    QTest::newRow("standard input a folder")
        << R"("$VORLIX_CLI" hex < /)" << 2
        << QByteArray("vorlix-cli: cannot read standard input: Is a directory\n");
    QTest::newRow("standard input closed")
        << R"("$VORLIX_CLI" hex <&-)" << 2
        << QByteArray("vorlix-cli: cannot read the input: standard input is closed\n");
    // The program's own file serves as the second operand because it is sure to exist; the error
    // must be the one about standard input.
    QTest::newRow("compare: standard input closed")
        << R"("$VORLIX_CLI" compare - "$VORLIX_CLI" <&-)" << 2
        << QByteArray("vorlix-cli: cannot read the input: standard input is closed\n");
    QTest::newRow("standard output closed")
        << R"(printf 41 | "$VORLIX_CLI" hex >&-)" << 1
        << QByteArray("vorlix-cli: cannot write the output: standard output is closed\n");
    // /dev/full can be opened like any file, but each write to it fails as on a full disk.
    QTest::newRow("standard output full")
        << R"(printf 41 | "$VORLIX_CLI" hex > /dev/full)" << 1
        << QByteArray("vorlix-cli: cannot write the output: No space left on device\n");
    QTest::newRow("list to a full output")
        << R"("$VORLIX_CLI" --list > /dev/full)" << 1
        << QByteArray("vorlix-cli: cannot write the output: No space left on device\n");
    QTest::newRow("sumfiles to a full output")
        << R"("$VORLIX_CLI" sumfiles /etc/hostname > /dev/full)" << 1
        << QByteArray("vorlix-cli: cannot write the output: No space left on device\n");
    // compare answers 1 when the texts differ, so a failed write must not use that status as the
    // other commands do. It gives 2.
    QTest::newRow("compare to a full output: trouble, not a verdict")
        << R"("$VORLIX_CLI" compare /etc/hostname /etc/hostname > /dev/full)" << 2
        << QByteArray("vorlix-cli: cannot write the output: No space left on device\n");
#if !defined(__SANITIZE_ADDRESS__) // its shadow memory does not fit under a small limit
    // /dev/zero does not end, and reverse needs the whole text, so the input grows until an
    // allocation fails. The limit, in KiB, makes that happen at about 390 MiB and not at the end
    // of the machine's memory.
    QTest::newRow("out of memory reading the input")
        << R"(ulimit -v 400000; "$VORLIX_CLI" reverse < /dev/zero)" << 1
        << QByteArray("vorlix-cli: out of memory\n");
    // This input does end, after 100,000,000 letters, unlike the one above. The limit also holds
    // for head and tr, which need little memory.
    QTest::newRow("out of memory converting")
        << R"(ulimit -v 400000; head -c 100000000 /dev/zero | tr '\0' a | "$VORLIX_CLI" revlines)"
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
    // The message is compared exactly below, so anything the shell itself printed to standard
    // error would fail the row too.
    const auto run = test::runShell(script);
    QCOMPARE(run.err, message);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, QByteArray());
}

void CliTest::compareFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The file closes when the lambda returns, so its bytes are on disk before a child process
    // opens it.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(QStringLiteral("a"), "Hello World");
    write(QStringLiteral("b"), "Hello World");
    write(QStringLiteral("c"), "hello world");
    write(QStringLiteral("d"), "something else");
    // In UTF-8, e9 would have to be followed by two more bytes. Here it ends the text, at byte 3.
    write(QStringLiteral("bad"), "caf\xe9");
    const auto compare = [&](const char *x, const char *y) {
        return runCli({QStringLiteral("compare"), dir.filePath(QString::fromLatin1(x)),
                       dir.filePath(QString::fromLatin1(y))});
    };
    QCOMPARE(compare("a", "b").out, QByteArray("IDENT\n"));
    QCOMPARE(compare("a", "c").out, QByteArray("case\n"));
    QCOMPARE(compare("a", "d").out, QByteArray("diff\n"));
    const auto missing = compare("a", "nope");
    QCOMPARE(missing.exitCode, 2);
    // The message names the file by its full path in the temporary folder, so only its end is
    // compared.
    QVERIFY2(missing.err.contains("nope: No such file or directory"), missing.err.constData());
    QVERIFY(missing.out.isEmpty());
    const auto notUtf8 = compare("bad", "a");
    QCOMPARE(notUtf8.exitCode, 2);
    QVERIFY2(notUtf8.err.endsWith("bad: input is not valid UTF-8 at byte 3\n"),
             notUtf8.err.constData());
}

void CliTest::compareExitCodes_data()
{
    QTest::addColumn<QByteArray>("upper");
    QTest::addColumn<QByteArray>("lower");
    QTest::addColumn<QByteArray>("verdict");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("IDENT") << QByteArray("Hello World") << QByteArray("Hello World")
                           << QByteArray("IDENT") << 0;
    // Two empty texts are the same: compare still gives a verdict here, unlike the formats, which
    // write nothing for empty input.
    QTest::newRow("both empty") << QByteArray() << QByteArray() << QByteArray("IDENT") << 0;
    QTest::newRow("case") << QByteArray("Hello World") << QByteArray("hello world")
                          << QByteArray("case") << 1;
    // Any run of white space equals any other for this verdict, so CR LF matches a single space.
    QTest::newRow("ws") << QByteArray("x\r\ny") << QByteArray("x y") << QByteArray("ws") << 1;
    // The texts differ in case and in white space at once, and are equal only when both are
    // ignored.
    QTest::newRow("ws-case") << QByteArray("a\tb") << QByteArray("A  B") << QByteArray("ws-case")
                             << 1;
    QTest::newRow("diff") << QByteArray("abc") << QByteArray("abd") << QByteArray("diff") << 1;
    // The mark and the encoding are not part of the text, so what remains is a difference in case.
    // It includes U+00C9 against U+00E9, so the comparison of case is not limited to ASCII.
    QTest::newRow("UTF-16LE beside UTF-8: the texts are compared")
        << utf16le(QStringLiteral("Hello \u00c9t\u00e9")) << QByteArray("hello \xc3\xa9t\xc3\xa9")
        << QByteArray("case") << 1;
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
    // Closing writes out what is still buffered; the program reads the file while this object
    // still exists.
    f.close();
    const auto run = runCli({QStringLiteral("compare"), QStringLiteral("-"), f.fileName()}, upper);
    QCOMPARE(run.out, verdict + '\n');
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.err, QByteArray());
}

// Each route gives a row with and one without the escape option, and two more where it can encode.
// The tags read like the command line, so a failing row can be repeated by hand.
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
    // The row's number is used as an index, so the route table has to keep the order of the Format
    // values.
    const Route &route = routes()[size_t(format)];
    // Digits, escape signs, braces and line breaks make the random texts reach the parsers'
    // special cases. U+0142 has no Windows-1252 byte, so the replacement by '?' is met as well.
    const QString alphabet = QStringLiteral("0123456789abcdefABCDEF =%&#;{}()*?\\/:,\"-+\t\r\n"
                                            "xyzQUJD\u00e9\u20ac\u0142\u00a0");
    // Each row has its own fixed seed, so a failure comes back on the next run. Format 3 with
    // encode and without escape adds 3 * 4 + 2 + 0 = 14, which no other row has.
    QRandomGenerator rng(0x5eed0000u + quint32(format) * 4 + encode * 2 + escape);
    QStringList args = {QString::fromLatin1(route.slug)};
    if (encode)
        args << QStringLiteral("--encode");
    if (!escape)
        args << QStringLiteral("--no-escape");
    for (int i = 0; i < 12; ++i) {
        QString text = test::randomText(rng, alphabet, 60);
        // Texts 0, 4 and 8 end with a character outside the 16-bit range, so surrogate pairs are
        // met in each row and these texts are not empty.
        if (i % 4 == 0)
            text += QStringLiteral("\U0001F600");
        const auto run = runCli(args, text.toUtf8());
        // A plain test for exit code 0 would be too strict: a character replaced in the result
        // ends the program with status 1 although the result is whole.
        QVERIFY2(test::wroteWholeResult(run), run.err.constData());
        // The route takes the text of both panes. Decoding reads the first and encoding the
        // second, so the random text goes into one of them and the other stays empty.
        const auto expected =
            runRoute(route, encode ? Direction::Encode : Direction::Decode,
                     encode ? QString() : text, encode ? text : QString(), escape, {});
        // A route without a result leaves the output as it was, which for the program means that
        // it writes nothing; the empty string stands for that.
        const QByteArray want = test::asCliWrites(expected ? expected->text : QString());
        QCOMPARE(visible(QString::fromUtf8(run.out)), visible(QString::fromUtf8(want)));
    }
}

// Makes a main function with a QCoreApplication and no window system, so the tests also run on a
// machine without a display.
QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
