#pragma once

// How a pane shows its exact text: every line break is a display block
// separator, long lines are cut into blocks of at most maxBlockLength
// characters (soft breaks, not part of the text), and characters the editor
// would turn into breaks or cannot show are replaced one for one by visible
// stand-ins. Display position and text position then differ only by breaks.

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

struct DisplayBlock
{
    qint32 length; // characters shown, separator excluded
    Break brk;
};

inline constexpr qsizetype maxBlockLength = 1024;

// The character shown for a text character (never CR or LF; those are breaks).
QChar displayChar(QChar c);

// Appends the display form of `text` to `display` (blocks joined by '\n') and
// its blocks to `blocks`. The last block gets `lastBreak`.
void renderText(QStringView text, Break lastBreak, QString &display,
                std::vector<DisplayBlock> &blocks);

// Each CR LF, lone CR or lone LF of `text` as one CR LF: how pasted and
// typed line breaks enter a pane.
QString normalizeBreaks(QStringView text);

} // namespace vorlix
