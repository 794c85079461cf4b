#pragma once

#include <QString>

namespace vorlix {

// Decodes ClamAV signature hex text to readable text. The text is upper-cased
// and its spaces removed first. Every pair of hex digits is one byte, shown as
// the code page character of that value, except: TAB, CR and LF become "\t",
// "\r" and "\n" with `escapeFlag` (the raw character without it); the other
// control bytes (NUL included) and the eight signature bytes * ? \ { } ( ) |
// become a backslash and the two digits as they stand ("2A" gives "\2A").
// A run from "{" to the next "}" (or the end) is copied as it stands; braces do
// not nest. Everything else (a lone last digit, other letters, line breaks,
// signature characters) is copied unchanged. Never fails; linear.
QString hexDecode(QString text, bool escapeFlag);

// Encodes readable text to signature hex, in lower case. CR and LF are removed
// first. Each character becomes its code page byte as two hex digits (one that
// the code page lacks gives "3f"; a surrogate pair is one character). Read as
// escapes: "\{" "\}" "\\" "\?" "\*" "\(" "\)" "\|" (the second character's
// code), "\r" "\n" "\t" (case-sensitive), and a backslash with two hex digits of
// either case (the digits themselves). Unescaped } \ ? * ( ) | are copied, and a
// "{" starts a run copied up to the next "}" (or the end), lower-cased. Any other
// backslash is copied and the next character encoded on its own. Never fails;
// linear.
QString hexEncode(const QString &text);

} // namespace vorlix
