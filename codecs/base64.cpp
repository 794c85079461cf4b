#include "codecs/base64.h"

#include "codecs/codecutil.h"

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
// Whether the alphabet is ASCII, which the code page maps to itself.
bool b64AsciiAlphabet = false;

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

// The code page bytes of `text` without the CR, LF, TAB and space that Base64
// text may be spread over. Only those four characters have those bytes in the
// code page, so filtering the bytes is filtering the characters.
QByteArray strippedBytes(const QString &text)
{
    const char16_t *src = QStringView(text).utf16();
    const qsizetype n = text.size();
    QByteArray bytes(n, Qt::Uninitialized);
    auto *d = reinterpret_cast<uchar *>(bytes.data());
    qsizetype kept = 0;
    for (qsizetype i = 0; i < n;) {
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
    bytes.truncate(kept);
    return bytes;
}

QByteArray decodedBytes(const QString &text, const MessageSink &message)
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

// Base64 bytes as text. An ASCII alphabet and "=" are their own characters in
// the code page, so Qt's Latin-1 conversion gives the same text, faster.
QString base64Text(const QByteArray &encoded)
{
    return b64AsciiAlphabet ? QString::fromLatin1(encoded) : fromAnsi(encoded);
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
    b64AsciiAlphabet =
        std::all_of(b64Alphabet.begin(), b64Alphabet.end(), [](uchar b) { return b < 0x80; });
}

void b64EncodeBytes(QByteArray src, QByteArray &dst)
{
    const qsizetype n = src.size();
    const qsizetype r = n % 3;
    const qsizetype m = r > 0 ? (n / 3 + 1) * 3 : n;
    src.resize(m, '\0');
    dst.resize(m / 3 * 4);
    const auto *s = reinterpret_cast<const uchar *>(src.constData());
    char *d = dst.data();
    for (qsizetype k = 0; k < m / 3; ++k) {
        const uchar c = s[3 * k];
        const uchar e = s[3 * k + 2];
        const uchar dd = s[3 * k + 1];
        d[4 * k] = char(b64Alphabet[c >> 2]);
        d[4 * k + 1] = char(b64Alphabet[((c & 3) << 4) | (dd >> 4)]);
        d[4 * k + 2] = char(b64Alphabet[((dd & 15) << 2) | (e >> 6)]);
        d[4 * k + 3] = char(b64Alphabet[e & 63]);
    }
    const qsizetype len = dst.size();
    if (r == 1) {
        d[len - 2] = '=';
        d[len - 1] = '=';
    } else if (r == 2) {
        d[len - 1] = '=';
    }
}

void b64DecodeBytes(QByteArray src, QByteArray &dst, const MessageSink &message)
{
    dst.clear();
    try {
        const qsizetype n = src.size();
        const qsizetype r = n % 4;
        const qsizetype m = r > 0 ? n + 4 - r : n;
        if (m != n)
            sizeBuffer(src, m);
        for (qsizetype i = n; i < m; ++i)
            src[i] = '=';
        if (m == 0)
            return;
        // Only the last two places count as padding.
        qsizetype p = 0;
        if (src[m - 1] == '=') {
            p = 1;
            if (src[m - 2] == '=')
                p = 2;
        }
        sizeBuffer(dst, m / 4 * 3);
        const auto *s = reinterpret_cast<const uchar *>(src.constData());
        auto *d = reinterpret_cast<uchar *>(dst.data());
        for (qsizetype k = 0; k < m / 4; ++k) {
            const uint a = b64Reverse[s[4 * k]];
            const uint b = b64Reverse[s[4 * k + 1]];
            const uint c = b64Reverse[s[4 * k + 2]];
            const uint e = b64Reverse[s[4 * k + 3]];
            d[3 * k] = uchar(a * 4 + b / 16);
            d[3 * k + 1] = uchar(b * 16 + c / 4);
            d[3 * k + 2] = uchar(c * 64 + e);
        }
        dst.truncate(m / 4 * 3 - p);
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
    QByteArray dst;
    b64EncodeBytes(toAnsi(text), dst);
    return base64Text(dst);
}

QString b64Decode(const QString &text, const MessageSink &message)
{
    return fromAnsi(decodedBytes(text, message));
}

QString b64DecodeEscaped(const QString &text, bool escapeFlag, const MessageSink &message)
{
    const QByteArray bytes = decodedBytes(text, message);
    const auto *s = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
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

QString b64EncodeEscaped(const QString &text)
{
    // The unescaped text goes straight to its code page bytes: an escape's
    // character has the byte of its two digits.
    const char16_t *src = QStringView(text).utf16();
    const qsizetype n = text.size();
    // Room for the zero bytes b64EncodeBytes pads with, so it need not copy.
    QByteArray bytes(n + 2, Qt::Uninitialized);
    char *d = bytes.data();
    qsizetype w = 0;
    qsizetype i = 0;
    while (i < n) {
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
    bytes.truncate(w);
    if (bytes.isEmpty())
        return {};
    QByteArray dst;
    b64EncodeBytes(std::move(bytes), dst);
    return base64Text(dst);
}

void b64SetAllocHook(std::function<void(qsizetype bytes)> hook)
{
    allocHook = std::move(hook);
}

} // namespace vorlix
