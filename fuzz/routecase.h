#pragma once

// What the route targets read from their input: a route of the table, a
// direction, the escape option and the two panes' texts.

#include "fuzzinput.h"

#include "codecs/base64.h"
#include "core/routes.h"

#include <optional>
#include <utility>

namespace vorlix::fuzz {

struct Case
{
    const Route *route = nullptr;
    Direction direction = Direction::Decode;
    bool escape = false;
    bool split = false; // the other pane, which only the compare reads, takes half
    QString text;
};

struct Panes
{
    QString upper;
    QString lower;
};

// Flags: bit 0 encode, bit 1 escape option, bit 2 UTF-16 text, bit 3 split.
inline Case caseOf(const Input &in)
{
    static const bool initialised = [] {
        b64Init(b64StandardAlphabet());
        return true;
    }();
    (void)initialised;
    const auto table = routes();
    Case c;
    c.route = &table[in.selector % table.size()];
    c.direction = (in.flags & 1) != 0 ? Direction::Encode : Direction::Decode;
    c.escape = (in.flags & 2) != 0;
    c.split = (in.flags & 8) != 0;
    c.text = textOf(in.payload, (in.flags & 4) != 0);
    return c;
}

// The input pane gets the text, or its first half when the other pane takes
// the second.
inline Panes panesOf(const Case &c, const QString &text)
{
    QString input = text;
    QString other;
    if (c.split) {
        input = text.left(text.size() / 2);
        other = text.mid(text.size() / 2);
    }
    if (c.direction == Direction::Decode)
        return {input, other};
    return {other, input};
}

// Runs the case on the panes' texts as shared copies, the way the window
// hands them over.
inline std::optional<RouteResult> run(const Case &c, const Panes &p, QString *message)
{
    return runRoute(*c.route, c.direction, p.upper, p.lower, c.escape,
                    [message](const QString &title, const QString &body) {
                        *message = title + QStringLiteral(": ") + body;
                    });
}

// The same on copies of their own, moved in as the only references, the way
// vorlix-cli hands them over: a converter that writes where it reads does so.
inline std::optional<RouteResult> runOwned(const Case &c, const Panes &p, QString *message)
{
    QString upper(p.upper.constData(), p.upper.size());
    QString lower(p.lower.constData(), p.lower.size());
    return runRoute(*c.route, c.direction, std::move(upper), std::move(lower), c.escape,
                    [message](const QString &title, const QString &body) {
                        *message = title + QStringLiteral(": ") + body;
                    });
}

} // namespace vorlix::fuzz
