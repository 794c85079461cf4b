#include "codecs/base64.h"

#include "codecs/codecstream.h"
#include "codecs/codecutil.h"

#include "text/asciiblock.h"
#include "text/codepage.h"
#include "text/stringkit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <new>

namespace vorlix {

namespace {

// Module state: set by b64Init at start-up, only read afterwards.
std::array<uchar, 64> b64Alphabet{};
std::array<uchar, 256> b64Reverse{};
// The alphabet's bytes as the code page characters a pane shows.
std::array<char16_t, 64> b64AlphabetChars{};
// The characters of every pair of symbols, by the twelve bits they encode.
std::array<std::array<char16_t, 2>, 4096> b64CharPairs{};

std::function<void(qsizetype)> allocHook;

const QString messageTitle = QStringLiteral("Vorlix");

void sizeBuffer(QByteArray &buffer, qsizetype size)
{
    if (allocHook)
        allocHook(size);
    buffer.resize(size);
}

bool isStripped(char16_t u)
{
    return u == u'\r' || u == u'\n' || u == u'\t' || u == u' ';
}

// Base64 text of n symbols completed with "=" to a multiple of four: m symbols.
qsizetype completedLength(qsizetype n)
{
    const qsizetype r = n % 4;
    return r > 0 ? n + 4 - r : n;
}

void complete(uchar *s, qsizetype n, qsizetype m)
{
    for (qsizetype i = n; i < m; ++i)
        s[i] = '=';
}

// The bytes m completed symbols decode to: three a group, less one or two for
// "=" in the last one or two places (only those count as padding).
qsizetype decodedLength(const uchar *s, qsizetype m)
{
    if (m == 0)
        return 0;
    qsizetype p = 0;
    if (s[m - 1] == '=') {
        p = 1;
        if (s[m - 2] == '=')
            p = 2;
    }
    return m / 4 * 3 - p;
}

// Decodes m completed symbols to `d`, three bytes for four. Each group is read
// before its bytes are written, so `d` may be `s`.
void decodeGroups(const uchar *s, qsizetype m, uchar *d)
{
    for (qsizetype k = 0; k < m / 4; ++k) {
        const uint a = b64Reverse[s[4 * k]];
        const uint b = b64Reverse[s[4 * k + 1]];
        const uint c = b64Reverse[s[4 * k + 2]];
        const uint e = b64Reverse[s[4 * k + 3]];
        d[3 * k] = uchar(a * 4 + b / 16);
        d[3 * k + 1] = uchar(b * 16 + c / 4);
        d[3 * k + 2] = uchar(c * 64 + e);
    }
}

using codec::ShownTable;

// Backslash and the controls other than TAB/LF/CR are always escaped, so that
// re-encoding what the pane shows gives the same bytes back; TAB, LF and CR
// only with `escapeFlag`.
ShownTable shownTable(bool escapeFlag)
{
    const auto &chars = codec::ansiChars();
    const auto &hex = codec::upperHexPairs();
    ShownTable table{};
    for (int b = 0; b < 256; ++b) {
        const bool lineControl = b == '\t' || b == '\n' || b == '\r';
        if (b == '\\')
            table[size_t(b)] = {{u'\\', u'\\', 0}, 2};
        else if (b < 32 && (escapeFlag || !lineControl))
            table[size_t(b)] = {{u'\\', hex[size_t(b)][0], hex[size_t(b)][1]}, 3};
        else
            table[size_t(b)] = {{chars[size_t(b)], 0, 0}, 1};
    }
    return table;
}

const ShownTable &shownBytes(bool escapeFlag)
{
    static const ShownTable escaped = shownTable(true);
    static const ShownTable plain = shownTable(false);
    return escapeFlag ? escaped : plain;
}

// Writes the Base64 of s[0, n) to `d` from `alphabet`: four symbols for every
// three bytes, and for a last one or two bytes four symbols ending in "=" or
// "==", as if the bytes were completed with zeros. Returns the end.
template <typename Out> Out *encodeGroups(const uchar *s, qsizetype n, const Out *alphabet, Out *d)
{
    qsizetype k = 0;
    for (; k + 3 <= n; k += 3) {
        const uint c = s[k];
        const uint e = s[k + 1];
        const uint f = s[k + 2];
        d[0] = alphabet[c >> 2];
        d[1] = alphabet[((c & 3) << 4) | (e >> 4)];
        d[2] = alphabet[((e & 15) << 2) | (f >> 6)];
        d[3] = alphabet[f & 63];
        d += 4;
    }
    if (const qsizetype r = n - k; r > 0) {
        const uint c = s[k];
        const uint e = r == 2 ? s[k + 1] : 0;
        d[0] = alphabet[c >> 2];
        d[1] = alphabet[((c & 3) << 4) | (e >> 4)];
        d[2] = r == 2 ? alphabet[(e & 15) << 2] : Out('=');
        d[3] = Out('=');
        d += 4;
    }
    return d;
}

qsizetype encodedLength(qsizetype bytes)
{
    return (bytes + 2) / 3 * 4;
}

// Writes the four characters of the three bytes at `t` to `d` in one store.
void putGroup(const uchar *t, char16_t *d)
{
    const uint v = (uint(t[0]) << 16) | (uint(t[1]) << 8) | uint(t[2]);
    char16_t four[4];
    std::memcpy(four, b64CharPairs[v >> 12].data(), sizeof(b64CharPairs[0]));
    std::memcpy(four + 2, b64CharPairs[v & 0xFFF].data(), sizeof(b64CharPairs[0]));
    std::memcpy(d, four, sizeof four);
}

// Writes the Base64 text of s[0, n), as the code page characters of its
// symbols, to `d`: each group of three bytes by putGroup, the last one or two
// bytes by encodeGroups. The groups go from the last to the first, so `d` may
// start where `s` does: a group's four characters (eight bytes) land at or
// past its own three bytes, never on bytes still to be read.
void writeBase64Text(const uchar *s, qsizetype n, char16_t *d)
{
    const qsizetype groups = n / 3;
    encodeGroups(s + 3 * groups, n - 3 * groups, b64AlphabetChars.data(), d + 4 * groups);
    for (qsizetype g = groups - 1; g >= 0; --g)
        putGroup(s + 3 * g, d + 4 * g);
}

// What a decoded byte shows as without the escape layer: its code page character.
const ShownTable &plainBytes()
{
    static const ShownTable table = [] {
        ShownTable t{};
        for (int b = 0; b < 256; ++b)
            t[size_t(b)] = {{codec::ansiChars()[size_t(b)], 0, 0}, 1};
        return t;
    }();
    return table;
}

// A slice of a piece goes through the decoder's buffer at a time: it stays in
// the cache between the steps, and no buffer grows with the text.
constexpr qsizetype sliceSize = 32768;
// The symbols held from before: the last group, which may be padded.
constexpr qsizetype heldSymbols = 4;

// The characters three bytes a group, three characters a byte, show as at most.
constexpr qsizetype shownRoom(qsizetype groups)
{
    return 9 * groups;
}

} // namespace

QString b64StandardAlphabet()
{
    return QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
}

void b64Init(const QString &alphabet)
{
    const QByteArray bytes = toAnsi(alphabet);
    b64Alphabet.fill(0);
    const qsizetype n = qMin<qsizetype>(bytes.size(), qsizetype(b64Alphabet.size()));
    for (qsizetype i = 0; i < n; ++i)
        b64Alphabet[size_t(i)] = uchar(bytes[i]);
    b64Reverse.fill(0);
    for (qsizetype i = 0; i < n; ++i)
        b64Reverse[b64Alphabet[size_t(i)]] = uchar(i);
    for (size_t i = 0; i < b64Alphabet.size(); ++i)
        b64AlphabetChars[i] = charFromAnsi(b64Alphabet[i]).unicode();
    for (size_t v = 0; v < b64CharPairs.size(); ++v)
        b64CharPairs[v] = {b64AlphabetChars[v >> 6], b64AlphabetChars[v & 63]};
}

void b64EncodeBytes(const QByteArray &src, QByteArray &dst)
{
    const qsizetype n = src.size();
    dst.resize(encodedLength(n));
    encodeGroups(reinterpret_cast<const uchar *>(src.constData()), n,
                 reinterpret_cast<const char *>(b64Alphabet.data()), dst.data());
}

void b64DecodeBytes(QByteArray src, QByteArray &dst, const DecodeFailureSink &message)
{
    dst.clear();
    try {
        const qsizetype n = src.size();
        const qsizetype m = completedLength(n);
        if (m != n)
            sizeBuffer(src, m);
        auto *s = reinterpret_cast<uchar *>(src.data());
        complete(s, n, m);
        if (m == 0)
            return;
        const qsizetype length = decodedLength(s, m);
        sizeBuffer(dst, m / 4 * 3);
        decodeGroups(s, m, reinterpret_cast<uchar *>(dst.data()));
        dst.truncate(length);
    } catch (const std::bad_alloc &) {
        // The callers go on with what was decoded, as if decoding had finished.
        if (message)
            message(messageTitle, QStringLiteral("Out of memory."));
    } catch (const std::exception &e) {
        if (message)
            message(messageTitle, QString::fromLocal8Bit(e.what()));
    }
}

QString b64Encode(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QByteArray bytes = toAnsi(text);
    QString out(encodedLength(bytes.size()), Qt::Uninitialized);
    writeBase64Text(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size(),
                    reinterpret_cast<char16_t *>(out.data()));
    return out;
}

Base64DecodeStream::Base64DecodeStream(bool escapeFlag, DecodeFailureSink message)
    : Base64DecodeStream(&shownBytes(escapeFlag), std::move(message))
{}

Base64DecodeStream::Base64DecodeStream(const void *shown, DecodeFailureSink message)
    : m_shown(shown ? shown : &plainBytes())
    , m_message(std::move(message))
{}

// Sizes the buffer for `room` symbols besides those held; false, after the
// message, when that fails: the stream then takes no more.
bool Base64DecodeStream::sizeSymbols(qsizetype room)
{
    const qsizetype size = heldSymbols + std::min(room, sliceSize);
    if (m_symbols.size() >= size)
        return true;
    try {
        sizeBuffer(m_symbols, size);
        return true;
    } catch (const std::bad_alloc &) {
        if (m_message)
            m_message(messageTitle, QStringLiteral("Out of memory."));
    } catch (const std::exception &e) {
        if (m_message)
            m_message(messageTitle, QString::fromLocal8Bit(e.what()));
    }
    m_failed = true;
    return false;
}

// Writes the code page bytes of the `n` characters at `src` without the CR,
// LF, TAB and space that Base64 text may be spread over to `d`; returns how
// many. Only those four characters have those bytes in the code page, so
// filtering the bytes is filtering the characters. The white space goes
// before the text becomes bytes, so a high surrogate and a low one after white
// space (or in the next piece) are a pair: one "?", as a lone surrogate is.
qsizetype Base64DecodeStream::strip(const char16_t *src, qsizetype n, uchar *d)
{
    const auto &bytes = codec::bmpAnsiBytes();
    qsizetype kept = 0;
    for (qsizetype i = 0; i < n;) {
        // Base64 symbols, sixteen at a time: ASCII with no white space.
        if (!m_afterHigh && i + ascii::block <= n) {
            const qsizetype plain = ascii::graphicPrefix(src + i);
            if (plain == ascii::block) {
                ascii::packBlock(src + i, reinterpret_cast<char *>(d + kept));
                i += ascii::block;
                kept += ascii::block;
                continue;
            }
            for (const qsizetype stop = i + plain; i < stop; ++i)
                d[kept++] = uchar(src[i]);
        }
        const char16_t u = src[i++];
        if (isStripped(u))
            continue;
        if (std::exchange(m_afterHigh, false) && QChar::isLowSurrogate(u))
            continue; // the pair's "?" is written
        if (QChar::isSurrogate(u)) {
            m_afterHigh = QChar::isHighSurrogate(u);
            d[kept++] = '?';
            continue;
        }
        d[kept++] = bytes[u];
    }
    return kept;
}

char16_t *Base64DecodeStream::show(const uchar *bytes, qsizetype n, char16_t *dst) const
{
    const ShownTable &shown = *static_cast<const ShownTable *>(m_shown);
    for (qsizetype i = 0; i < n; ++i)
        dst = codec::putShown(dst, shown[bytes[i]]);
    return dst;
}

void Base64DecodeStream::feed(QStringView piece, QString &out)
{
    const qsizetype n = piece.size();
    if (m_failed || n == 0 || !sizeSymbols(n))
        return;
    const char16_t *src = piece.utf16();
    auto *s = reinterpret_cast<uchar *>(m_symbols.data());
    const qsizetype slice = m_symbols.size() - heldSymbols;
    codec::appendWithin(out, shownRoom((m_held + n) / 4), [&](char16_t *dst) {
        for (qsizetype i = 0; i < n;) {
            const qsizetype take = std::min(n - i, slice);
            const qsizetype k = m_held + strip(src + i, take, s + m_held);
            i += take;
            // All groups but the last, which reads its "=" only at the end.
            const qsizetype groups = k > heldSymbols ? (k - 1) / 4 : 0;
            decodeGroups(s, 4 * groups, s);
            dst = show(s, 3 * groups, dst);
            m_held = k - 4 * groups;
            std::memmove(s, s + 4 * groups, size_t(m_held));
        }
        return dst;
    });
}

void Base64DecodeStream::finish(QString &out)
{
    // After a failure too: the result is that of the pieces before it.
    if (m_held == 0)
        return;
    auto *s = reinterpret_cast<uchar *>(m_symbols.data());
    const qsizetype m = completedLength(m_held);
    complete(s, m_held, m);
    const qsizetype length = decodedLength(s, m);
    decodeGroups(s, m, s);
    m_held = 0;
    codec::appendHeld<shownRoom(1)>(out, [&](char16_t *dst) { return show(s, length, dst); });
}

namespace {

// The whole text's result: room for the most it can show, made once.
QString decodeWhole(Base64DecodeStream &stream, const QString &text)
{
    QString out;
    out.reserve(shownRoom(text.size() / 4 + 1));
    stream.feed(text, out);
    stream.finish(out);
    out.squeeze(); // shrinks in place; most bytes show as one character
    return out;
}

} // namespace

QString b64Decode(const QString &text, const DecodeFailureSink &message)
{
    Base64DecodeStream stream(nullptr, message);
    return decodeWhole(stream, text);
}

QString b64DecodeEscaped(const QString &text, bool escapeFlag, const DecodeFailureSink &message)
{
    Base64DecodeStream stream(escapeFlag, message);
    return decodeWhole(stream, text);
}

qsizetype Base64EncodeStream::unescapeOne(char16_t c, char *d)
{
    qsizetype w = 0;
    switch (m_held) {
    case Held::Nothing:
        break;
    case Held::Backslash:
        m_held = Held::Nothing;
        if (c == u'\\') {
            d[w++] = '\\';
            return w;
        }
        if (codec::hexValue(c) >= 0) {
            m_held = Held::BackslashDigit;
            m_digit = c;
            return w;
        }
        d[w++] = '\\'; // copied, and `c` is read on its own
        break;
    case Held::BackslashDigit:
        m_held = Held::Nothing;
        if (const int lo = codec::hexValue(c); lo >= 0) {
            d[w++] = char(codec::hexValue(m_digit) * 16 + lo);
            return w;
        }
        d[w++] = '\\';
        d[w++] = char(m_digit);
        break;
    }
    // A surrogate pair is one character, one "?" as a lone surrogate is.
    if (std::exchange(m_afterHigh, false) && QChar::isLowSurrogate(c))
        return w;
    if (c == u'\\') {
        m_held = Held::Backslash;
    } else if (QChar::isSurrogate(c)) {
        m_afterHigh = QChar::isHighSurrogate(c);
        d[w++] = '?';
    } else {
        d[w++] = char(codec::bmpAnsiBytes()[c]);
    }
    return w;
}

qsizetype Base64EncodeStream::unescape(const char16_t *src, qsizetype n, char *d)
{
    const auto &bytes = codec::bmpAnsiBytes();
    qsizetype w = 0;
    qsizetype i = 0;
    while (i < n) {
        // Sixteen at a time where there is no escape and no pair: ASCII is
        // itself, only the others are looked up (with no branch on whether a
        // block has any, which real text would mispredict), the bytes written
        // over characters already read. A block with either goes one at a
        // time from its first character that is not plain ASCII.
        if (m_held == Held::Nothing && !m_afterHigh && i + ascii::block <= n) {
            if (ascii::isSingleUnitBlock(src + i, u'\\')) {
                ascii::packBlockThrough(src + i, d + w, bytes.data());
                i += ascii::block;
                w += ascii::block;
                continue;
            }
            for (const qsizetype stop = i + ascii::plainPrefix(src + i, u'\\'); i < stop; ++i)
                d[w++] = char(src[i]);
        }
        w += unescapeOne(src[i++], d + w);
    }
    return w;
}

qsizetype Base64EncodeStream::flush(char *d)
{
    qsizetype w = 0;
    if (m_held != Held::Nothing)
        d[w++] = '\\';
    if (m_held == Held::BackslashDigit)
        d[w++] = char(m_digit);
    m_held = Held::Nothing;
    m_afterHigh = false;
    return w;
}

void Base64EncodeStream::feed(QStringView piece, QString &out)
{
    const qsizetype n = piece.size();
    if (n == 0)
        return;
    // Room for the bytes held, a slice, and the two an escape may give back.
    const qsizetype size = 4 + std::min(n, sliceSize);
    if (m_bytes.size() < size)
        m_bytes.resize(size);
    auto *b = reinterpret_cast<uchar *>(m_bytes.data());
    const qsizetype slice = size - 4;
    const char16_t *src = piece.utf16();
    codec::appendWithin(out, encodedLength(m_left + n), [&](char16_t *dst) {
        for (qsizetype i = 0; i < n;) {
            const qsizetype take = std::min(n - i, slice);
            const qsizetype k =
                m_left + unescape(src + i, take, reinterpret_cast<char *>(b + m_left));
            i += take;
            const qsizetype groups = k / 3;
            for (qsizetype g = 0; g < groups; ++g, dst += 4)
                putGroup(b + 3 * g, dst);
            m_left = k - 3 * groups;
            std::memmove(b, b + 3 * groups, size_t(m_left));
        }
        return dst;
    });
}

void Base64EncodeStream::readyAlone(QStringView piece, ReadyPiece &ready) const
{
    Base64EncodeStream fresh;
    QByteArray &bytes = ready.bytes;
    bytes.resize(piece.size() + 3);
    const qsizetype n = fresh.unescape(piece.utf16(), piece.size(), bytes.data());
    bytes.resize(n + 3);
    bytes[n] = char(fresh.m_held);
    bytes[n + 1] = char(fresh.m_digit); // a hex digit, when held
    bytes[n + 2] = char(fresh.m_afterHigh);
}

bool Base64EncodeStream::feedReady(QStringView, ReadyPiece &ready, QString &out)
{
    if (m_held != Held::Nothing || m_afterHigh)
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(ready.bytes.constData());
    const qsizetype n = ready.bytes.size() - 3;
    if (m_bytes.size() < 4)
        m_bytes.resize(4);
    auto *held = reinterpret_cast<uchar *>(m_bytes.data());
    codec::appendWithin(out, encodedLength(m_left + n), [&](char16_t *dst) {
        qsizetype i = 0;
        // The group begun before this piece, completed from its bytes.
        while (m_left > 0 && m_left < 3 && i < n)
            held[m_left++] = bytes[i++];
        if (m_left == 3) {
            putGroup(held, dst);
            dst += 4;
            m_left = 0;
        }
        const qsizetype groups = (n - i) / 3;
        for (qsizetype g = 0; g < groups; ++g, dst += 4)
            putGroup(bytes + i + 3 * g, dst);
        i += 3 * groups;
        if (i < n) {
            std::memcpy(held, bytes + i, size_t(n - i));
            m_left = n - i;
        }
        return dst;
    });
    m_held = Held(bytes[n]);
    m_digit = char16_t(bytes[n + 1]);
    m_afterHigh = bytes[n + 2] != 0;
    return true;
}

void Base64EncodeStream::finish(QString &out)
{
    if (m_bytes.size() < 4)
        m_bytes.resize(4);
    auto *b = reinterpret_cast<uchar *>(m_bytes.data());
    const qsizetype k = m_left + flush(reinterpret_cast<char *>(b + m_left));
    m_left = 0;
    codec::appendHeld<8>(out, [&](char16_t *dst) { // two groups at most
        return encodeGroups(b, k, b64AlphabetChars.data(), dst);
    });
}

QString b64EncodeEscaped(QString text)
{
    Base64EncodeStream stream;
    if (!text.isDetached()) {
        QString out;
        out.reserve(encodedLength(text.size()));
        stream.feed(text, out);
        stream.finish(out);
        out.squeeze(); // escapes make the text shorter than its characters
        return out;
    }
    // The only copy of a text takes its own bytes, each written over
    // characters already read, and becomes its own Base64: grown (in place
    // where the heap allows), its bytes still at its start, then written over
    // from the end.
    char *const d = reinterpret_cast<char *>(text.data());
    qsizetype w = stream.unescape(reinterpret_cast<const char16_t *>(d), text.size(), d);
    w += stream.flush(d + w);
    if (w == 0)
        return {};
    text.reserve(encodedLength(w)); // exactly: a growth step could move the text
    text.resize(encodedLength(w));
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    writeBase64Text(reinterpret_cast<const uchar *>(out), w, out);
    return text;
}

void b64SetAllocHook(std::function<void(qsizetype bytes)> hook)
{
    allocHook = std::move(hook);
}

} // namespace vorlix
