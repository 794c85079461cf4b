#include "cli/conversion.h"

#include "codecs/codecutil.h"
#include "text/asciiblock.h"
#include "text/codepage.h"
#include "text/stringkit.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

namespace vorlix::cli {

namespace {

// Stands in for a character a byte view must not touch while the converter
// copies it; no converter makes it from a byte, none changes its case.
constexpr char16_t standInUnit = 0xE000;

// A route that needs its whole text: the pieces are gathered, and the
// route's whole-text converter runs at the end.
class WholeText : public PieceStream
{
public:
    WholeText(const Route &route, Direction direction, bool escape, MessageSink message,
              qsizetype reserve)
        : m_route(route)
        , m_direction(direction)
        , m_escape(escape)
        , m_message(std::move(message))
    {
        if (reserve > 0)
            m_text.reserve(reserve);
    }

    void feed(QStringView piece, QString &) override { m_text.append(piece); }

    bool finish(QString &out) override
    {
        const bool decode = m_direction == Direction::Decode;
        std::optional<RouteResult> result =
            runRoute(m_route, m_direction, decode ? std::move(m_text) : QString(),
                     decode ? QString() : std::move(m_text), m_escape, m_message);
        m_text = QString();
        if (!result)
            return false;
        if (out.isEmpty())
            out = std::move(result->text);
        else
            out.append(result->text);
        return true;
    }

private:
    const Route &m_route;
    Direction m_direction;
    bool m_escape;
    MessageSink m_message;
    QString m_text;
};

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

void appendCodePoint(QString &out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.append(QChar(char16_t(c)));
    }
}

} // namespace

bool readsBytes(const Route &route)
{
    return route.format == Format::Hex || route.format == Format::UrlHex ||
           route.format == Format::Base64 || route.format == Format::Md5;
}

Conversion::Conversion(const Route &route, Direction direction, bool escape, Bytes bytes,
                       const MessageSink &message, qint64 sizeHint)
    : m_direction(direction)
    , m_format(route.format)
    , m_stream(openStream(route, direction, escape, message))
{
    // UTF-8 takes a unit for every byte at most; untouched room costs nothing.
    m_wholeText = !m_stream;
    if (m_wholeText)
        m_stream =
            std::make_unique<WholeText>(route, direction, escape, message, qsizetype(sizeHint));
    const bool encode = direction == Direction::Encode;
    const bool hex = route.format == Format::Hex;
    if (bytes == Bytes::Cp1252 || !readsBytes(route)) {
        // The encoders of code page bytes, and the digest of them.
        m_scanAll = route.format == Format::Md5 || (route.format == Format::Base64 && encode);
        m_scanHex = hex && encode;
        return;
    }
    if (!encode && route.format != Format::Md5) {
        m_before = Before::StandIns;
        m_after = After::Bytes;
    } else if (hex) {
        m_before = Before::HexEncodeBytes;
        m_after = After::StandIns;
    } else if (route.format == Format::UrlHex) {
        m_after = After::UrlEscapes;
    } else {
        m_before = Before::ToBytes;
    }
}

Conversion::~Conversion() = default;

void Conversion::noteLoss(Loss &loss, const TextPiece &piece, qsizetype at, char32_t c) const
{
    if (loss.count++ == 0) {
        loss.firstAt = piece.offset + encodedSize(QStringView(piece.text).left(at), piece.encoding);
        loss.first = c;
    }
}

