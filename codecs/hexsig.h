#pragma once

#include <QString>
#include <QStringView>

namespace vorlix {

// Decodes ClamAV signature hex text to readable text. The text is upper-cased
// and its spaces removed first. Every pair of hex digits is one byte, shown as
// the code page character of that value, except: TAB, CR and LF become "\t",
// "\r" and "\n" with `escapeFlag` (the raw character without it); the other
// control bytes (NUL included) and the eight signature bytes * ? \ { } ( ) |
// become a backslash and the two digits as they stand ("2A" gives "\2A").
// A run from "{" to the next "}" (or the end) is copied as it stands; braces do
// not nest. Everything else (a lone last digit, other letters, line breaks,
// signature characters) is copied unchanged. Never fails; linear. The stream
// below fed the text as one piece.
QString hexDecode(QString text, bool escapeFlag);

// Encodes readable text to signature hex, in lower case. CR and LF are removed
// first. Each character becomes its code page byte as two hex digits (one that
// the code page lacks gives "3f"; a surrogate pair is one character). Read as
// escapes: "\{" "\}" "\\" "\?" "\*" "\(" "\)" "\|" (the second character's
// code), "\r" "\n" "\t" (case-sensitive), and a backslash with two hex digits of
// either case (the digits themselves). Unescaped } \ ? * ( ) | are copied, and a
// "{" starts a run copied up to the next "}" (or the end), lower-cased. Any other
// backslash is copied and the next character encoded on its own. Never fails;
// linear. The stream below fed the text as one piece.
QString hexEncode(const QString &text);

// hexDecode fed in pieces: feed() appends the part of the result that the text
// so far decides, finish() the rest (a digit waiting for its pair). Whatever
// the cuts (between the digits of a pair and the spaces between them, inside
// a brace run, inside a surrogate pair), the pieces give hexDecode of their
// whole text.
class HexDecodeStream
{
public:
    explicit HexDecodeStream(bool escapeFlag);
    void feed(QStringView piece, QString &out);
    void finish(QString &out);

private:
    friend QString hexDecode(QString text, bool escapeFlag);

    // Decodes text that is upper case already (or ASCII, which is upper-cased
    // as it is read).
    void feedUpper(QStringView text, QString &out);

    bool m_escape;
    bool m_inBraces = false;
    char16_t m_digit = 0; // a first digit waiting for the next non-space, or 0
    char16_t m_high = 0;  // a high surrogate at the end of a piece, or 0
    QString m_upper;      // a piece with other characters than ASCII, upper-cased
};

// hexEncode fed in pieces. Whatever the cuts (inside CR LF, an escape, a brace
// run, a surrogate pair), the pieces give hexEncode of their whole text.
class HexEncodeStream
{
public:
    void feed(QStringView piece, QString &out);
    void finish(QString &out);

private:
    char16_t *run(const char16_t *src, qsizetype n, char16_t *dst);
    char16_t *read(char16_t c, char16_t *dst);
    char16_t *braceRun(const char16_t *src, qsizetype n, qsizetype &i, char16_t *dst);
    char16_t *flush(char16_t *dst);

    // What an escape or a character has read of itself so far.
    enum class Held : unsigned char { Nothing, Backslash, BackslashDigit, High };
    Held m_held = Held::Nothing;
    char16_t m_unit = 0; // the digit after the backslash, or the high surrogate
    bool m_inBraces = false;
    char16_t m_braceHigh = 0; // a high surrogate of a brace run cut at a piece's end
    QString m_lower;          // a brace run with other characters than ASCII, lower-cased
};

// Which characters hexEncode writes through the code page, told a code point
// at a time in the text's order (a surrogate pair as one): the rule the
// encoder reads by, for what counts or shows those characters on its own.
class HexEncodeRoles
{
public:
    // Whether `c` is written as its code page byte ("3f" for one the page
    // lacks) rather than copied (in a "{...}" run) or dropped (CR, LF). Exact
    // for every character outside ASCII; ASCII is fed too for the runs and
    // escapes it opens and closes, but what is returned for it is not to be
    // relied on (whether a backslash's digit is copied, the next one tells).
    bool encodes(char32_t c);

    // Whether a "{...}" run is open: until a "}", nothing is encoded.
    bool inRun() const { return m_inRun; }
    // Whether the last character was a backslash: the next one opens nothing.
    bool inEscape() const { return m_inEscape; }

private:
    bool m_inRun = false;
    bool m_inEscape = false;
};

} // namespace vorlix
