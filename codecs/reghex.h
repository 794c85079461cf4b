#pragma once

#include <QString>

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
// A lone surrogate may come out. Never fails.
QString regHexDecode(QString text);

// Encodes text as a multi-string value line: \00, \r, \n and \t become NUL,
// CR, LF and TAB, and the UTF-16LE bytes are written after "Value"=hex(7):
// as upper-case hex separated by ",": the first byte on the header line, then
// continuation lines of at most 25 bytes, each begun by two spaces; every line
// but the last ends with ",\" and CR LF. An empty text gives the bare header.
QString regHexEncode(QString text);

} // namespace vorlix
