#pragma once

#include "text/piecestate.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>

namespace vorlix {

// Told of a decoding failure with the message to show (title, text).
using DecodeFailureSink = std::function<void(const QString &title, const QString &text)>;

// The standard alphabet (RFC 4648, "+" and "/"), as start-up hands it to b64Init.
QString b64StandardAlphabet();

// Builds the alphabet table from the code page bytes of `alphabet` (its first
// 64; the standard alphabet above in practice) and the reverse table from it:
// every byte outside the alphabet, "=" included, maps to 0 like "A". Call once
// at start-up, before any conversion.
void b64Init(const QString &alphabet);

// Replaces `dst` with the Base64 of `src`, "=" padded, on one line. An empty
// `src` gives an empty `dst`.
void b64EncodeBytes(const QByteArray &src, QByteArray &dst);

// Replaces `dst` with the bytes that `src` decodes to. Nothing is rejected:
// `src` is completed with "=" to a multiple of 4; every byte outside the
// alphabet, and "=" anywhere but in the last two places, counts as 0; only
// "=" in the last one or two places drops one or two bytes from the end.
// When decoding fails (out of memory), `message` gets ("Vorlix", the error's
// description) and `dst` keeps what was decoded so far; nothing is thrown.
void b64DecodeBytes(QByteArray src, QByteArray &dst, const DecodeFailureSink &message);

// The Base64 of the code page bytes of `text`; "" for "".
QString b64Encode(const QString &text);

// Decodes `text` with CR, LF, TAB and space removed (the caller's text is not
// changed; surrogate halves the removal brings together are one character) and
// reads the bytes back as code page text; "" when nothing is left.
// Out of memory as for the stream below, whose rules it follows.
QString b64Decode(const QString &text, const DecodeFailureSink &message);

// The decoding converter. A decoded backslash comes out as two backslashes and
// the control characters 0-8, 11, 12 and 14-31 as a backslash and two hex
// digits (NUL as \00), always, so b64EncodeEscaped gives the same bytes back.
// TAB, LF and CR come out as \09, \0A, \0D with `escapeFlag`, else as they are.
// The stream below fed the text as one piece.
QString b64DecodeEscaped(const QString &text, bool escapeFlag, const DecodeFailureSink &message);

// The encoding converter: reads "\\" as one backslash and "\" with two hex
// digits (either case) as the character with that code, copies everything else
// (a lone backslash, "\t" as two characters) and returns b64Encode of it. A
// text moved in as the only reference to its characters becomes its own
// Base64 where it stands; any other goes through the stream below.
QString b64EncodeEscaped(QString text);

// b64DecodeEscaped fed in pieces: feed() appends the part of the result that
// the text so far decides, finish() the rest (the last group, whose "=" count
// only there). Whatever the cuts (inside a group, inside the white space
// between its symbols, inside a surrogate pair), the pieces give
// b64DecodeEscaped of their whole text. Out of memory for its buffer: the
// message once, as b64DecodeBytes shows it, and the result is that of the
// pieces before.
class Base64DecodeStream
{
public:
    Base64DecodeStream(bool escapeFlag, DecodeFailureSink message);
    void feed(QStringView piece, QString &out);
    void finish(QString &out);

private:
    friend QString b64Decode(const QString &text, const DecodeFailureSink &message);
    // Bytes shown as `shown` has them; nullptr: as their code page characters.
    Base64DecodeStream(const void *shown, DecodeFailureSink message);

    bool sizeSymbols(qsizetype room);
    qsizetype strip(const char16_t *src, qsizetype n, uchar *d);
    char16_t *show(const uchar *bytes, qsizetype n, char16_t *dst) const;

    const void *m_shown; // the escape layer's table of what each byte shows as
    DecodeFailureSink m_message;
    QByteArray m_symbols;     // the symbols held from before, then a slice of a piece
    qsizetype m_held = 0;     // symbols at its start: the last group waits for the end
    bool m_afterHigh = false; // the last symbol was a high surrogate
    bool m_failed = false;
};

// b64EncodeEscaped fed in pieces. Whatever the cuts (inside an escape, a
// surrogate pair, a group of three bytes), the pieces give b64EncodeEscaped of
// their whole text.
class Base64EncodeStream
{
public:
    void feed(QStringView piece, QString &out);
    void finish(QString &out);
    // The bytes of a piece's characters, escapes read as if nothing was held
    // before it, made without the stream's state (on any thread); then the
    // three bytes of the state it ends in. feedReady takes them in place of
    // feed when nothing is held.
    void readyAlone(QStringView piece, ReadyPiece &ready) const;
    bool feedReady(QStringView piece, ReadyPiece &ready, QString &out);

private:
    friend QString b64EncodeEscaped(QString text);

    // Writes the code page bytes of the `n` characters at `src`, escapes read,
    // to `d`; `d` may be the characters' own storage when nothing was held
    // before (a character gives at most one byte). Returns how many.
    qsizetype unescape(const char16_t *src, qsizetype n, char *d);
    qsizetype unescapeOne(char16_t c, char *d);
    qsizetype flush(char *d);

    // What an escape has read of itself so far.
    enum class Held : unsigned char { Nothing, Backslash, BackslashDigit };
    Held m_held = Held::Nothing;
    char16_t m_digit = 0;
    bool m_afterHigh = false; // the last character was a high surrogate
    QByteArray m_bytes;       // a group's first bytes held from before, then a slice
    qsizetype m_left = 0;     // those bytes
};

// Test seam: when set, runs before each buffer b64DecodeBytes or a decoding
// stream sizes, with its size in bytes; a hook that throws stands for running
// out of memory there. Never set in the program.
void b64SetAllocHook(std::function<void(qsizetype bytes)> hook);

} // namespace vorlix
