#include "core/routes.h"

#include "checksum/md5.h"
#include "checksum/sumcompare.h"
#include "codecs/base64.h"
#include "codecs/hexsig.h"
#include "codecs/htmlentities.h"
#include "codecs/reghex.h"
#include "codecs/urlhex.h"
#include "text/codepage.h"
#include "text/pagewarmer.h"
#include "text/stringkit.h"
#include "tools/chartools.h"
#include "tools/compare.h"
#include "tools/linetools.h"

#include <algorithm>
#include <array>

namespace vorlix {

namespace {

// Adapt a converter of one text (and the escape option) to a route.
template <auto f> RouteResult plain(RouteArgs &&a)
{
    return {f(std::move(a.input), a.stop), std::nullopt};
}

template <auto f> RouteResult escaped(RouteArgs &&a)
{
    return {f(std::move(a.input), a.escape, a.stop), std::nullopt};
}

// Compare converts nothing: the output pane gets its own text back. Its input
// is the whole upper pane when decoding, the whole lower one when encoding.
RouteResult compareDecode(RouteArgs &&a)
{
    return {a.other, compText(a.input, a.other, a.stop)};
}

RouteResult compareEncode(RouteArgs &&a)
{
    return {a.other, compText(a.other, a.input, a.stop)};
}

// Adapt a converter's state carried across pieces to a route's stream.
template <typename S> std::unique_ptr<PieceStream> stream(bool, const MessageSink &)
{
    return makeStream<S>();
}

template <typename S> std::unique_ptr<PieceStream> escapedStream(bool escape, const MessageSink &)
{
    return makeStream<S>(escape);
}

std::unique_ptr<PieceStream> base64DecodeStream(bool escape, const MessageSink &message)
{
    return makeStream<Base64DecodeStream>(escape, message);
}

template <CaseStream::Mapping m> std::unique_ptr<PieceStream> caseStream(bool, const MessageSink &)
{
    return makeStream<CaseStream>(m);
}

constexpr auto T = DecodeInput::Trimmed;
constexpr auto U = DecodeInput::Whole;

const std::array<Route, 16> table = {{
    {Format::Hex, "hex", "Hex (ClamAV)", false, T, escapedStream<HexDecodeStream>,
     stream<HexEncodeStream>},
    {Format::UrlHex, "urlhex", "URL-Hex (=AB, %AB)", false, T, stream<UrlHexDecodeStream>,
     stream<UrlHexEncodeStream>},
    {Format::Html, "html", "HTML-Entities (&#123;)", false, T, stream<HtmlDecodeStream>,
     stream<HtmlEncodeStream>},
    {Format::SumCompare, "sumcompare", "*sum compare", true, T, plain<chksum>, nullptr},
    {Format::Md5, "md5", "Text md5sum", true, U, stream<TextMd5Stream>, nullptr},
    {Format::Base64, "base64", "Base64 / UUE", false, T, base64DecodeStream,
     stream<Base64EncodeStream>},
    {Format::Count, "count", "Text Count", true, U, stream<CountStream>, nullptr},
    {Format::Compare, "compare", "Text Compare", false, U, compareDecode, compareEncode},
    {Format::Uniq, "uniq", "Text Sort+Unique Lines", true, T, plain<uniqText>, nullptr},
    {Format::RevLines, "revlines", "Text Reverse Lines", true, T, plain<revLines>, nullptr},
    {Format::Lower, "lower", "Text Lower Case", true, U, caseStream<CaseStream::Mapping::Lower>,
     nullptr},
    {Format::Upper, "upper", "Text Upper Case", true, U, caseStream<CaseStream::Mapping::Upper>,
     nullptr},
    {Format::Trim, "trim", "Text Trim Spaces", true, U, escapedStream<TrimStream>, nullptr},
    {Format::Reverse, "reverse", "Text Reverse", false, T, escaped<reverseText>,
     escaped<reverseText>},
    {Format::RegHex, "reghex", "Regedit Hex", false, T, stream<RegHexDecodeStream>,
     stream<RegHexEncodeStream>},
    {Format::Lines2Tab, "lines2tab", "Lines to Tab", true, T, stream<LinesToTabStream>, nullptr},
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

namespace {

// Feeds `count` spaces that were held back.
void feedSpaces(PieceStream &stream, qsizetype count, QString &out)
{
    static const QString spaces(4096, u' ');
    while (count > 0) {
        const qsizetype k = std::min(count, spaces.size());
        stream.feed(QStringView(spaces).first(k), out);
        count -= k;
    }
}

// The decode input T: the spaces at both ends go, and a text of spaces only
// has no result. Spaces at the end of what came so far are held back until a
// character follows them.
class TrimmedInput final : public PieceStream
{
public:
    explicit TrimmedInput(std::unique_ptr<PieceStream> inner)
        : m_inner(std::move(inner))
    {}

    void feed(QStringView piece, QString &out) override
    {
        qsizetype begin = 0;
        qsizetype end = piece.size();
        if (!m_started) {
            while (begin < end && piece[begin] == u' ')
                ++begin;
        }
        while (end > begin && piece[end - 1] == u' ')
            --end;
        if (begin == end) {
            if (m_started)
                m_held += piece.size();
            return;
        }
        m_started = true;
        feedSpaces(*m_inner, m_held, out);
        m_inner->feed(piece.sliced(begin, end - begin), out);
        m_held = piece.size() - end;
    }

    bool finish(QString &out) override { return m_started && m_inner->finish(out); }

private:
    std::unique_ptr<PieceStream> m_inner;
    bool m_started = false;
    qsizetype m_held = 0;
};

// The decode input U: passed on whole, but only from its first character
// that is no space, so a text of spaces only has no result.
class UntrimmedInput final : public PieceStream
{
public:
    explicit UntrimmedInput(std::unique_ptr<PieceStream> inner)
        : m_inner(std::move(inner))
    {}

    void feed(QStringView piece, QString &out) override
    {
        if (!m_started) {
            if (std::all_of(piece.begin(), piece.end(), [](QChar c) { return c == u' '; })) {
                m_held += piece.size();
                return;
            }
            m_started = true;
            feedSpaces(*m_inner, m_held, out);
        }
        m_inner->feed(piece, out);
    }

    bool finish(QString &out) override { return m_started && m_inner->finish(out); }

    // Once started, every piece goes on as it is.
    void readyAlone(QStringView piece, ReadyPiece &ready) const override
    {
        m_inner->readyAlone(piece, ready);
    }
    bool feedReady(QStringView piece, ReadyPiece &ready, QString &out) override
    {
        return m_started && m_inner->feedReady(piece, ready, out);
    }

private:
    std::unique_ptr<PieceStream> m_inner;
    bool m_started = false;
    qsizetype m_held = 0;
};

// The encode input V: any character makes a result.
class EncodeInput final : public PieceStream
{
public:
    explicit EncodeInput(std::unique_ptr<PieceStream> inner)
        : m_inner(std::move(inner))
    {}

    void feed(QStringView piece, QString &out) override
    {
        if (piece.isEmpty())
            return;
        m_started = true;
        m_inner->feed(piece, out);
    }

    bool finish(QString &out) override { return m_started && m_inner->finish(out); }

    void readyAlone(QStringView piece, ReadyPiece &ready) const override
    {
        m_inner->readyAlone(piece, ready);
    }
    bool feedReady(QStringView piece, ReadyPiece &ready, QString &out) override
    {
        if (piece.isEmpty() || !m_inner->feedReady(piece, ready, out))
            return piece.isEmpty();
        m_started = true;
        return true;
    }

private:
    std::unique_ptr<PieceStream> m_inner;
    bool m_started = false;
};

} // namespace

std::optional<RouteResult> runRoute(const Route &route, Direction direction, QString upper,
                                    QString lower, bool escape, const MessageSink &message,
                                    const std::stop_token &stop)
{
    const Way &way = direction == Direction::Decode ? route.decode : route.encode;
    if (!way || stop.stop_requested())
        return std::nullopt;
    if (way.stream) {
        // A stream reads only its input pane, as it stands.
        QString input;
        std::swap(input, direction == Direction::Decode ? upper : lower);
        upper = QString();
        lower = QString();
        const std::unique_ptr<PieceStream> stream = openStream(route, direction, escape, message);
        if (!stop.stop_possible()) {
            QString out;
            stream->feed(input, out);
            if (!stream->finish(out))
                return std::nullopt;
            return RouteResult{std::move(out), std::nullopt};
        }
        const QStringView parts[] = {input};
        return feedStream(*stream, parts, stop);
    }
    StopAsked asked;
    if (stop.stop_possible())
        asked = [&stop] { return stop.stop_requested(); };
    RouteArgs args{{}, {}, escape, message, std::move(asked)};
    if (direction == Direction::Decode) {
        // The converter gets the only reference to its input when the
        // caller gave up its own: the pane text is dropped, or moved on whole.
        args.input = trimSpaces32(upper);
        if (args.input.isEmpty())
            return std::nullopt;
        if (route.decodeInput == DecodeInput::Whole)
            std::swap(args.input, upper);
        upper.clear();
        args.other = std::move(lower);
    } else {
        if (lower.isEmpty())
            return std::nullopt;
        args.input = std::move(lower);
        args.other = std::move(upper);
    }
    RouteResult result = way.whole(std::move(args));
    if (stop.stop_requested())
        return std::nullopt;
    return result;
}

namespace {

// Text fed between two looks at a stop request: small enough that what a
// piece writes is still in the cache when it is copied into the result.
constexpr qsizetype feedPiece = qsizetype(1) << 16;

// Builds a stream's result a piece at a time. Grown by realloc, a result of
// tens of megabytes would be copied with the heap's lock held, and with one
// heap (heaptuning.h) the window's thread, which allocates on every event,
// would wait for the copy. So each piece writes into a buffer kept for the
// next, and the result grows to the size the input so far promises, copied
// here, outside any lock.
class ResultWriter
{
public:
    explicit ResultWriter(qsizetype inputSize)
        : m_inputSize(inputSize)
    {}
    ResultWriter(const ResultWriter &) = delete;
    ResultWriter &operator=(const ResultWriter &) = delete;
    // A stopped run's result goes without holding up the window (releaseInSteps).
    ~ResultWriter()
    {
        m_warmer.stop();
        releaseInSteps(m_out);
    }

    void feed(PieceStream &stream, QStringView piece)
    {
        m_part.resize(0);
        stream.feed(piece, m_part);
        m_read += piece.size();
        append();
    }

    bool finish(PieceStream &stream)
    {
        m_part.resize(0);
        const bool result = stream.finish(m_part);
        append();
        return result;
    }

    // The room left over goes back to the heap where it lies: no copy.
    QStringView soFar() const { return m_out; }

    QString take()
    {
        m_warmer.stop();
        m_out.squeeze();
        return std::move(m_out);
    }

private:
    void append()
    {
        const qsizetype need = m_out.size() + m_part.size();
        if (need > m_out.capacity()) {
            grow(need);
        } else if (!m_checked && m_read >= m_inputSize / 8) {
            // The rate of an eighth of the input promises the rest better
            // than that of the first piece: grown now, a copy of an eighth,
            // not near the end, a copy of almost all (58 ms at 100 MB).
            m_checked = true;
            if (promised(need) > m_out.capacity())
                grow(need);
        }
        m_out.append(m_part);
    }

    // The rest of the input at the rate so far, and a sixteenth more. Less
    // than a piece promises nothing: a key typed at the start of the text is
    // fed alone, and the rate of its one character and the result's header
    // asked for 5 GB of room, all made ready, for 100 MB.
    qsizetype promised(qsizetype need) const
    {
        if (m_read < std::min(feedPiece, m_inputSize))
            return need;
        const double rate = double(need) / double(std::max<qsizetype>(m_read, 1));
        return need + qsizetype(rate * double(m_inputSize - m_read) * 1.0625);
    }

    void grow(qsizetype need)
    {
        QString bigger;
        bigger.reserve(std::max({need, promised(need), m_out.capacity() + m_out.capacity() / 2}));
        bigger.append(m_out);
        m_warmer.stop();
        releaseInSteps(m_out);
        m_out = std::move(bigger);
        m_warmer.start(m_out, m_out.size());
    }

    qsizetype m_inputSize;
    qsizetype m_read = 0;
    bool m_checked = false; // the promise was looked at again
    QString m_out;
    QString m_part;
    PageWarmer m_warmer; // declared last: stops before m_out goes
};

} // namespace

std::optional<RouteResult> feedStream(PieceStream &stream, std::span<const QStringView> parts,
                                      const std::stop_token &stop,
                                      const std::function<void(QStringView)> &written)
{
    qsizetype size = 0;
    for (QStringView part : parts)
        size += part.size();
    ResultWriter writer(size);
    for (QStringView part : parts) {
        for (qsizetype at = 0; at < part.size(); at += feedPiece) {
            if (stop.stop_requested())
                return std::nullopt;
            writer.feed(stream, part.sliced(at, std::min(feedPiece, part.size() - at)));
            if (written)
                written(writer.soFar());
        }
    }
    if (stop.stop_requested() || !writer.finish(stream))
        return std::nullopt;
    return RouteResult{writer.take(), std::nullopt};
}

std::unique_ptr<PieceStream> openStream(const Route &route, Direction direction, bool escape,
                                        const MessageSink &message)
{
    const Way &way = direction == Direction::Decode ? route.decode : route.encode;
    if (!way.stream)
        return nullptr;
    std::unique_ptr<PieceStream> inner = way.stream(escape, message);
    if (direction == Direction::Encode)
        return std::make_unique<EncodeInput>(std::move(inner));
    if (route.decodeInput == DecodeInput::Trimmed)
        return std::make_unique<TrimmedInput>(std::move(inner));
    return std::make_unique<UntrimmedInput>(std::move(inner));
}

} // namespace vorlix