qsizetype Conversion::putBytesOf(char32_t c, char16_t *out)
{
    uchar bytes[4];
    qsizetype n = 0;
    if (c < 0x800) {
        bytes[n++] = uchar(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
        bytes[n++] = uchar(0xE0 | (c >> 12));
        bytes[n++] = uchar(0x80 | ((c >> 6) & 0x3F));
    } else {
        bytes[n++] = uchar(0xF0 | (c >> 18));
        bytes[n++] = uchar(0x80 | ((c >> 12) & 0x3F));
        bytes[n++] = uchar(0x80 | ((c >> 6) & 0x3F));
    }
    bytes[n++] = uchar(0x80 | (c & 0x3F));
    for (qsizetype k = 0; k < n; ++k)
        out[k] = charFromAnsi(bytes[k]).unicode();
    return n;
}

void Conversion::standIn(char32_t c, char16_t *out)
{
    {
        const std::lock_guard lock(m_originalsLock);
        m_originals.push_back(c);
    }
    *out = standInUnit;
}

void Conversion::restore(QString &out)
{
    char32_t c = 0;
    {
        const std::lock_guard lock(m_originalsLock);
        if (m_originals.empty())
            return;
        c = m_originals.front();
        m_originals.pop_front();
    }
    QString text;
    appendCodePoint(text, c);
    // As the converter treats what it copies: the hex decoder upper-cases
    // its input, the hex encoder lower-cases its runs.
    if (m_format == Format::Hex)
        text = m_direction == Direction::Decode ? upperCase(std::move(text))
                                                : lowerCase(std::move(text));
    out.append(text);
}

bool Conversion::preparesAlone() const
{
    return m_before == Before::Plain && m_scanAll && m_after == After::Plain;
}

std::function<void()> Conversion::prepareAlone(const TextPiece &piece)
{
    Loss loss;
    scanCodePage(piece, loss);
    if (loss.count == 0)
        return {};
    return [this, loss] {
        if (m_codePageLoss.count == 0)
            m_codePageLoss = loss;
        else
            m_codePageLoss.count += loss.count;
    };
}

bool Conversion::needsPrepare() const
{
    return m_before != Before::Plain || m_scanAll || m_scanHex || m_after == After::UrlEscapes;
}

void Conversion::prepare(TextPiece &piece)
{
    if (!m_seenInput && !piece.text.isEmpty()) {
        m_seenInput = true;
        m_marker = piece.text.front() == u'%' ? u'%' : u'=';
    }
    const bool scan = m_scanAll || m_scanHex;
    if (m_before == Before::Plain && !scan)
        return;
    if (preparesAlone()) {
        scanCodePage(piece, m_codePageLoss);
        return;
    }
    const auto *s = reinterpret_cast<const char16_t *>(piece.text.utf16());
    const qsizetype n = piece.text.size();
    const bool rewrite = m_before != Before::Plain;
    const bool hexState = m_scanHex || m_before == Before::HexEncodeBytes;
    // The rewritten piece, written through a pointer: a character becomes
    // at most four units (the bytes of an astral one).
    qsizetype size = 0;
    const auto room = [&](qsizetype more) {
        if (m_scratch.size() - size < more)
            m_scratch.resize(std::max(size + more, m_scratch.size() + m_scratch.size() / 2));
        return reinterpret_cast<char16_t *>(m_scratch.data()) + size;
    };
    const auto copy = [&](qsizetype from, qsizetype to) {
        if (to > from) {
            std::memcpy(room(to - from), s + from, size_t(to - from) * sizeof(char16_t));
            size += to - from;
        }
    };
    if (rewrite)
        m_scratch.resize(n + n / 8 + 4);
    qsizetype copiedTo = 0; // units of s already in m_scratch
    for (qsizetype i = 0; i < n;) {
        // ASCII needs nothing, but for what changes the hex encoder's state.
        if (i + ascii::block <= n && !m_hexRoles.inEscape()) {
            qsizetype plain = 0;
            if (!hexState)
                plain = ascii::plainPrefix(s + i);
            else if (m_hexRoles.inRun())
                plain = ascii::plainPrefix(s + i, u'}');
            else
                plain = std::min(ascii::plainPrefix(s + i, u'\\'), ascii::plainPrefix(s + i, u'{'));
            i += plain;
            if (plain == ascii::block)
                continue;
        }
        if (i >= n)
            break;
        char32_t c = s[i];
        qsizetype step = 1;
        if (QChar::isHighSurrogate(s[i]) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            c = QChar::surrogateToUcs4(s[i], s[i + 1]);
            step = 2;
        }
        const bool encoded = !hexState || m_hexRoles.encodes(c);
        if (c < 0x80) {
            i += step;
            continue;
        }
        // U+00A0 to U+00FF are the page's own; the rest is looked up.
        if (scan && encoded && (c < 0xA0 || c > 0xFF) && ansiCode(c) == '?')
            noteLoss(m_codePageLoss, piece, i, c);
        if (rewrite) {
            copy(copiedTo, i);
            if (m_before == Before::StandIns || (m_before == Before::HexEncodeBytes && !encoded)) {
                standIn(c, room(1));
                size += 1;
            } else {
                if (QChar::isSurrogate(c))
                    noteLoss(m_byteLoss, piece, i, c);
                size += putBytesOf(
                    QChar::isSurrogate(c) ? char32_t(QChar::ReplacementCharacter) : c, room(4));
            }
            copiedTo = i + step;
        }
        i += step;
    }
    if (!rewrite)
        return;
    copy(copiedTo, n);
    m_scratch.truncate(size);
    piece.text = std::move(m_scratch);
    m_scratch = QString();
}

// Counts the characters of a piece that the code page lacks. In a block
// without a surrogate only the lanes that are not ASCII are looked up; a
// block with one goes a character at a time, so a pair counts once.
void Conversion::scanCodePage(const TextPiece &piece, Loss &loss) const
{
    const auto &bytes = codec::bmpAnsiBytes();
    const auto *s = reinterpret_cast<const char16_t *>(piece.text.utf16());
    const qsizetype n = piece.text.size();
    qsizetype i = 0;
    while (i < n) {
        if (i + ascii::block <= n) {
            unsigned others = ascii::otherLanes(s + i);
            if (others == 0) {
                i += ascii::block;
                continue;
            }
            if (ascii::isSingleUnitBlock(s + i, 0xD800)) {
                for (; others != 0; others &= others - 1) {
                    const qsizetype at = i + __builtin_ctz(others);
                    if (bytes[s[at]] == '?')
                        noteLoss(loss, piece, at, s[at]);
                }
                i += ascii::block;
                continue;
            }
        }
        for (const qsizetype stop = std::min(n, i + ascii::block); i < stop;) {
            char32_t c = s[i];
            qsizetype step = 1;
            if (QChar::isHighSurrogate(s[i]) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
                c = QChar::surrogateToUcs4(s[i], s[i + 1]);
                step = 2;
            }
            if (c >= 0x80 && ansiCode(c) == '?')
                noteLoss(loss, piece, i, c);
            i += step;
        }
    }
}

void Conversion::feed(QStringView in, QString &out)
{
    m_stream->feed(in, out);
}

bool Conversion::finish(QString &out)
{
    return m_stream->finish(out);
}

void Conversion::translate(QStringView raw, QString &out)
{
    finishOutput(raw, out, false);
}

void Conversion::endTranslation(QString &out)
{
    finishOutput(QStringView(), out, true);
}

void Conversion::finishOutput(QStringView raw, QString &out, bool atEnd)
{
    switch (m_after) {
    case After::Plain:
        out.append(raw);
        break;
    case After::Bytes:
        assembleBytes(raw, out, atEnd);
        break;
    case After::StandIns:
        for (qsizetype from = 0;;) {
            const qsizetype at = raw.indexOf(QChar(standInUnit), from);
            out.append(raw.mid(from, at < 0 ? -1 : at - from));
            if (at < 0)
                break;
            restore(out);
            from = at + 1;
        }
        break;
    case After::UrlEscapes:
        expandEscapes(raw, out, atEnd);
        break;
    }
}

// A decoder's result in the byte view: its characters are code page bytes,
// written as the UTF-8 text they spell, a byte that spells none as "\XX";
// a stand-in is the copied character itself.
void Conversion::assembleBytes(QStringView raw, QString &out, bool atEnd)
{
    const auto *s = reinterpret_cast<const char16_t *>(raw.utf16());
    const qsizetype n = raw.size();
    qsizetype i = 0;
    while (i < n) {
        // ASCII runs, found sixteen at a time, go over as they are.
        qsizetype run = i;
        while (run + ascii::block <= n && ascii::plainPrefix(s + run) == ascii::block)
            run += ascii::block;
        while (run < n && s[run] < 0x80)
            ++run;
        if (run > i) {
            const qsizetype at = m_bytes.size();
            m_bytes.resize(at + run - i);
            char *d = m_bytes.data() + at;
            for (qsizetype k = i; k < run; ++k)
                *d++ = char(s[k]);
            i = run;
            continue;
        }
        if (s[i] == standInUnit) {
            flushBytes(out, true);
            restore(out);
        } else {
            m_bytes.append(char(ansiCode(s[i])));
        }
        ++i;
    }
    flushBytes(out, atEnd);
}

void Conversion::flushBytes(QString &out, bool closed)
{
    const char *b = m_bytes.constData();
    const qsizetype n = m_bytes.size();
    qsizetype i = 0;
    while (i < n) {
        i += appendUtf8(b + i, n - i, out);
        if (i >= n)
            break;
        if (!closed && isUtf8Start(b + i, n - i))
            break; // the rest of the sequence may follow
        out.append(u'\\');
        appendByteHex(out, uchar(b[i]));
        ++i;
    }
    m_bytes.remove(0, i);
}

// URL-Hex encoding in the byte view: each escape of a character from 0x80 up
// becomes the escapes of its UTF-8 bytes. Every escape character in the
// encoder's result begins an escape, since the encoder escapes that
// character itself.
void Conversion::expandEscapes(QStringView raw, QString &out, bool atEnd)
{
    QString joined;
    if (!m_heldEscape.isEmpty()) {
        joined = m_heldEscape;
        joined.append(raw);
        m_heldEscape.clear();
        raw = joined;
    }
    const qsizetype n = raw.size();
    qsizetype from = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (raw[i] != m_marker)
            continue;
        if (i + 2 >= n && !atEnd) {
            out.append(raw.mid(from, i - from));
            m_heldEscape = raw.mid(i).toString();
            return;
        }
        if (i + 2 >= n)
            break;
        const int high = hexValue(raw[i + 1].unicode());
        const int low = hexValue(raw[i + 2].unicode());
        if (high < 0 || low < 0 || high < 8)
            continue;
        out.append(raw.mid(from, i - from));
        const char32_t c = charFromAnsi(uchar(high * 16 + low)).unicode();
        const char32_t one[1] = {c};
        for (const char b : QString::fromUcs4(one, 1).toUtf8()) {
            out.append(QChar(m_marker));
            appendByteHex(out, uchar(b));
        }
        i += 2;
        from = i + 1;
    }
    out.append(raw.mid(from));
}

} // namespace vorlix::cli
