// vorlix-cli: the window's conversions on files and standard streams.
//
// Arguments are read as the bytes the shell gave: a file name that is not
// UTF-8 still opens, and is shown decoded (each invalid byte as U+FFFD).

#include "checksum/sumcompare.h"
#include "cli/conversion.h"
#include "codecs/base64.h"
#include "core/heaptuning.h"
#include "core/pipeline.h"
#include "core/routes.h"
#include "text/utf8stream.h"
#include "version.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

using namespace vorlix;

namespace {

// Turns the command line into one conversion, comparison or checksum run and its exit status.
// parseArguments fills an Arguments without acting on it; run then picks help, version, list,
// sumFiles, compareFiles or, for a format's name, convert. convert joins a TextReader, a
// cli::Conversion and a TextWriter as the steps of runPipeline and judges the outcome once it
// returns. Results go to standard output, messages to standard error through sayError.
// holdClosedStreams has to run before any file is opened, since openInput, writeOutput and convert
// rely on the closedStreams it fills.
constexpr int exitOk = 0;
constexpr int exitFailed = 1;
// compare returns this for its errors too, out of memory and a failed write included, because 1
// there already means a verdict other than IDENT.
constexpr int exitUsage = 2;

const QByteArray compareUsage = "vorlix-cli compare UPPER_FILE LOWER_FILE";
const QByteArray sumfilesUsage = "vorlix-cli sumfiles FILE...";

// ---- Standard streams ------------------------------------------------------

// Which of stdin and stdout the caller closed. Their numbers are then taken by
// /dev/null, so no file opened later can land on them and be read or written
// as if it were the stream.
struct ClosedStreams
{
    bool in = false;
    bool out = false;
};

// Written once, by holdClosedStreams at the start of main, and only read after that. A closed
// stderr is held as well but not recorded here.
ClosedStreams closedStreams;

// Works because open gives the lowest free number: the streams are held in the order 0, 1, 2, so
// with 0 and 1 both closed the first open lands on 0 and the second on 1. Were stdout held first,
// its open would get 0, be closed again as the wrong number, and leave 1 free for the next file
// opened.
void holdClosedStreams()
{
    const auto hold = [](int fd) {
        // Only EBADF says that the number is not open; after any other error the stream counts as
        // open and is left alone.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            return false;
        const int got = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (got != fd && got >= 0)
            ::close(got);
        // True even when /dev/null could not be opened: the caller did close the stream, and that
        // is what gets recorded.
        return true;
    };
    closedStreams.in = hold(STDIN_FILENO);
    closedStreams.out = hold(STDOUT_FILENO);
    hold(STDERR_FILENO); // nowhere left to say anything: keep it quiet
}

QString nameText(const QByteArray &nativeName)
{
    return QFile::decodeName(nativeName);
}

// A name in a message of one line: its CR and LF as \r and \n.
QString messageName(const QByteArray &nativeName)
{
    QString name = nameText(nativeName);
    name.replace(u'\r', QStringLiteral("\\r"));
    name.replace(u'\n', QStringLiteral("\\n"));
    return name;
}

// Adds the program's name and the line break, so callers pass the bare sentence. File names in it
// should come through messageName, or a line break in a name would split the message.
void sayError(const QString &message)
{
    const QByteArray line = "vorlix-cli: " + message.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

// Hands `code` back so that a caller can report and leave in one statement, as in return
// fail(exitUsage, error).
int fail(int code, const QString &message)
{
    sayError(message);
    return code;
}

// A mistake in the arguments: the message, and where to look.
int usageError(const QString &message)
{
    sayError(message);
    const QByteArray hint = "Try 'vorlix-cli --help' for more information.\n";
    std::fwrite(hint.constData(), 1, size_t(hint.size()), stderr);
    std::fflush(stderr);
    return exitUsage;
}

// Writes to stdout through `write`; false with `error` set when it cannot.
template <typename Write> bool writeOutput(Write write, QString *error)
{
    // Tested before writing: descriptor 1 is /dev/null by then, so the write would succeed and the
    // lost output would go unnoticed.
    if (closedStreams.out) {
        *error = QStringLiteral("cannot write the output: standard output is closed");
        return false;
    }
    // The reason is taken from errno, so `write` must leave it as the failed call set it, and
    // nothing that may change it can come in between.
    if (!write()) {
        *error = QStringLiteral("cannot write the output: %1").arg(qt_error_string(errno));
        return false;
    }
    return true;
}

// Writes all of `bytes` to stdout; false with `error` set when it cannot.
bool writeStdout(const QByteArray &bytes, QString *error)
{
    // No bytes is a success even with standard output closed, as nothing is lost.
    if (bytes.isEmpty())
        return true;
    return writeOutput([&] { return writeBytes(STDOUT_FILENO, bytes.constData(), bytes.size()); },
                       error);
}

bool isStdinName(const QByteArray &name)
{
    // The empty name is what convert gets when no FILE was given. sumfiles does not ask here: to
    // it "-" is a file like the others.
    return name.isEmpty() || name == "-";
}

// Why the input of `name` could not be taken, for a message.
QString readFailureText(const QByteArray &name, ReadFailure failure, int error, qint64 offset)
{
    QString reason;
    switch (failure) {
    case ReadFailure::Unreadable:
        // Returns a whole sentence, as there is no file name to put in front. The other failures
        // of standard input give their reason alone at the end, and a named file gets "name:
        // reason". `error` matters only in this case, `offset` only in the other two.
        if (isStdinName(name))
            return QStringLiteral("cannot read standard input: %1").arg(qt_error_string(error));
        reason = qt_error_string(error);
        break;
    case ReadFailure::NotUtf8:
        reason = QStringLiteral("input is not valid UTF-8 at byte %1").arg(offset);
        break;
    case ReadFailure::CutUtf16:
        reason =
            QStringLiteral("input is not valid UTF-16: byte %1 is half a code unit").arg(offset);
        break;
    }
    return isStdinName(name) ? reason : QStringLiteral("%1: %2").arg(messageName(name), reason);
}

// The descriptor of a named file, or of stdin when the name is empty or "-";
// -1 with `error` set when it cannot be opened.
int openInput(const QByteArray &name, QString *error)
{
    // The caller must close what this returns only when isStdinName is false for the name, as
    // readText does; descriptor 0 is not ours to close.
    if (isStdinName(name)) {
        if (!closedStreams.in)
            return STDIN_FILENO;
        *error = QStringLiteral("cannot read the input: standard input is closed");
        return -1;
    }
    // The name's bytes go to open undecoded, so a name that is not UTF-8 still finds its file;
    // only the message shows it decoded.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        *error = QStringLiteral("%1: %2").arg(messageName(name), qt_error_string(errno));
    return fd;
}

// The text of a named file, or of stdin when the name is empty or "-": UTF-8,
// or UTF-16 behind its byte order mark.
std::optional<QString> readText(const QByteArray &name, QString *error)
{
    const bool isStdin = isStdinName(name);
    const int fd = openInput(name, error);
    if (fd < 0)
        return std::nullopt;
    Utf8Read read = readUtf8(fd);
    if (!isStdin)
        ::close(fd);
    // Text read before the failure is dropped, so compareFiles cannot give a verdict on part of a
    // file.
    if (read.failure) {
        *error = readFailureText(name, *read.failure, read.error, read.failureOffset);
        return std::nullopt;
    }
    return std::move(read.text);
}

// ---- Arguments -------------------------------------------------------------

struct Arguments
{
    bool help = false;
    bool version = false;
    bool list = false;
    bool encode = false;
    bool noEscape = false;
    bool lf = false;
    QByteArray bytes;           // the value of --bytes; empty if not given
    QByteArray command;         // a format's name, compare or sumfiles; empty if none
    QList<QByteArray> operands; // what follows the command, as the shell gave it
    // The first mistake is kept and later ones do not replace it. Parsing still runs to the end,
    // and run looks at this before anything else.
    QString error;              // a usage error, when not empty
};

// Options may stand anywhere up to "--", except after the word sumfiles: from
// there every argument is a file name, so a folder's "*" is safe to pass.
Arguments parseArguments(int argc, char **argv)
{
    Arguments a;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        // The order of these tests matters. With sumfiles tested first, "sumfiles --help" digests
        // a file named --help, while "--help sumfiles" shows the help. A lone "-" counts as an
        // operand although it begins with a dash. The first argument to get here becomes the
        // command and the rest its operands: in "hex -- -x", hex is the command, "--" ends the
        // options and -x is the file.
        if (a.command == "sumfiles" || optionsEnded || arg == "-" || !arg.startsWith('-')) {
            if (a.command.isEmpty())
                a.command = arg;
            else
                a.operands.append(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help" || arg == "--help-all") {
            a.help = true;
        } else if (arg == "-v" || arg == "--version") {
            a.version = true;
        } else if (arg == "--list") {
            a.list = true;
        } else if (arg == "--encode") {
            a.encode = true;
        } else if (arg == "--no-escape") {
            a.noEscape = true;
        } else if (arg == "--lf") {
            a.lf = true;
        } else if (arg == "--bytes" || arg.startsWith("--bytes=")) {
            // A "=" can only be present in the joined form, whose value starts after the 8
            // characters of "--bytes=". In the other form the next argument is taken whatever it
            // looks like, so "--bytes --lf" is refused for its value and does not set lf.
            if (arg.contains('='))
                a.bytes = arg.mid(8);
            else if (i + 1 < argc)
                a.bytes = argv[++i];
            if (a.bytes != "utf-8" && a.bytes != "cp1252" && a.error.isEmpty())
                a.error = QStringLiteral("--bytes takes utf-8 or cp1252");
        } else if (a.error.isEmpty()) {
            a.error = QStringLiteral("unknown option: %1").arg(messageName(arg));
        }
    }
    return a;
}

// ---- Help ------------------------------------------------------------------

QByteArray padded(const QByteArray &text, qsizetype width)
{
    // leftJustified pads but does not cut, and the extra space keeps the columns apart when a text
    // fills or exceeds its width. A name of three letters at width 11 gets 8 spaces and then 1, 12
    // characters in all.
    return text.leftJustified(width, ' ') + ' ';
}

QByteArray formatLines()
{
    QByteArray out;
    for (const Route &r : routes()) {
        out += "  " + padded(r.slug, 11) + padded(r.listText, 24);
        // Text Compare has a place in the route table but takes two files, so its usage stands
        // where the others say whether they encode.
        if (r.format == Format::Compare)
            out += "a command: " + compareUsage;
        else
            out += r.encode ? "encode: yes" : "encode: no";
        out += '\n';
    }
    return out;
}

// The two usage lines and the format table are spliced in from compareUsage, sumfilesUsage and
// formatLines, so the help agrees with the usage errors and with routes(). The column positions in
// the literals are part of the output.
QByteArray helpText()
{
    return "Usage:\n"
           "  vorlix-cli FORMAT [--encode] [--no-escape] [--bytes utf-8] [--lf] [FILE]\n"
           "  " +
           compareUsage + "\n  " + sumfilesUsage +
           "\n"
           "  vorlix-cli --list | --help | --version\n"
           "\n"
           "Runs Vorlix's conversions. FORMAT reads FILE (standard input when FILE is\n"
           "absent or \"-\") as the window's input pane: UTF-8, or UTF-16 when it begins\n"
           "with a UTF-16 byte order mark (the mark is no part of the text). It writes\n"
           "exactly the result to standard output as UTF-8: nothing is added, not even\n"
           "a final line break, and line breaks are kept as they are (the line tools and\n"
           "the reports write CR LF). An empty input writes nothing. Where a format can\n"
           "convert a text as it arrives, it does: on a pipe each piece's result is\n"
           "written as soon as it is ready, in the same memory for any size.\n"
           "\n"
           "The byte formats (hex, urlhex, base64, md5) take a character as its\n"
           "Windows-1252 byte, as the window does: a character without one is written\n"
           "as '?', and said on standard error (exit status 1). hex --encode drops CR\n"
           "and LF, as the window does.\n"
           "\n"
           "Options:\n"
           "  --encode       convert plain text to the format (where \"encode: yes\")\n"
           "  --no-escape    as with \"escape Cr,Lf,Tab\" cleared in the window\n"
           "  --bytes utf-8  the byte formats take a character as its UTF-8 bytes:\n"
           "                 base64 --encode and md5 give what base64 -w0 and md5sum\n"
           "                 give for the input; decoding writes bytes that are no\n"
           "                 UTF-8 as \\XX (the byte in hex). --bytes cp1252: the default\n"
           "  --lf           write each CR LF of the result as LF\n"
           "  --list         list the formats: name, TAB, list text (a third field marks\n"
           "                 a command with arguments of its own)\n"
           "  -h, --help, --help-all\n"
           "                 show this help\n"
           "  -v, --version  show the version, copyright and licence\n"
           "  --             what follows is a file name, even if it begins with \"-\"\n"
           "\n"
           "Formats (FORMAT, the window's list text, whether --encode applies):\n" +
           formatLines() +
           "\n"
           "Commands:\n"
           "  " +
           compareUsage +
           "\n"
           "      Text Compare of the two files' texts: prints IDENT, case, ws, ws-case or\n"
           "      diff and a line break. \"-\" for one of them reads standard input.\n"
           "  " +
           sumfilesUsage +
           "\n"
           "      One checksum line per file, as the window's add file writes it: the MD5\n"
           "      digest, \" md5:\" and the name, then a line break. Every argument after\n"
           "      \"sumfiles\" is a file name (\"-\" and \"--\" too). A name that is not UTF-8\n"
           "      is read by its bytes and written with U+FFFD for each invalid byte.\n"
           "      No line, only a message on standard error, for a file that cannot be\n"
           "      read, is not a regular file, changes while being read or has a line\n"
           "      break in its name.\n"
           "\n"
           "Exit status:\n"
           "  0  success; compare: the verdict is IDENT\n"
           "  1  compare: any other verdict; sumfiles: some file got no line; the output\n"
           "     could not be written; a conversion failed; out of memory; a character\n"
           "     had no byte and was written as '?', or was a lone surrogate (which\n"
           "     UTF-8 cannot hold) and was written as U+FFFD: the result is written, and\n"
           "     standard error says how many and where the first was\n"
           "  2  a usage error, an input that cannot be read or is not valid UTF-8,\n"
           "     --encode on a format without that direction; compare: any error.\n"
           "     Invalid UTF-8 is found as the input is read: a format that converts as\n"
           "     the text arrives has then written the result of the text before it, and\n"
           "     the message gives the offset of its first byte\n"
           "\n"
           "Examples:\n"
           "  printf 'Hi' | vorlix-cli hex --encode           writes 4869\n"
           "  vorlix-cli base64 mail-part.txt > decoded.txt\n"
           "  vorlix-cli compare old.txt new.txt && echo same\n";
}

QByteArray versionText()
{
    return "vorlix-cli (Vorlix) " + QByteArray::number(versionMajor) + '.' +
           QByteArray::number(versionMinor) + '.' + QByteArray::number(versionPatch) +
           "\n"
           "Copyright (C) 2026 The Vorlix developers\n"
           "License MIT: <https://opensource.org/license/mit>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

QByteArray listText()
{
    QByteArray out;
    for (const Route &r : routes()) {
        // The first two fields are the same for every route, so a script may cut at the TABs; only
        // compare's line has a third.
        out += QByteArray(r.slug) + '\t' + QByteArray(r.listText);
        if (r.format == Format::Compare)
            out += "\tcommand: " + compareUsage;
        out += '\n';
    }
    return out;
}

int print(const QByteArray &text)
{
    QString error;
    return writeStdout(text, &error) ? exitOk : fail(exitFailed, error);
}

// ---- Commands --------------------------------------------------------------

void printMessage(const QString &title, const QString &text)
{
    // Handed to Conversion as its message sink. It only prints: a message from a converter does
    // not by itself change the exit status.
    sayError(title + QStringLiteral(": ") + text);
}

// compare: 0 IDENT, 1 any other verdict, 2 any trouble.
int compareFiles(const QList<QByteArray> &files)
{
    if (files.size() != 2) {
        return usageError(
            QStringLiteral("compare takes two files: %1").arg(QString::fromLatin1(compareUsage)));
    }
    // The first read would take standard input to its end and leave nothing for the second.
    if (isStdinName(files[0]) && isStdinName(files[1]))
        return usageError(QStringLiteral("compare: standard input can be one file only"));
    // Caught here and not left to main, which answers 1: from compare that would read as "the
    // texts differ".
    try {
        QString error;
        auto upper = readText(files[0], &error);
        if (!upper)
            return fail(exitUsage, error);
        auto lower = readText(files[1], &error);
        if (!lower)
            return fail(exitUsage, error);
        // Both texts are given away here and must not be used afterwards.
        const Verdict verdict = compText(std::move(*upper), std::move(*lower)); // no copies
        if (!writeStdout(verdictCaption(verdict).toUtf8() + '\n', &error))
            return fail(exitUsage, error);
        return verdict == Verdict::Ident ? exitOk : exitFailed;
    } catch (const std::bad_alloc &) {
        return fail(exitUsage, QStringLiteral("out of memory"));
    }
}

// Digests and writes one file at a time, so the lines of earlier files are already out when a
// later one fails. The status stays 1 once a file has been refused, whatever follows.
int sumFiles(const QList<QByteArray> &files)
{
    if (files.isEmpty()) {
        return usageError(QStringLiteral("sumfiles takes one or more files: %1")
                              .arg(QString::fromLatin1(sumfilesUsage)));
    }
    // A refused file gets no line, only a message; the others still do.
    int code = exitOk;
    for (const QByteArray &name : files) {
        // The file is found by its raw bytes, while the line carries the decoded name, where an
        // invalid byte shows as U+FFFD.
        const FileSumLine sum = fileSumLine(name, nameText(name));
        if (sum.status != FileSumLine::Added) {
            code = fail(exitFailed, QStringLiteral("%1: %2").arg(messageName(name), sum.reason));
            continue;
        }
        QString error;
        // Ends the whole run, unlike a refused file: if standard output fails, the lines of the
        // remaining files have nowhere to go.
        if (!writeStdout(sum.line.toUtf8() + '\n', &error))
            return fail(exitFailed, error);
    }
    return code;
}

// Says on stderr what could not be written as it is; true when anything.
bool reportLoss(const cli::Conversion &conversion, const TextWriter &writer)
{
    // At least four hex digits, filled with zeros: 0xE9 gives U+00E9, 0x1F600 gives U+1F600.
    const auto codePoint = [](char32_t c) {
        return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    };
    // The first two counts concern the input, the third the result. At most one of the first two
    // is above zero: Conversion looks for characters missing from the code page only without
    // --bytes utf-8, and records lone surrogates of the input only with it.
    const cli::Loss &page = conversion.codePageLoss();
    if (page.count > 0) {
        sayError(QStringLiteral("%1 character(s) have no Windows-1252 byte and were taken as "
                                "'?' (--bytes utf-8 keeps them); the first, %2, is at byte %3 "
                                "of the input")
                     .arg(page.count)
                     .arg(codePoint(page.first))
                     .arg(page.firstAt));
    }
    const cli::Loss &bytes = conversion.byteLoss();
    if (bytes.count > 0) {
        sayError(QStringLiteral("%1 lone surrogate(s) have no UTF-8 bytes and were taken as "
                                "U+FFFD; the first, %2, is at byte %3 of the input")
                     .arg(bytes.count)
                     .arg(codePoint(bytes.first))
                     .arg(bytes.firstAt));
    }
    if (writer.loneSurrogates() > 0) {
        sayError(QStringLiteral("%1 lone surrogate(s) in the result, which UTF-8 cannot hold, "
                                "were written as U+FFFD; the first at byte %2 of the output")
                     .arg(writer.loneSurrogates())
                     .arg(writer.firstLoneSurrogateAt()));
    }
    return page.count > 0 || bytes.count > 0 || writer.loneSurrogates() > 0;
}

// Checks the arguments before opening the input, so a usage error reads and writes nothing. After
// the pipeline the outcomes are ranked: a failed write first, then a failed read, then characters
// lost.
int convert(const Route &route, const Arguments &args)
{
    if (args.encode && !route.encode) {
        return usageError(
            QStringLiteral("%1 has no encode direction").arg(QLatin1StringView(route.slug)));
    }
    if (!args.bytes.isEmpty() && !cli::readsBytes(route)) {
        return usageError(QStringLiteral("--bytes goes with the byte formats hex, urlhex, base64 "
                                         "and md5, not %1")
                              .arg(QLatin1StringView(route.slug)));
    }
    if (args.operands.size() > 1) {
        return usageError(
            QStringLiteral("unexpected argument: %1").arg(messageName(args.operands[1])));
    }
    // value(0) gives an empty name when there is no operand, which openInput takes as standard
    // input.
    const QByteArray name = args.operands.value(0);
    QString error;
    const int fd = openInput(name, &error);
    if (fd < 0)
        return fail(exitUsage, error);

    // Shared with runPipeline, and still needed here afterwards for its failure and offset.
    auto reader = std::make_shared<TextReader>(fd);
    TextWriter writer(STDOUT_FILENO, args.lf);
    cli::Conversion conversion(route, args.encode ? Direction::Encode : Direction::Decode,
                               !args.noEscape,
                               args.bytes == "utf-8" ? cli::Bytes::Utf8 : cli::Bytes::Cp1252,
                               printMessage, reader->sizeHint());
    bool outputClosed = false;
    PipelineSteps steps;
    // This must be asked first, since needsPrepare is true for these routes as well and would put
    // their pieces through one after another. md5 with code page bytes can prepare alone, as it
    // only counts. hex --encode cannot: what it encodes depends on the pieces before. With
    // neither, both steps stay empty.
    if (conversion.preparesAlone())
        steps.prepareAlone = [&](TextPiece &piece) { return conversion.prepareAlone(piece); };
    else if (conversion.needsPrepare())
        steps.prepare = [&](TextPiece &piece) { conversion.prepare(piece); };
    steps.feed = [&](QStringView text, QString &out) { conversion.feed(text, out); };
    steps.readyAlone = [&](QStringView text, ReadyPiece &ready) {
        conversion.readyAlone(text, ready);
    };
    steps.feedReady = [&](QStringView text, ReadyPiece &ready, QString &out) {
        return conversion.feedReady(text, ready, out);
    };
    // A whole text that could not be read has no result; a stream has
    // written the result of the valid text before the failure, and ends it.
    steps.finish = [&](QString &out) {
        return !(reader->failure() && conversion.wholeText()) && conversion.finish(out);
    };
    // The byte view's translation runs on the writing side, in order.
    steps.shape = [&](QString text) {
        if (!conversion.translates())
            return writer.hold(std::move(text));
        QString translated;
        conversion.translate(text, translated);
        return writer.hold(std::move(translated));
    };
    // The UTF-8 is made when this step is called, and the function it returns only writes.
    // `encoded` is held by value in that function, which therefore does not touch `text` again.
    steps.encode = [&](QStringView text) {
        return [&, encoded = encodeUtf8(text)] {
            // Remembers why the write failed: nothing was attempted on a closed stream, so the
            // writer has no error to show for it.
            outputClosed = closedStreams.out;
            return !outputClosed && writer.putEncoded(encoded);
        };
    };
    PipelineEnd end = PipelineEnd::Done;
    try {
        end = runPipeline(reader, steps);
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &e) {
        return fail(exitFailed,
                    QStringLiteral("conversion failed: %1").arg(QString::fromUtf8(e.what())));
    }
    // Only now is it known that no more pieces come, so what translate held back can be settled.
    // If a decoded result ends in the bytes E2 82 without a third, they have waited in case it
    // followed, and are now written as one "\XX" each. It also runs after a failed read, for the
    // text before the failure, and must precede writer.finish.
    if (end != PipelineEnd::WriteFailed && conversion.translates()) {
        QString translated;
        conversion.endTranslation(translated);
        if (!translated.isEmpty() && (closedStreams.out || !writer.write(translated))) {
            outputClosed = closedStreams.out;
            end = PipelineEnd::WriteFailed;
        }
    }
    if (end != PipelineEnd::WriteFailed && !outputClosed && !writer.finish())
        end = PipelineEnd::WriteFailed;
    // Comes before the reports of loss and of a failed read, which are then not made.
    if (end == PipelineEnd::WriteFailed) {
        return fail(exitFailed,
                    outputClosed
                        ? QStringLiteral("cannot write the output: standard output is closed")
                        : QStringLiteral("cannot write the output: %1")
                              .arg(qt_error_string(writer.error())));
    }
    // Reported before the read failure is looked at, so both messages appear when both happened;
    // the status is then 2, not 1.
    const bool lost = reportLoss(conversion, writer);
    if (reader->failure()) {
        return fail(exitUsage, readFailureText(name, *reader->failure(), reader->error(),
                                               reader->failureOffset()));
    }
    return lost ? exitFailed : exitOk;
}

// The order sets what wins: a mistake in the options beats --help, then come --help, --version and
// --list, and only then is a command required.
int run(int argc, char **argv)
{
    const Arguments args = parseArguments(argc, argv);
    if (!args.error.isEmpty())
        return usageError(args.error);
    if (args.help)
        return print(helpText());
    if (args.version)
        return print(versionText());
    if (args.list)
        return print(listText());
    if (args.command.isEmpty())
        return usageError(QStringLiteral("no format given"));

    const bool isCommand = args.command == "sumfiles" || args.command == "compare";
    // For sumfiles this sees only options given before the word: "--lf sumfiles a" is refused,
    // while "sumfiles --lf a" digests two files, --lf and a.
    if (isCommand && (args.encode || args.noEscape || args.lf || !args.bytes.isEmpty())) {
        return usageError(
            QStringLiteral("--encode, --no-escape, --bytes and --lf go with a FORMAT, not %1")
                .arg(messageName(args.command)));
    }
    if (args.command == "sumfiles")
        return sumFiles(args.operands);
    // Has to come before the lookup below: routes() holds Text Compare too, and convert would
    // treat it as a format reading one input.
    if (args.command == "compare")
        return compareFiles(args.operands);
    const Route *route = routeBySlug(QString::fromUtf8(args.command));
    if (!route) {
        return usageError(
            QStringLiteral("unknown format: %1 (see --list)").arg(messageName(args.command)));
    }
    return convert(*route, args);
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come first. A file opened earlier could already have taken the number of a closed
    // stream, which would then pass for open.
    holdClosedStreams();
    // The heap keeps a conversion's freed buffers for reuse: fresh pages
    // cost more than most conversions.
    keepFreedMemoryForReuse();
    try {
        b64Init(b64StandardAlphabet()); // as the window's start-up does, before any conversion
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        return fail(exitFailed, QStringLiteral("out of memory"));
    }
}
