#include "core/routes.h"

#include "checksum/md5.h"
#include "checksum/sumcompare.h"
#include "codecs/base64.h"
#include "codecs/hexsig.h"
#include "codecs/htmlentities.h"
#include "codecs/reghex.h"
#include "codecs/urlhex.h"
#include "text/codepage.h"
#include "text/stringkit.h"
#include "tools/chartools.h"
#include "tools/compare.h"
#include "tools/linetools.h"

#include <array>

namespace vorlix {

namespace {

// Adapt a converter of one text (and the escape option) to a route.
template <auto f> RouteResult plain(RouteArgs &&a)
{
    return {f(std::move(a.input)), std::nullopt};
}

template <auto f> RouteResult escaped(RouteArgs &&a)
{
    return {f(std::move(a.input), a.escape), std::nullopt};
}

RouteResult base64Decode(RouteArgs &&a)
{
    return {b64DecodeEscaped(std::move(a.input), a.escape, a.message), std::nullopt};
}

// Compare converts nothing: the output pane gets its own text back. Its input
// is the whole upper pane when decoding, the whole lower one when encoding.
RouteResult compareDecode(RouteArgs &&a)
{
    return {a.other, compText(a.input, a.other)};
}

RouteResult compareEncode(RouteArgs &&a)
{
    return {a.other, compText(a.other, a.input)};
}

constexpr auto T = DecodeInput::Trimmed;
constexpr auto U = DecodeInput::Whole;

const std::array<Route, 16> table = {{
    {Format::Hex, "hex", "Hex (ClamAV)", false, T, escaped<hexDecode>, plain<hexEncode>},
    {Format::UrlHex, "urlhex", "URL-Hex (=AB, %AB)", false, T, plain<urlHexDecode>,
     plain<urlHexEncode>},
    {Format::Html, "html", "HTML-Entities (&#123;)", false, T, plain<htmlDecode>,
     plain<htmlEncode>},
    {Format::SumCompare, "sumcompare", "*sum compare", true, T, plain<chksum>, nullptr},
    {Format::Md5, "md5", "Text md5sum", true, U, plain<textMd5>, nullptr},
    {Format::Base64, "base64", "Base64 / UUE", false, T, base64Decode, plain<b64EncodeEscaped>},
    {Format::Count, "count", "Text Count", true, U, plain<countText>, nullptr},
    {Format::Compare, "compare", "Text Compare", false, U, compareDecode, compareEncode},
    {Format::Uniq, "uniq", "Text Sort+Unique Lines", true, T, plain<uniqText>, nullptr},
    {Format::RevLines, "revlines", "Text Reverse Lines", true, T, plain<revLines>, nullptr},
    {Format::Lower, "lower", "Text Lower Case", true, U, plain<lowerCase>, nullptr},
    {Format::Upper, "upper", "Text Upper Case", true, U, plain<upperCase>, nullptr},
    {Format::Trim, "trim", "Text Trim Spaces", true, U, escaped<trimSpaces>, nullptr},
    {Format::Reverse, "reverse", "Text Reverse", false, T, escaped<reverseText>,
     escaped<reverseText>},
    {Format::RegHex, "reghex", "Regedit Hex", false, T, plain<regHexDecode>, plain<regHexEncode>},
    {Format::Lines2Tab, "lines2tab", "Lines to Tab", true, T, plain<lines2tab>, nullptr},
}};

} // namespace

std::span<const Route> routes()
{
    return table;
}

const Route *routeBySlug(QStringView slug)
{
    for (const Route &r : table) {
        if (slug == QLatin1StringView(r.slug))
            return &r;
    }
    return nullptr;
}

std::optional<RouteResult> runRoute(const Route &route, Direction direction, QString upper,
                                    QString lower, bool escape, const MessageSink &message,
                                    const std::stop_token &stop)
{
    (void)stop; // no route runs in pieces yet
    if (direction == Direction::Decode) {
        // The converter gets the only reference to its input when the
        // caller gave up its own: the pane text is dropped, or moved on whole.
        QString input = trimSpaces32(upper);
        if (input.isEmpty())
            return std::nullopt;
        if (route.decodeInput == DecodeInput::Whole)
            std::swap(input, upper);
        upper.clear();
        return route.decode({std::move(input), std::move(lower), escape, message});
    }
    if (!route.encode || lower.isEmpty())
        return std::nullopt;
    return route.encode({std::move(lower), std::move(upper), escape, message});
}

std::unique_ptr<PieceStream> openStream(const Route &route, Direction direction, bool escape,
                                        const MessageSink &message)
{
    (void)route, (void)direction, (void)escape, (void)message;
    return nullptr; // every route converts its whole text
}

} // namespace vorlix
