#pragma once

#include <QString>

namespace vorlix {

// Decodes the references "&#n;" with n from 32 to 255, written in decimal
// without sign or leading zero, to the code page character with code n, in one
// left-to-right scan: decoded text is never read again ("&#38;#65;" gives
// "&#65;"). Every other reference (&#10;, &#256;, &#065;, &#x41;, &amp;) and
// all other text is copied unchanged. Never fails; linear.
QString htmlDecode(QString text);

// Writes every character as "&#n;", n its Unicode code point in decimal: a
// surrogate pair is one reference (U+1F600 gives "&#128512;"), a lone surrogate
// gives its code unit value. Letters, spaces, TAB, CR and LF are encoded too.
// Never fails; linear.
QString htmlEncode(const QString &text);

} // namespace vorlix
