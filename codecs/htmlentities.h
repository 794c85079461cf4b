#pragma once

#include <QString>

namespace vorlix {

// Decodes the references "&#n;", n in decimal without sign or leading zero, in
// one left-to-right scan: decoded text is never read again ("&#38;#65;" gives
// "&#65;"). n from 32 to 255 gives the code page character with code n (&#128;
// is the euro sign); n from 256 to 1114111 gives the character with that code
// point (&#128512; is one surrogate pair), except the surrogate values 55296 to
// 57343. Every other reference (&#10;, &#55357;, &#1114112;, &#065;, &#+65;,
// &#x41;, &amp;) and all other text is copied unchanged. Never fails; linear.
//
// So htmlDecode(htmlEncode(s)) == s for every s without lone surrogates, without
// controls below 32 and without the characters U+0080 to U+009F that the code
// page puts elsewhere (&#128; is the euro sign, not U+0080).
QString htmlDecode(QString text);

// Writes every character as "&#n;", n its Unicode code point in decimal: a
// surrogate pair is one reference (U+1F600 gives "&#128512;"), a lone surrogate
// gives its code unit value. Letters, spaces, TAB, CR and LF are encoded too.
// Never fails; linear.
QString htmlEncode(const QString &text);

} // namespace vorlix
