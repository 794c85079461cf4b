#pragma once

// How a pane shows its exact text: every line break ends a display line, long
// lines are cut into display lines of at most maxBlockLength characters (soft
// breaks, not part of the text), and characters the editor would turn into
// breaks or cannot show are replaced one for one by visible stand-ins. Display
// position and text position then differ only by breaks.
//
// The editor pays per document block, so short lines share a block, joined by
// line separators, up to about maxBlockLength characters; a soft break always
// starts a new block. Either separator is one display position.

#include <QString>
#include <QStringView>

#include <vector>

namespace vorlix {

// What ends a display block, and how many text characters that is.
enum class Break : quint8 { Soft, CrLf, Cr, Lf, End };

constexpr int breakLength(Break b)
{
    return b == Break::CrLf ? 2 : (b == Break::Cr || b == Break::Lf) ? 1 : 0;
}

// One display line.
struct DisplayBlock
{
    qint32 length; // characters shown, separator excluded
    Break brk;
    bool joined = false; // the next line is in the same document block
};

inline constexpr qsizetype maxBlockLength = 1024;

// The character shown for a text character (never CR or LF; those are breaks).
QChar displayChar(QChar c);

// Appends the display form of `text` to `display` (lines ended by '\n' or a
// line separator) and its lines to `blocks`. The last line gets `last`'s
// break and joining.
void renderText(QStringView text, DisplayBlock last, QString &display,
                std::vector<DisplayBlock> &blocks);

// Each CR LF, lone CR or lone LF of `text` as one CR LF: how pasted and
// typed line breaks enter a pane.
QString normalizeBreaks(QStringView text);

} // namespace vorlix
