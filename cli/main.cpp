// vorlix-cli: the window's conversions on files and standard streams.
//
// Arguments are read as the bytes the shell gave: a file name that is not
// UTF-8 still opens, and is shown decoded (each invalid byte as U+FFFD).

#include "checksum/sumcompare.h"
#include "codecs/base64.h"
#include "core/heaptuning.h"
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
#include <new>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

using namespace vorlix;

namespace {

constexpr int exitOk = 0;
constexpr int exitFailed = 1;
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

ClosedStreams closedStreams;

void holdClosedStreams()
{
    const auto hold = [](int fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            return false;
        const int got = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (got != fd && got >= 0)
            ::close(got);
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

void sayError(const QString &message)
{
    const QByteArray line = "vorlix-cli: " + message.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

int fail(int code, const QString &message)
{
    sayError(message);
    return code;
}

// Writes to stdout through `write`; false with `error` set when it cannot.
template <typename Write> bool writeOutput(Write write, QString *error)
{
    if (closedStreams.out) {
        *error = QStringLiteral("cannot write the output: standard output is closed");
        return false;
    }
    if (!write()) {
        *error = QStringLiteral("cannot write the output: %1").arg(qt_error_string(errno));
        return false;
    }
    return true;
}

// Writes all of `bytes` to stdout; false with `error` set when it cannot.
bool writeStdout(const QByteArray &bytes, QString *error)
{
    if (bytes.isEmpty())
        return true;
    return writeOutput([&] { return writeBytes(STDOUT_FILENO, bytes.constData(), bytes.size()); },
                       error);
}

// Writes a result to stdout as UTF-8; false with `error` set when it cannot.
bool writeText(QStringView text, QString *error)
{
    if (text.isEmpty())
        return true;
    return writeOutput([&] { return writeUtf8(STDOUT_FILENO, text); }, error);
}

bool isStdinName(const QByteArray &name)
{
    return name.isEmpty() || name == "-";
}

// The text of a named file, or of stdin when the name is empty or "-", which
// must be UTF-8.
std::optional<QString> readText(const QByteArray &name, QString *error)
{
    const bool isStdin = isStdinName(name);
    if (isStdin && closedStreams.in) {
        *error = QStringLiteral("cannot read the input: standard input is closed");
        return std::nullopt;
    }
    const int fd = isStdin ? STDIN_FILENO : ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("%1: %2").arg(messageName(name), qt_error_string(errno));
        return std::nullopt;
    }
    Utf8Read read = readUtf8(fd);
    if (!isStdin)
        ::close(fd);
    if (read.failure == ReadFailure::Unreadable) {
        const QString reason = qt_error_string(read.error);
        *error = isStdin ? QStringLiteral("cannot read standard input: %1").arg(reason)
                         : QStringLiteral("%1: %2").arg(messageName(name), reason);
        return std::nullopt;
    }
    if (read.failure == ReadFailure::NotUtf8) {
        *error = isStdin ? QStringLiteral("input is not valid UTF-8")
                         : QStringLiteral("%1: input is not valid UTF-8").arg(messageName(name));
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
    QByteArray command;         // a format's name, compare or sumfiles; empty if none
    QList<QByteArray> operands; // what follows the command, as the shell gave it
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
        } else if (a.error.isEmpty()) {
            a.error = QStringLiteral("unknown option: %1 (see --help)").arg(messageName(arg));
        }
    }
    return a;
}

// ---- Help ------------------------------------------------------------------

QByteArray padded(const QByteArray &text, qsizetype width)
{
    return text.leftJustified(width, ' ') + ' ';
}

QByteArray formatLines()
{
    QByteArray out;
    for (const Route &r : routes()) {
        out += "  " + padded(r.slug, 11) + padded(r.listText, 24);
        if (r.format == Format::Compare)
            out += "a command: " + compareUsage;
        else
            out += r.encode ? "encode: yes" : "encode: no";
        out += '\n';
    }
    return out;
}

QByteArray helpText()
{
    return "Usage:\n"
           "  vorlix-cli FORMAT [--encode] [--no-escape] [FILE]\n"
           "  " +
           compareUsage + "\n  " + sumfilesUsage +
           "\n"
           "  vorlix-cli --list | --help | --version\n"
           "\n"
           "Runs Vorlix's conversions. FORMAT reads FILE (standard input when FILE is\n"
           "absent or \"-\") whole as UTF-8, as the window's input pane, and writes exactly\n"
           "the result to standard output as UTF-8: nothing is added, not even a final\n"
           "line break. An empty input writes nothing.\n"
           "\n"
           "Options:\n"
           "  --encode       convert plain text to the format (where \"encode: yes\")\n"
           "  --no-escape    as with \"escape Cr,Lf,Tab\" cleared in the window\n"
           "  --list         list the formats: name, TAB, list text (a third field marks\n"
           "                 a command with arguments of its own)\n"
           "  -h, --help, --help-all\n"
           "                 show this help\n"
           "  -v, --version  show the version\n"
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
           "     could not be written; a conversion failed; out of memory\n"
           "  2  a usage error, an input that cannot be read or is not valid UTF-8,\n"
           "     --encode on a format without that direction; compare: any error\n"
           "\n"
           "Examples:\n"
           "  printf 'Hi' | vorlix-cli hex --encode           writes 4869\n"
           "  vorlix-cli base64 mail-part.txt > decoded.txt\n"
           "  vorlix-cli compare old.txt new.txt && echo same\n";
}

QByteArray versionText()
{
    return "vorlix-cli " + QByteArray::number(versionMajor) + '.' +
           QByteArray::number(versionMinor) + '.' + QByteArray::number(versionPatch) + '\n';
}

QByteArray listText()
{
    QByteArray out;
    for (const Route &r : routes()) {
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
    sayError(title + QStringLiteral(": ") + text);
}

// compare: 0 IDENT, 1 any other verdict, 2 any trouble.
int compareFiles(const QList<QByteArray> &files)
{
    if (files.size() != 2) {
        return fail(
            exitUsage,
            QStringLiteral("compare takes two files: %1").arg(QString::fromLatin1(compareUsage)));
    }
    if (isStdinName(files[0]) && isStdinName(files[1]))
        return fail(exitUsage, QStringLiteral("compare: standard input can be one file only"));
    try {
        QString error;
        auto upper = readText(files[0], &error);
        if (!upper)
            return fail(exitUsage, error);
        auto lower = readText(files[1], &error);
        if (!lower)
            return fail(exitUsage, error);
        const Verdict verdict = compText(std::move(*upper), std::move(*lower)); // no copies
        if (!writeStdout(verdictCaption(verdict).toUtf8() + '\n', &error))
            return fail(exitUsage, error);
        return verdict == Verdict::Ident ? exitOk : exitFailed;
    } catch (const std::bad_alloc &) {
        return fail(exitUsage, QStringLiteral("out of memory"));
    }
}

int sumFiles(const QList<QByteArray> &files)
{
    if (files.isEmpty()) {
        return fail(exitUsage, QStringLiteral("sumfiles takes one or more files: %1")
                                   .arg(QString::fromLatin1(sumfilesUsage)));
    }
    // A refused file gets no line, only a message; the others still do.
    int code = exitOk;
    for (const QByteArray &name : files) {
        const FileSumLine sum = fileSumLine(name, nameText(name));
        if (sum.status != FileSumLine::Added) {
            code = fail(exitFailed, QStringLiteral("%1: %2").arg(messageName(name), sum.reason));
            continue;
        }
        QString error;
        if (!writeStdout(sum.line.toUtf8() + '\n', &error))
            return fail(exitFailed, error);
    }
    return code;
}

int convert(const Route &route, const Arguments &args)
{
    if (args.encode && !route.encode) {
        return fail(
            exitUsage,
            QStringLiteral("%1 has no encode direction").arg(QLatin1StringView(route.slug)));
    }
    if (args.operands.size() > 1) {
        return fail(exitUsage,
                    QStringLiteral("unexpected argument: %1").arg(messageName(args.operands[1])));
    }
    QString error;
    auto text = readText(args.operands.value(0), &error);
    if (!text)
        return fail(exitUsage, error);

    // The CLI has no second pane: the other pane is empty. The text is moved
    // in, so a converter that works in place needs no copy of it.
    QString upper = args.encode ? QString() : std::move(*text);
    QString lower = args.encode ? std::move(*text) : QString();
    text.reset();
    std::optional<RouteResult> result;
    try {
        result = runRoute(route, args.encode ? Direction::Encode : Direction::Decode,
                          std::move(upper), std::move(lower), !args.noEscape, printMessage);
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &e) {
        return fail(exitFailed,
                    QStringLiteral("conversion failed: %1").arg(QString::fromUtf8(e.what())));
    }
    if (!result)
        return exitOk; // empty input: nothing to write, as in the window
    if (!writeText(result->text, &error))
        return fail(exitFailed, error);
    return exitOk;
}

int run(int argc, char **argv)
{
    const Arguments args = parseArguments(argc, argv);
    if (!args.error.isEmpty())
        return fail(exitUsage, args.error);
    if (args.help)
        return print(helpText());
    if (args.version)
        return print(versionText());
    if (args.list)
        return print(listText());
    if (args.command.isEmpty())
        return fail(exitUsage, QStringLiteral("no format given (see --help)"));

    const bool isCommand = args.command == "sumfiles" || args.command == "compare";
    if (isCommand && (args.encode || args.noEscape)) {
        return fail(exitUsage, QStringLiteral("--encode and --no-escape go with a FORMAT, not %1")
                                   .arg(messageName(args.command)));
    }
    if (args.command == "sumfiles")
        return sumFiles(args.operands);
    if (args.command == "compare")
        return compareFiles(args.operands);
    const Route *route = routeBySlug(QString::fromUtf8(args.command));
    if (!route) {
        return fail(
            exitUsage,
            QStringLiteral("unknown format: %1 (see --list)").arg(messageName(args.command)));
    }
    return convert(*route, args);
}

} // namespace

int main(int argc, char *argv[])
{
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
