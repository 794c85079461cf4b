#pragma once

#include "core/messagesink.h"
#include "core/piecestream.h"
#include "text/stopcheck.h"
#include "tools/compare.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>

namespace vorlix {

// The sixteen formats, in list order.
enum class Format {
    Hex,
    UrlHex,
    Html,
    SumCompare,
    Md5,
    Base64,
    Count,
    Compare,
    Uniq,
    RevLines,
    Lower,
    Upper,
    Trim,
    Reverse,
    RegHex,
    Lines2Tab,
};

enum class Direction { Decode, Encode };

// What the decode path hands a route: the upper pane trimmed of spaces (T) or
// whole (U). The encode path always hands the whole lower pane (V).
enum class DecodeInput { Trimmed, Whole };

struct RouteArgs
{
    QString input; // T, U or V, as the route asks
    QString other; // whole text of the other pane: the lower one when decoding
    bool escape = true;
    MessageSink message;
    // Asked by the converter as it goes; true: the run is superseded, and
    // what the converter returns then is dropped.
    StopAsked stop;
};

struct RouteResult
{
    QString text;                   // what goes into the output pane
    std::optional<Verdict> verdict; // set by the compare route only
};

// A converter may take the input away: when it holds the only reference, a
// converter that writes in place then needs no copy of it.
using Converter = RouteResult (*)(RouteArgs &&);

// A fresh stream of one direction, for the escape option and the message
// sink. It converts the input it is fed as it stands: the trim and the
// empty-input rule are openStream's.
using StreamFactory = std::unique_ptr<PieceStream> (*)(bool escape, const MessageSink &message);

// One direction of a route: a converter that needs its whole text at once,
// or a stream, whose whole-text result is the stream fed one piece. Empty
// (== nullptr) when the route has no such direction.
struct Way
{
    Converter whole = nullptr;
    StreamFactory stream = nullptr;

    constexpr Way() = default;
    constexpr Way(std::nullptr_t) {}
    constexpr Way(Converter c)
        : whole(c)
    {}
    constexpr Way(StreamFactory s)
        : stream(s)
    {}
    constexpr explicit operator bool() const { return whole != nullptr || stream != nullptr; }
    constexpr bool operator==(std::nullptr_t) const { return !bool(*this); }
};

struct Route
{
    Format format;
    const char *slug;     // vorlix-cli's name of the format
    const char *listText; // the format list's text
    bool forced;          // selecting it ticks and locks the decode direction
    DecodeInput decodeInput;
    Way decode;
    Way encode; // nullptr: no encode direction
};

// Every format, in list order. The one place that knows which converter a
// format runs, on which input, in which direction.
std::span<const Route> routes();

// The route of a slug, or nullptr.
const Route *routeBySlug(QStringView slug);

// Runs one direction of a route on the two panes' texts, with the empty-input
// rule: nullopt when the input (T for decode, V for encode) is empty, or when
// the route has no such direction. Exceptions from the converter pass through.
// The texts are taken by value: a caller that moves in the only reference to
// the input (vorlix-cli) lets an in-place converter work without a copy.
// A streaming route runs its stream: fed the text in one piece, or, when
// `stop` can be requested, as feedStream feeds it, so a superseded run ends
// early, with nullopt. A route that needs its whole text at once asks `stop`
// as it goes, and ends early as well.
std::optional<RouteResult> runRoute(const Route &route, Direction direction, QString upper,
                                    QString lower, bool escape, const MessageSink &message,
                                    const std::stop_token &stop = {});

// The stream of one direction of a route, fed the pane text as it stands: it
// trims the decode input where the route takes T and keeps the empty-input
// rule itself (spaces at the end of what came so far are held back until a
// non-space or the end decides). Its result, for any pieces, is runRoute's.
// nullptr when the route needs its whole text at once (Sort+Unique, Reverse
// Lines, Reverse, the compares) or has no such direction.
std::unique_ptr<PieceStream> openStream(const Route &route, Direction direction, bool escape,
                                        const MessageSink &message);

// Feeds `parts`, one input in order, to a fresh `stream` in pieces of 64 K
// characters with `stop` looked at before each: nullopt when stopped, or
// when the stream has no result. The result never grows by a copy inside
// the heap, so another thread's allocation does not wait on one. After each
// piece `written`, when set, is shown the result so far.
std::optional<RouteResult> feedStream(PieceStream &stream, std::span<const QStringView> parts,
                                      const std::stop_token &stop,
                                      const std::function<void(QStringView)> &written = {});

} // namespace vorlix
