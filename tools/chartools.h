#pragma once

#include <QString>

namespace vorlix {

// Whitespace normaliser: TAB, CR and LF count as spaces, every run of spaces,
// however long, becomes one space, and the spaces at both ends go. "a\t b \r\n c "
// gives "a b c"; a text of whitespace only gives "". Returns the normalised text
// instead of changing its argument; a text moved in as the only reference to
// its characters is normalised in place.
QString trimWS(QString a);

// "Text Count" of the whole upper pane text U: three lines joined by CR LF,
// none after the last: "lines\t<n>", "words\t<n>", "chars\t<n>". Lines and
// words are counted on U trimmed of spaces with its CRs removed: lines = LFs + 1,
// words = spaces in trimWS of that + 1 (so a text without words still counts
// one). chars is the length of U itself, in UTF-16 code units.
QString countText(const QString &whole);

// "Text Trim Spaces" on U: TAB becomes a space; without escapeFlag CR and LF do
// too (the result then equals trimWS); every run of spaces becomes one; spaces at
// both ends go. With escapeFlag CR and LF stay, so the lines stay. A text
// moved in as the only reference to its characters is trimmed in place.
QString trimSpaces(QString text, bool escapeFlag);

// "Text Reverse": the characters in reverse order, by code point, so a
// surrogate pair stays together and in order (a lone surrogate is one
// character). With escapeFlag a CR LF comes out as LF CR; without it every CR
// is dropped first and every LF comes out as CR LF, so the lines come out in
// reverse order with proper breaks. Trims nothing: the decode path hands it T,
// the encode path V.
QString reverseText(const QString &text, bool escapeFlag);

} // namespace vorlix
