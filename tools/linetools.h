#pragma once

#include "text/stopcheck.h"

#include <QString>
#include <QStringView>

namespace vorlix {

// The line tools get the upper pane trimmed of spaces (T). Each returns its
// result instead of changing its argument. Sort+Unique and Reverse Lines ask
// `stop` as they go (StopPacer): stopped, they return an empty text, no result.

// Sorted, de-duplicated lines. The text is trimmed of spaces at both ends and
// split at every CR and every LF; empty lines drop out, lines are not trimmed
// (a line of spaces stays). Two or more lines: sorted ordinally by UTF-16 code
// unit ("B" before "a", a prefix before its extensions), equal lines kept once,
// each followed by CR LF. At most one non-empty line: the trimmed text itself,
// unsorted and with its own line breaks.
QString uniqText(const QString &sIn, const StopAsked &stop = {});

// The lines in reverse order. Every CR is removed first, then the spaces at
// both ends. A text shorter than two characters after that comes back as it is;
// otherwise the pieces between LFs, empty ones included, last first, each
// followed by CR LF ("a\r\nb\r\n" gives "\r\nb\r\na\r\n").
QString revLines(const QString &sIn, const StopAsked &stop = {});

// Blocks of lines, separated by blank lines, as one TAB-joined line each.
// TAB counts as a space, CR LF as a line break, a lone CR is an ordinary
// character. In every line each run of spaces becomes one space and the spaces
// at its ends go, so a line of spaces or TABs is blank whatever its length.
// Any run of blank lines separates blocks; within a block the lines are joined
// by TAB; the blocks are joined by CR LF, with none after the last. Blank lines
// at either end make nothing, so no field is ever empty: "a \r\n\r\n\r\nb"
// gives "a\r\nb", "\r\na" gives "a".
QString lines2tab(const QString &sIn);

// The same fed in pieces: a line's text is written as it comes; what waits is
// a run of blanks (written as one space only when more of its line follows),
// a CR (the first half of a CR LF, or text) and the separator before a line,
// written with the line's first character.
class LinesToTabStream
{
public:
    void feed(QStringView piece, QString &out);
    void finish(QString &out);

private:
    char16_t *text(char16_t c, char16_t *o);
    void endLine();

    bool m_wrote = false;      // a line was written
    bool m_blankSince = false; // a blank line came since then
    bool m_inLine = false;     // the current line has text
    bool m_gap = false;        // blanks followed the current line's text
    bool m_cr = false;         // the last character was a CR
};

} // namespace vorlix
