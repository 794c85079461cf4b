#pragma once

#include <QString>
#include <QStringView>

namespace vorlix {

// Decodes "=AB" and "%AB" escapes (two hex digits, either case) to the code
// page character of that value. Every CR LF pair is removed first (a lone CR or
// LF stays), so an "=" at the end of a line joins the next one. Anything that is
// not an escape, a truncated one at the end included, is copied; a decoded
// character is never read again as part of an escape ("=3D41" gives "=41").
// Never fails; linear. The stream below fed the text as one piece.
QString urlHexDecode(QString text);

// Encodes = % : / \ CR LF . space ? Ä ä Ü ü Ö ö ß as "=" and the character's
// code in two upper-case hex digits; every other character is copied. A text
// that begins with "%" loses that "%" and gets "%" escapes instead ("%a b"
// gives "a%20b"). Never fails; linear. The stream below fed the text as one piece.
QString urlHexEncode(const QString &text);

// urlHexDecode fed in pieces: feed() appends the part of the result that the
// text so far decides, finish() the rest (an escape or a CR cut off at the
// end). Whatever the cuts (inside CR LF, inside an escape), the pieces give
// urlHexDecode of their whole text.
class UrlHexDecodeStream
{
public:
    void feed(QStringView piece, QString &out);
    void finish(QString &out);

private:
    friend QString urlHexDecode(QString text);

    // Writes the result of the `n` characters at `src` from `dst` on; `dst`
    // may be `src` when nothing was held before (a result never outgrows what
    // it has read). Returns the end.
    char16_t *run(const char16_t *src, qsizetype n, char16_t *dst);
    char16_t *unescape(char16_t c, char16_t *dst);
    char16_t *flush(char16_t *dst);

    bool m_cr = false;    // a CR that the next character may pair with
    char16_t m_mark = 0;  // "=" or "%" waiting for its digits, or 0
    char16_t m_digit = 0; // its first digit, or 0
};

// urlHexEncode fed in pieces; the first character of the first non-empty
// piece chooses the mark.
class UrlHexEncodeStream
{
public:
    void feed(QStringView piece, QString &out);
    void finish(QString &out);

private:
    char16_t m_mark = 0; // 0 until the first character has chosen it
};

} // namespace vorlix
