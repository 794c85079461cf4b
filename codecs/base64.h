#pragma once

#include <QByteArray>
#include <QString>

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
// Failures as for b64DecodeBytes.
QString b64Decode(const QString &text, const DecodeFailureSink &message);

// The decoding converter. A decoded backslash comes out as two backslashes and
// the control characters 0-8, 11, 12 and 14-31 as a backslash and two hex
// digits (NUL as \00), always, so b64EncodeEscaped gives the same bytes back.
// TAB, LF and CR come out as \09, \0A, \0D with `escapeFlag`, else as they are.
// A text moved in as the only reference to its characters holds its own bytes
// while they are decoded.
QString b64DecodeEscaped(QString text, bool escapeFlag, const DecodeFailureSink &message);

// The encoding converter: reads "\\" as one backslash and "\" with two hex
// digits (either case) as the character with that code, copies everything else
// (a lone backslash, "\t" as two characters) and returns b64Encode of it. A
// text moved in as the only reference to its characters is used as scratch.
QString b64EncodeEscaped(QString text);

// Test seam: when set, runs before each buffer b64DecodeBytes sizes, with its
// size in bytes; a hook that throws stands for running out of memory there.
// Never set in the program.
void b64SetAllocHook(std::function<void(qsizetype bytes)> hook);

} // namespace vorlix
