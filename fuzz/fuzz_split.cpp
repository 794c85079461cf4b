// Every route that streams, fed its input in pieces where the fuzzer says:
// the result, the message and whether there is a result at all must be what
// the whole text gives.
//
// After the selector and flag bytes of every route target: one byte, the
// number of piece lengths that follow (at most 31), then the lengths, one
// byte each (0 is an empty piece), then the text. The lengths are used in
// turn, again and again, until the text is used up. The pieces are fed, and
// then again readied alone and offered to feedReady first (a piece then ends
// where a character does, as vorlix-cli's reader's pieces do).

#include "routecase.h"

#include <vector>

namespace {

using namespace vorlix;
using namespace vorlix::fuzz;

struct Outcome
{
    std::optional<QString> text;
    QString message;
    bool operator==(const Outcome &) const = default;
};

QString shown(const Outcome &o)
{
    return (o.text ? *o.text : QStringLiteral("(no result)")) + QStringLiteral(" | ") + o.message;
}

// Takes the piece lengths off the front of the payload.
std::vector<qsizetype> takeLengths(QByteArray *payload)
{
    std::vector<qsizetype> lengths;
    if (payload->isEmpty())
        return lengths;
    const qsizetype count =
        std::min<qsizetype>(std::uint8_t(payload->at(0)) % 32, payload->size() - 1);
    bool any = false;
    for (qsizetype i = 0; i < count; ++i) {
        lengths.push_back(std::uint8_t(payload->at(1 + i)));
        any = any || lengths.back() > 0;
    }
    if (!any)
        lengths.push_back(1); // so the text is used up
    payload->remove(0, 1 + count);
    return lengths;
}

Outcome inPieces(const Case &c, const QString &text, const std::vector<qsizetype> &lengths,
                 bool readied)
{
    Outcome o;
    const auto stream = openStream(*c.route, c.direction, c.escape,
                                   [&o](const QString &title, const QString &body) {
                                       o.message = title + QStringLiteral(": ") + body;
                                   });
    QString out;
    for (qsizetype at = 0, k = 0; at < text.size(); ++k) {
        qsizetype size = std::min(lengths[size_t(k) % lengths.size()], text.size() - at);
        if (readied && size > 0 && at + size < text.size() &&
            QChar::isHighSurrogate(text[at + size - 1].unicode()) &&
            QChar::isLowSurrogate(text[at + size].unicode()))
            ++size;
        const QStringView piece = QStringView(text).sliced(at, size);
        ReadyPiece ready;
        if (readied)
            stream->readyAlone(piece, ready);
        if (!readied || !stream->feedReady(piece, ready, out))
            stream->feed(piece, out);
        at += size;
    }
    if (stream->finish(out))
        o.text = out;
    else if (!out.isEmpty())
        o.text = QStringLiteral("(no result, but written: ") + out + u')';
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Input in;
    if (!splitInput(data, size, &in))
        return 0;
    const std::vector<qsizetype> lengths = takeLengths(&in.payload);
    const Case c = caseOf(in);
    if (!openStream(*c.route, c.direction, c.escape, {}))
        return 0; // the route needs its whole text
    const Panes panes = panesOf(c, c.text);
    const QString &input = c.direction == Direction::Decode ? panes.upper : panes.lower;

    Outcome whole;
    if (const auto result = run(c, panes, &whole.message))
        whole.text = result->text;
    const Outcome pieces = inPieces(c, input, lengths, false);
    if (pieces != whole)
        fail("pieces differ from the whole text", input, shown(pieces), shown(whole));
    const Outcome readied = inPieces(c, input, lengths, true);
    if (readied != whole)
        fail("readied pieces differ from the whole text", input, shown(readied), shown(whole));
    return 0;
}
