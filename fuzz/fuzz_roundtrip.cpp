// The round trips the codecs promise, through the routes as the window runs
// them: canonical Base64 decoded and encoded again, hex pairs decoded and
// encoded again, and URL-Hex, Regedit Hex and HTML text encoded and decoded.

#include "fuzzinput.h"

#include "codecs/base64.h"
#include "core/routes.h"
#include "text/codepage.h"

#include "reference.h"

#include <algorithm>
#include <utility>

namespace {

using namespace vorlix;
using vorlix::fuzz::fail;

const bool initialised = [] {
    b64Init(b64StandardAlphabet());
    return true;
}();

// One direction of a format's route, as the window runs it; "" where the
// empty-input rule gives no result.
QString run(Format format, Direction direction, const QString &input, bool escape)
{
    const Route &route = *std::find_if(routes().begin(), routes().end(),
                                       [&](const Route &r) { return r.format == format; });
    const bool decode = direction == Direction::Decode;
    QString message;
    const auto sink = [&](const QString &, const QString &text) { message = text; };
    const auto result = runRoute(route, direction, decode ? input : QString(),
                                 decode ? QString() : input, escape, sink);
    // Again on a copy of its own, moved in as the only reference: a converter
    // that writes where it reads does so.
    QString own(input.constData(), input.size());
    const auto owned = decode ? runRoute(route, direction, std::move(own), {}, escape, sink)
                              : runRoute(route, direction, {}, std::move(own), escape, sink);
    if (!message.isEmpty())
        fail("a message on a small input", input, message, QString());
    const QString text = result ? result->text : QString();
    if (owned.has_value() != result.has_value() || (owned && owned->text != text))
        fail("the only copy converts otherwise than a shared one", input,
             owned ? owned->text : QString(), text);
    return text;
}

// Canonical Base64 of any bytes comes back from the pane's text unchanged,
// with either escape option.
void base64(const QByteArray &bytes, bool escape)
{
    const QString canonical = QString::fromLatin1(bytes.toBase64());
    const QString shown = run(Format::Base64, Direction::Decode, canonical, escape);
    const QString again = run(Format::Base64, Direction::Encode, shown, escape);
    if (again != canonical)
        fail("Base64 decode then encode", canonical, again, canonical);
}

// Hex pairs of either case, spaced or not, come back in lower case. Without
// the escapes a decoded CR or LF is a raw line break, which the encoder drops.
void hexPairs(const QByteArray &bytes, bool escape, bool upperCaseDigits, bool spaced)
{
    QString hex;
    QString want;
    for (const char b : bytes) {
        const QString pair = QString::fromLatin1(QByteArray(1, b).toHex());
        hex += upperCaseDigits ? pair.toUpper() : pair;
        if (spaced)
            hex += u' ';
        if (escape || (b != '\r' && b != '\n'))
            want += pair;
    }
    const QString shown = run(Format::Hex, Direction::Decode, hex, escape);
    const QString again = run(Format::Hex, Direction::Encode, shown, escape);
    if (again != want)
        fail("hex pairs decode then encode", hex, again, want);
}

// Any text comes back, without a leading "%".
void urlHex(const QString &text)
{
    const QString encoded = run(Format::UrlHex, Direction::Encode, text, true);
    const QString back = run(Format::UrlHex, Direction::Decode, encoded, true);
    const QString want = text.startsWith(u'%') ? text.sliced(1) : text;
    if (back != want)
        fail("URL-Hex encode then decode", text, back, want);
}

// Any text comes back with its escapes read and NUL, CR, LF and TAB written
// as escapes, whichever escape option.
void regHex(const QString &text, bool escape)
{
    const QString line = run(Format::RegHex, Direction::Encode, text, escape);
    const QString back = run(Format::RegHex, Direction::Decode, line, escape);
    const QString want = text.isEmpty() ? QString() : test::regHexTextAfterRoundTrip(text);
    if (back != want)
        fail("Regedit Hex encode then decode", text, back, want);
}

// What HTML encoding then decoding gives for one character: the character,
// except that a control below 32 or a lone surrogate keeps its reference and
// a code from 128 to 159 comes back as the code page character of that byte.
QString htmlAfterRoundTrip(char32_t v)
{
    if (v < 32 || (v >= 0xD800 && v <= 0xDFFF))
        return QStringLiteral("&#") + QString::number(quint32(v)) + u';';
    if (v >= 128 && v <= 159)
        return QString(charFromAnsi(uchar(v)));
    return QStringView(QChar::fromUcs4(v)).toString();
}

void html(const QString &text)
{
    QString want;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t v = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() &&
            text.at(i + 1).isLowSurrogate()) {
            v = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        want += htmlAfterRoundTrip(v);
    }
    const QString encoded = run(Format::Html, Direction::Encode, text, true);
    const QString back = run(Format::Html, Direction::Decode, encoded, true);
    if (back != want)
        fail("HTML encode then decode", text, back, want);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    (void)initialised;
    fuzz::Input in;
    if (!fuzz::splitInput(data, size, &in))
        return 0;
    const bool escape = (in.flags & 1) != 0;
    const bool utf16 = (in.flags & 2) != 0;
    const QByteArray &bytes = in.payload;
    const QString text = fuzz::textOf(bytes, utf16);
    switch (in.selector % 5) {
    case 0:
        base64(bytes, escape);
        break;
    case 1:
        hexPairs(bytes, escape, (in.flags & 4) != 0, (in.flags & 8) != 0);
        break;
    case 2:
        urlHex(text);
        break;
    case 3:
        regHex(text, escape);
        break;
    default:
        html(text);
        break;
    }
    return 0;
}
