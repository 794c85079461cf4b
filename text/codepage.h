#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace vorlix {

// The one single-byte code page of the system: Windows-1252. The five bytes the
// page leaves undefined (81, 8D, 8F, 90, 9D) map to the C1 controls of the same
// value and back, so every byte survives a round trip. A character the page
// cannot hold becomes '?' (3F); a surrogate pair is one character, one '?'.

// The byte of one code point (BMP or astral).
uchar ansiCode(char32_t codePoint);

// The byte of the character that starts at `pos` (a surrogate pair counts as
// one character); `step` receives how many code units that character spans
// (1 or 2). `pos` must be a valid index.
uchar ansiCodeAt(QStringView text, qsizetype pos, qsizetype *step = nullptr);

// The character a byte stands for.
QChar charFromAnsi(uchar byte);

// The code page bytes of a text, one per character.
QByteArray toAnsi(const QString &text);

// The same written to `dst`, which has room for text.size() bytes; returns
// how many were written. A high surrogate at the end is a lone one: a caller
// that has more text to come holds it back.
qsizetype toAnsiInto(QStringView text, char *dst);

// Bytes read as code page text, one character per byte.
QString fromAnsi(QByteArrayView bytes);

// Case mapping used everywhere: simple, one-to-one per code point, so lengths
// and positions never shift (U+0130 lowers to 'i'; 'ß' stays 'ß' in upper case).
// A text moved in as the only reference to its characters is mapped in place.
QString lowerCase(QString text);
QString upperCase(QString text);

// The same mappings written to `dst`, which has room for text.size() units
// and may be where the text stands. A high surrogate at the end is a lone one
// and stays as it is: a caller that has more text to come holds it back.
void lowerCaseInto(QStringView text, char16_t *dst);
void upperCaseInto(QStringView text, char16_t *dst);

} // namespace vorlix
