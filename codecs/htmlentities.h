#pragma once

#include <QString>
#include <QStringView>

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
// page puts elsewhere (&#128; is the euro sign, not U+0080). The stream below
// fed the text as one piece.
QString htmlDecode(QString text);

// Writes every character as "&#n;", n its Unicode code point in decimal: a
// surrogate pair is one reference (U+1F600 gives "&#128512;"), a lone surrogate
// gives its code unit value. Letters, spaces, TAB, CR and LF are encoded too.
// Never fails; linear. The stream below fed the text as one piece.
QString htmlEncode(const QString &text);

// htmlDecode fed in pieces: feed() appends the part of the result that the
// text so far decides, finish() the rest (a reference cut off at the end).
// Whatever the cuts (inside "&#...;"), the pieces give htmlDecode of their
// whole text.
class HtmlDecodeStream
{
public:
    void feed(QStringView piece, QString &out);
    void finish(QString &out);

private:
    friend QString htmlDecode(QString text);

    // Writes the result of the `n` characters at `src` from `dst` on; `dst`
    // may be `src` when nothing was held before (a reference never writes
    // more than it has read). Returns the end.
    char16_t *run(const char16_t *src, qsizetype n, char16_t *dst);
    qsizetype reference(const char16_t *src, qsizetype i, qsizetype n, char16_t *&dst);
    char16_t *flush(char16_t *dst);

    // How much of a reference has been read: "&", "&#", then its digits.
    enum class Held : unsigned char { Nothing, Amp, Hash, Digits };
    Held m_held = Held::Nothing;
    int m_digits = 0;     // how many digits, with Held::Digits
    char32_t m_value = 0; // their value
};

// htmlEncode fed in pieces; a surrogate pair cut in two is still one reference.
class HtmlEncodeStream
{
public:
    void feed(QStringView piece, QString &out);
    void finish(QString &out);

private:
    char16_t m_high = 0; // a high surrogate at the end of a piece, or 0
};

} // namespace vorlix
