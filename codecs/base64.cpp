#include "codecs/base64.h"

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

// Writes the code page bytes of `text` without the CR, LF, TAB and space that
// Base64 text may be spread over to `d`; returns how many. Only those four
// characters have those bytes in the code page, so filtering the bytes is
// filtering the characters. Byte k is written after character k is read, so
// `d` may be the text's own storage.
qsizetype stripInto(QStringView text, uchar *d)
{
    const char16_t *src = text.utf16();
    const qsizetype n = text.size();
    qsizetype kept = 0;
    for (qsizetype i = 0; i < n;) {
        // Base64 symbols, sixteen at a time: ASCII with no white space.
        if (i + ascii::block <= n) {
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
        qsizetype step = 1;
        uchar b = uchar(src[i]);
        if (src[i] >= 0x80) {
            b = ansiCodeAt(text, i, &step);
            if (step == 1 && QChar::isHighSurrogate(src[i])) {
                // The white space goes before the text becomes bytes, so a
                // lone high surrogate and a low one after white space are a pair.
                qsizetype j = i + 1;
                while (j < n && isStripped(src[j]))
                    ++j;
                if (j < n && QChar::isLowSurrogate(src[j])) {
                    b = ansiCode(QChar::surrogateToUcs4(src[i], src[j]));
                    step = j + 1 - i;
                }
            }
        }
        d[kept] = b; // written always, kept only when it is no white space
        kept += qsizetype(b != '\r' && b != '\n' && b != '\t' && b != ' ');
        i += step;
    }
    return kept;
}

QByteArray strippedBytes(const QString &text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    bytes.truncate(stripInto(text, reinterpret_cast<uchar *>(bytes.data())));
    return bytes;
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

QByteArray decodedBytes(const QString &text, const DecodeFailureSink &message)
{
    QByteArray src = strippedBytes(text);
    QByteArray dst;
    if (!src.isEmpty())
        b64DecodeBytes(std::move(src), dst, message);
    return dst;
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

// Writes the Base64 text of s[0, n), as the code page characters of its
// symbols, to `d`: each group of three bytes as two pairs of symbols, the last
// one or two bytes by encodeGroups. The groups go from the last to the first,
// so `d` may start where `s` does: a group's four characters (eight bytes)
// land at or past its own three bytes, never on bytes still to be read.
void writeBase64Text(const uchar *s, qsizetype n, char16_t *d)
{
    const qsizetype groups = n / 3;
    encodeGroups(s + 3 * groups, n - 3 * groups, b64AlphabetChars.data(), d + 4 * groups);
    for (qsizetype g = groups - 1; g >= 0; --g) {
        const uchar *t = s + 3 * g;
        const uint v = (uint(t[0]) << 16) | (uint(t[1]) << 8) | uint(t[2]);
        // The group's four characters in one store.
        char16_t four[4];
        std::memcpy(four, b64CharPairs[v >> 12].data(), sizeof(b64CharPairs[0]));
        std::memcpy(four + 2, b64CharPairs[v & 0xFFF].data(), sizeof(b64CharPairs[0]));
        std::memcpy(d + 4 * g, four, sizeof four);
    }
}

QString base64Text(const uchar *s, qsizetype n)
{
    QString out(encodedLength(n), Qt::Uninitialized);
    writeBase64Text(s, n, reinterpret_cast<char16_t *>(out.data()));
    return out;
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
    return base64Text(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
}

QString b64Decode(const QString &text, const DecodeFailureSink &message)
{
    return fromAnsi(decodedBytes(text, message));
}

QString b64DecodeEscaped(QString text, bool escapeFlag, const DecodeFailureSink &message)
{
    QByteArray bytes;
    const uchar *s = nullptr;
    qsizetype n = 0;
    if (text.isDetached() && text.size() >= 3) {
        // The only copy of a text holds its own bytes (one a character, and
        // room for the three "=" that may complete them) and decodes them
        // where they stand: no buffer can run out, so nothing to report.
        auto *b = reinterpret_cast<uchar *>(text.data());
        const qsizetype kept = stripInto(text, b);
        const qsizetype m = completedLength(kept);
        complete(b, kept, m);
        n = decodedLength(b, m);
        decodeGroups(b, m, b);
        s = b;
    } else {
        bytes = decodedBytes(text, message);
        s = reinterpret_cast<const uchar *>(bytes.constData());
        n = bytes.size();
    }
    const ShownTable &shown = shownBytes(escapeFlag);

    // Three characters a byte at most.
    QString out(3 * n, Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *dst = begin;
    for (qsizetype i = 0; i < n; ++i)
        dst = codec::putShown(dst, shown[s[i]]);
    out.truncate(dst - begin);
    out.squeeze(); // shrinks in place; most bytes show as one character
    return out;
}

QString b64EncodeEscaped(QString text)
{
    // The unescaped text goes straight to its code page bytes: an escape's
    // character has the byte of its two digits. No character gives more than
    // one byte, so the only copy of a text takes its own bytes, each written
    // over characters already read.
    const qsizetype n = text.size();
    const bool inPlace = text.isDetached();
    QByteArray own;
    char *d = inPlace ? reinterpret_cast<char *>(text.data())
                      : (own = QByteArray(n, Qt::Uninitialized)).data();
    const char16_t *src = QStringView(text).utf16();
    const auto &bytes = codec::bmpAnsiBytes();
    qsizetype w = 0;
    qsizetype i = 0;
    while (i < n) {
        // Plain ASCII characters are their own bytes, sixteen at a time; the
        // first other character and what follows it go one at a time.
        if (i + ascii::block <= n) {
            const qsizetype plain = ascii::plainPrefix(src + i, u'\\');
            if (plain == ascii::block) {
                ascii::packBlock(src + i, d + w);
                i += ascii::block;
                w += ascii::block;
                continue;
            }
            // No escape and no pair: each character is one table look-up,
            // its byte written over characters already read.
            if (ascii::isSingleUnitBlock(src + i, u'\\')) {
                for (qsizetype k = 0; k < ascii::block; ++k)
                    d[w + k] = char(bytes[src[i + k]]);
                i += ascii::block;
                w += ascii::block;
                continue;
            }
            for (const qsizetype stop = i + plain; i < stop; ++i)
                d[w++] = char(src[i]);
        }
        if (src[i] == u'\\' && i + 1 < n) {
            if (src[i + 1] == u'\\') {
                d[w++] = '\\';
                i += 2;
                continue;
            }
            if (i + 2 < n) {
                const int hi = codec::hexValue(src[i + 1]);
                const int lo = codec::hexValue(src[i + 2]);
                if (hi >= 0 && lo >= 0) {
                    d[w++] = char(hi * 16 + lo);
                    i += 3;
                    continue;
                }
            }
        }
        qsizetype step = 1;
        d[w++] = char(codec::ansiByte(src, n, i, step));
        i += step;
    }
    if (w == 0)
        return {};
    if (!inPlace)
        return base64Text(reinterpret_cast<const uchar *>(d), w);
    // The text becomes its own Base64: grown (in place where the heap
    // allows), its bytes still at its start, then written over from the end.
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
