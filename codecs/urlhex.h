#pragma once

#include <QString>

namespace vorlix {

// Decodes "=AB" and "%AB" escapes (two hex digits, either case) to the code
// page character of that value. Every CR LF pair is removed first (a lone CR or
// LF stays), so an "=" at the end of a line joins the next one. Anything that is
// not an escape, a truncated one at the end included, is copied; a decoded
// character is never read again as part of an escape ("=3D41" gives "=41").
// Never fails; linear.
QString urlHexDecode(QString text);

// Encodes = % : / \ CR LF . space ? Ä ä Ü ü Ö ö ß as "=" and the character's
// code in two upper-case hex digits; every other character is copied. A text
// that begins with "%" loses that "%" and gets "%" escapes instead ("%a b"
// gives "a%20b"). Never fails; linear.
QString urlHexEncode(const QString &text);

} // namespace vorlix
