#pragma once

#include <QString>
#include <QStringView>

namespace vorlix {

// Decodes the data of a registry export value line to text, read as UTF-16LE.
// The data is what follows the first "hex(...):" ("hex(" and then "):"), else
// the first "hex:", else the whole text (a bare byte list); the header is
// found whatever its case, and "hex(" without a "):" after it keeps the whole
// text. Commas, backslashes, CR, LF and spaces are ignored; the rest is read
// two characters a piece as hex: a TAB inside a piece is skipped (but counts
// as a character), and a piece stops at its first other non-hex character, so
// "G1" gives 0 and "1G" gives 1. An odd number of bytes gets a zero high byte;
// an empty list gives "". NUL, CR, LF and TAB come out as \00, \r, \n, \t.
// A lone surrogate may come out. Never fails; linear. The stream below fed the
// text as one piece.
QString regHexDecode(QString text);

// Encodes text as a multi-string value line: \00, \r, \n and \t become NUL,
// CR, LF and TAB, and the UTF-16LE bytes are written after "Value"=hex(7):
// as upper-case hex separated by ",": the first byte on the header line, then
// continuation lines of at most 25 bytes, each begun by two spaces; every line
// but the last ends with ",\" and CR LF. An empty text gives the bare header.
// Linear. The stream below fed the text as one piece.
QString regHexEncode(QString text);

// regHexDecode fed in pieces: feed() appends the part of the result that the
// text so far decides, finish() the rest. Whatever the cuts (inside the
// header, a piece of two digits, a continuation line), the pieces give
// regHexDecode of their whole text. Until a "hex(" with its "):" has been read
// the data may still start elsewhere, so a line without that header gives its
// result only when it ends (held decoded, about a sixth of its length).
class RegHexDecodeStream
{
public:
    void feed(QStringView piece, QString &out);
    void finish(QString &out);

private:
    // Reads the digit text into UTF-16 code units, four characters a unit.
    struct Units
    {
        char16_t *read(const char16_t *src, qsizetype n, char16_t *dst);
        char16_t *flush(char16_t *dst);
        void feed(QStringView piece, QString &out);
        void finish(QString &out);
        char16_t chars[4] = {};
        int count = 0;
    };

    enum class Event : unsigned char { None, Colon, Open, Close };
    Event scan(char16_t c);

    // Where the header search stands: before any "hex(", after one (its "):"
    // still to come), or past the header, in the data.
    enum class Header : unsigned char { Open, Close, Data };
    Header m_header = Header::Open;
    int m_matched = 0;         // letters of "hex" just read
    bool m_afterParen = false; // the last character was ")"
    bool m_colonSeen = false;  // a "hex:" came before any "hex("
    Units m_data;              // the data, from the text's start until the header is read
    QString m_fromStart;       // its result while the header is undecided
    Units m_afterColon;        // the data after the first "hex:"
    QString m_fromColon;       // its result
};

// regHexEncode fed in pieces: the header comes with the first character.
// Whatever the cuts (inside an escape), the pieces give regHexEncode of their
// whole text (an empty text: the bare header).
class RegHexEncodeStream
{
public:
    void feed(QStringView piece, QString &out);
    void finish(QString &out);

private:
    char16_t *read(char16_t c, char16_t *dst);
    char16_t *putByte(uchar b, char16_t *dst);
    char16_t *putUnit(char16_t u, char16_t *dst);
    char16_t *flush(char16_t *dst);

    // What an escape has read of itself so far.
    enum class Held : unsigned char { Nothing, Backslash, BackslashZero };
    Held m_held = Held::Nothing;
    int m_lineLeft = -1; // bytes the line takes after a comma; -1 before the header
};

} // namespace vorlix
