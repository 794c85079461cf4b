#include "codecs/base64.h"

#include "text/codepage.h"
#include "text/stringkit.h"

#include <array>
#include <exception>
#include <new>

namespace vorlix {

namespace {

// Module state: set by b64Init at start-up, only read afterwards.
std::array<uchar, 64> b64Alphabet{};
std::array<uchar, 256> b64Reverse{};

std::function<void(qsizetype)> allocHook;

const QString messageTitle = QStringLiteral("Vorlix");

void sizeBuffer(QByteArray &buffer, qsizetype size)
{
    if (allocHook)
        allocHook(size);
    buffer.resize(size);
}

// The code page bytes of `text` without the CR, LF, TAB and space that Base64
// text may be spread over. Only those four characters have those bytes in the
// code page, so filtering the bytes is filtering the characters.
QByteArray strippedBytes(const QString &text)
{
    QByteArray bytes = toAnsi(text);
    char *p = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype kept = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        if (c != '\r' && c != '\n' && c != '\t' && c != ' ')
            p[kept++] = c;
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

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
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
    return fromAnsi(dst);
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

    // Backslash and controls other than TAB/LF/CR are always escaped, so that
    // re-encoding what the pane shows gives the same bytes back.
    auto isHexEscaped = [escapeFlag](uchar b) {
        if (b == '\t' || b == '\n' || b == '\r')
            return escapeFlag;
        return b < 32;
    };
    qsizetype size = n;
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] == '\\')
            size += 1;
        else if (isHexEscaped(s[i]))
            size += 2;
    }

    QString out;
    out.reserve(size);
    for (qsizetype i = 0; i < n; ++i) {
        const uchar b = s[i];
        if (b == '\\') {
            out.append(u'\\');
            out.append(u'\\');
        } else if (isHexEscaped(b)) {
            out.append(u'\\');
            appendByteHex(out, b);
        } else {
            out.append(charFromAnsi(b));
        }
    }
    return out;
}

QString b64EncodeEscaped(QString text)
{
    // The unescaped text goes straight to its code page bytes: an escape's
    // character has the byte of its two digits.
    const qsizetype n = text.size();
    QByteArray bytes(n, Qt::Uninitialized);
    char *d = bytes.data();
    qsizetype w = 0;
    qsizetype i = 0;
    while (i < n) {
        if (text.at(i) == u'\\' && i + 1 < n) {
            if (text.at(i + 1) == u'\\') {
                d[w++] = '\\';
                i += 2;
                continue;
            }
            if (i + 2 < n) {
                const int hi = hexValue(text.at(i + 1));
                const int lo = hexValue(text.at(i + 2));
                if (hi >= 0 && lo >= 0) {
                    d[w++] = char(hi * 16 + lo);
                    i += 3;
                    continue;
                }
            }
        }
        qsizetype step = 1;
        d[w++] = char(ansiCodeAt(text, i, &step));
        i += step;
    }
    bytes.truncate(w);
    if (bytes.isEmpty())
        return {};
    QByteArray dst;
    b64EncodeBytes(std::move(bytes), dst);
    return fromAnsi(dst);
}

void b64SetAllocHook(std::function<void(qsizetype bytes)> hook)
{
    allocHook = std::move(hook);
}

} // namespace vorlix
