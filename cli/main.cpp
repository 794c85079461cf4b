// vorlix-cli: the window's conversions on stdin/stdout.

#include "app/routes.h"
#include "checksum/md5.h"
#include "checksum/sumcompare.h"
#include "version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>

#include <cstdio>
#include <exception>
#include <optional>

using namespace vorlix;

namespace {

constexpr int exitOk = 0;
constexpr int exitFailed = 1;
constexpr int exitUsage = 2;

int fail(int code, const QString &message)
{
    std::fprintf(stderr, "vorlix-cli: %s\n", message.toUtf8().constData());
    return code;
}

bool writeStdout(const QByteArray &bytes)
{
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) ==
               size_t(bytes.size()) &&
           std::fflush(stdout) == 0;
}

// Strict UTF-8, a leading byte order mark kept as a character. Stateless, so
// a sequence cut off at the end is an error too.
std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom |
                                                     QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// UTF-8 of a result; a lone surrogate cannot be written and becomes U+FFFD.
QByteArray encodeUtf8(QString text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            text[i] = QChar::ReplacementCharacter;
        }
    }
    return text.toUtf8();
}

std::optional<QByteArray> readFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return file.readAll();
}

std::optional<QString> readText(const QString &path, QString *error)
{
    const auto bytes = readFile(path, error);
    if (!bytes)
        return std::nullopt;
    auto text = decodeUtf8(*bytes);
    if (!text)
        *error = QStringLiteral("%1: input is not valid UTF-8").arg(path);
    return text;
}

void printMessage(const QString &title, const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), text.toUtf8().constData());
}

int listFormats()
{
    QByteArray out;
    for (const Route &r : routes())
        out += QByteArray(r.slug) + '\t' + QByteArray(r.listText) + '\n';
    return writeStdout(out) ? exitOk : exitFailed;
}

int compareFiles(const QStringList &files)
{
    if (files.size() != 2)
        return fail(exitUsage, QStringLiteral("compare takes two files: UPPER_FILE LOWER_FILE"));
    QString error;
    const auto upper = readText(files[0], &error);
    if (!upper)
        return fail(exitUsage, error);
    const auto lower = readText(files[1], &error);
    if (!lower)
        return fail(exitUsage, error);
    const QString caption = verdictCaption(compText(*upper, *lower));
    return writeStdout(caption.toUtf8() + '\n') ? exitOk : exitFailed;
}

int sumFiles(const QStringList &files)
{
    if (files.isEmpty())
        return fail(exitUsage, QStringLiteral("sumfiles takes one or more files"));
    // An unreadable file gets no line, only a message; the others still do.
    int code = exitOk;
    for (const QString &path : files) {
        const FileDigest d = md5File(path);
        if (d.status != MDStatus::Ok) {
            fail(exitFailed, QStringLiteral("%1: %2").arg(path, d.error));
            code = exitFailed;
            continue;
        }
        if (!writeStdout(sumLine(d.digest, path).toUtf8() + '\n'))
            return exitFailed;
    }
    return code;
}

int convert(const Route &route, bool encode, bool escape)
{
    if (encode && !route.encode) {
        return fail(
            exitUsage,
            QStringLiteral("%1 has no encode direction").arg(QLatin1StringView(route.slug)));
    }
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return fail(exitFailed, QStringLiteral("cannot read standard input"));
    const auto text = decodeUtf8(in.readAll());
    if (!text)
        return fail(exitUsage, QStringLiteral("input is not valid UTF-8"));

    // The CLI has no second pane: the other pane is empty.
    const QString upper = encode ? QString() : *text;
    const QString lower = encode ? *text : QString();
    std::optional<RouteResult> result;
    try {
        result = runRoute(route, encode ? Direction::Encode : Direction::Decode, upper, lower,
                          escape, printMessage);
    } catch (const std::exception &e) {
        return fail(exitFailed,
                    QStringLiteral("conversion failed: %1").arg(QString::fromUtf8(e.what())));
    }
    if (!result)
        return exitOk; // empty input: nothing to write, as in the window
    return writeStdout(encodeUtf8(result->text)) ? exitOk : exitFailed;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    b64Init(b64StandardAlphabet()); // as the window's start-up does, before any conversion
    QCoreApplication::setApplicationName(QStringLiteral("vorlix-cli"));
    QCoreApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(versionMajor).arg(versionMinor).arg(versionPatch));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Runs Vorlix's conversions on standard input and writes the result to standard output.\n"
        "  vorlix-cli FORMAT [--encode] [--no-escape] < input > output\n"
        "  vorlix-cli compare UPPER_FILE LOWER_FILE\n"
        "  vorlix-cli sumfiles FILE...\n"
        "  vorlix-cli --list"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption encodeOption(QStringLiteral("encode"),
                                          QStringLiteral("Convert plain text to the format."));
    const QCommandLineOption noEscapeOption(
        QStringLiteral("no-escape"), QStringLiteral("As with \"escape Cr,Lf,Tab\" cleared."));
    const QCommandLineOption listOption(QStringLiteral("list"),
                                        QStringLiteral("List the formats: slug and list text."));
    parser.addOptions({encodeOption, noEscapeOption, listOption});
    parser.addPositionalArgument(
        QStringLiteral("format"),
        QStringLiteral("A format slug (see --list), compare or sumfiles."));
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("The files of compare and sumfiles."),
                                 QStringLiteral("[files...]"));

    if (!parser.parse(QCoreApplication::arguments()))
        return fail(exitUsage, parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(exitOk);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (parser.isSet(listOption))
        return listFormats();

    QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        return fail(exitUsage, QStringLiteral("no format given (see --help)"));
    const QString command = args.takeFirst();
    if (command == u"sumfiles")
        return sumFiles(args);
    if (command == u"compare")
        return compareFiles(args);
    const Route *route = routeBySlug(command);
    if (!route)
        return fail(exitUsage, QStringLiteral("unknown format: %1 (see --list)").arg(command));
    if (!args.isEmpty())
        return fail(exitUsage, QStringLiteral("unexpected argument: %1").arg(args.first()));
    return convert(*route, parser.isSet(encodeOption), !parser.isSet(noEscapeOption));
}
