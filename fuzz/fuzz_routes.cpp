// Every route of the table, either direction, either escape option, on any
// text: no crash, no leak, no sanitizer report, and the promises every route
// keeps.

#include "routecase.h"

namespace {

using namespace vorlix;
using namespace vorlix::fuzz;

bool hasLoneSurrogate(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            ++i;
        else if (s.at(i).isSurrogate())
            return true;
    }
    return false;
}

// A copy that shares no data with `s`, to see whether a route wrote into it.
QString deepCopy(const QString &s)
{
    return QString(s.constData(), s.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Input in;
    if (!splitInput(data, size, &in))
        return 0;
    const Case c = caseOf(in);
    const Panes panes = panesOf(c, c.text);
    const Panes before{deepCopy(panes.upper), deepCopy(panes.lower)};
    QString message;
    const auto result = run(c, panes, &message);

    if (panes.upper != before.upper || panes.lower != before.lower)
        fail("the route changed a pane's text", c.text, panes.upper + u'|' + panes.lower,
             before.upper + u'|' + before.lower);
    // The Base64 decoder speaks only when memory runs out.
    if (!message.isEmpty())
        fail("a message on a small input", c.text, message, QString());

    const bool decode = c.direction == Direction::Decode;
    const bool hasDirection = decode || c.route->encode != nullptr;
    QString input = decode ? panes.upper : panes.lower;
    if (decode)
        input.remove(u' ');
    const bool expectResult = hasDirection && !input.isEmpty();
    if (result.has_value() != expectResult)
        fail("the empty-input rule", c.text, result ? result->text : QStringLiteral("(none)"),
             expectResult ? QStringLiteral("(a result)") : QStringLiteral("(none)"));
    if (!result)
        return 0;

    // Only Regedit Hex decoding builds characters from code units it reads as
    // hex; every other route keeps whole characters whole.
    const bool mayMakeLoneSurrogates = c.route->format == Format::RegHex && decode;
    if (!mayMakeLoneSurrogates && !hasLoneSurrogate(panes.upper) &&
        !hasLoneSurrogate(panes.lower) && hasLoneSurrogate(result->text))
        fail("a lone surrogate out of whole characters", c.text, result->text, QString());

    const auto again = run(c, panes, &message);
    if (!again || again->text != result->text || again->verdict != result->verdict)
        fail("a second run differs", c.text, again ? again->text : QString(), result->text);
    const auto owned = runOwned(c, panes, &message);
    if (!owned || owned->text != result->text || owned->verdict != result->verdict)
        fail("the only copy converts otherwise than a shared one", c.text,
             owned ? owned->text : QString(), result->text);
    return 0;
}
