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

#include "text/linebreaks.h"
#include "text/pagewarmer.h"
#include "text/parallel.h"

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

// Whether a text character is shown by a stand-in (displayChar differs).
constexpr bool needsStandIn(char16_t u)
{
    return (u < 0x20 && u != u'\t') || u == 0x7F || u == 0x2028 || u == 0x2029 || u == 0xFDD0 ||
           u == 0xFDD1;
}

// The character shown for a text character (never CR or LF; those are breaks).
QChar displayChar(QChar c);

// Appends the display form of `run`, a text without CR or LF: runs of
// ordinary characters are copied whole, stand-ins put in one by one.
void appendDisplay(QStringView run, QString &display);

// Where a display line that starts at `start` and runs on past the limit is
// cut: maxBlockLength characters on, or one fewer where the cut would part a
// surrogate pair (the two halves would show as two broken characters).
qsizetype softBreakAfter(QStringView text, qsizetype start);

// The line break that starts at text[at], a CR or an LF: CR LF when an LF
// follows the CR, otherwise the lone character.
inline Break breakAt(QStringView text, qsizetype at)
{
    if (text[at] == u'\n')
        return Break::Lf;
    return at + 1 < text.size() && text[at + 1] == u'\n' ? Break::CrLf : Break::Cr;
}

// Appends the display form of `text` to `display` (lines ended by '\n' or a
// line separator) and its lines to `blocks`. The last line gets `last`'s
// break and joining.
void renderText(QStringView text, DisplayBlock last, QString &display,
                std::vector<DisplayBlock> &blocks);

// Each CR LF, lone CR or lone LF of `text` as one CR LF: how pasted and
// typed line breaks enter a pane. A text whose breaks are all CR LF comes
// back shared, not copied.
QString normalizeBreaks(const QString &text);

// Where each display line of a text starts: the same display lines as
// renderText (after each CR LF, lone CR or lone LF, and every maxBlockLength
// characters into a longer line, as softBreakAfter cuts). Positions are text
// positions.
class LineIndex
{
public:
    // Indexes `text`. Its first `unchangedPrefix` characters are those of the
    // text indexed last: the lines starting there are kept, the rest scanned.
    void rebuild(QStringView text, qsizetype unchangedPrefix);

    qsizetype lineCount() const { return qsizetype(m_starts.size()); }
    qsizetype lineStart(qsizetype line) const { return m_starts[size_t(line)]; }
    // Where the characters of a line end: before its break, or at the next
    // line's start after a soft break. `text` is the indexed text.
    qsizetype lineEnd(QStringView text, qsizetype line) const;
    // The line a text position is shown on: at a soft break the next line,
    // inside or at a line break the line it ends.
    qsizetype lineOf(qsizetype textPos) const;
    // The most characters on one line (at most maxBlockLength). Kept lines
    // count as they were: after lines shrank it may stay higher, until a text
    // is indexed from its start.
    qsizetype longestLine() const { return m_longest; }

private:
    static qsizetype indexLines(QStringView text, qsizetype start, qsizetype stop,
                                std::vector<qsizetype> &starts);
    void indexInParts(QStringView text, qsizetype from);

    std::vector<qsizetype> m_starts{0};
    qsizetype m_longest = 0;
};

// How many characters two texts share from their start. At memory speed.
qsizetype commonPrefix(QStringView a, QStringView b);

// A text made ready for a view away from the window's thread: its index, a
// fresh scan, and how many characters it shares from its start with
// `before`, the text the view held then (kept, so that the view can tell
// whether it still holds it). The shared start is counted up to `bound` at
// most, as far as the view needs it (its selection's end when it was made),
// and whole when the two are the same length (the same text changes nothing).
struct PreparedText
{
    LineIndex index;
    QString before;
    qsizetype sharedPrefix = 0;
    qsizetype bound = 0;

    PreparedText() = default;
    PreparedText(const PreparedText &) = default;
    PreparedText(PreparedText &&) = default;
    PreparedText &operator=(const PreparedText &) = default;
    PreparedText &operator=(PreparedText &&) = default;
    // A stale one may hold the last reference to a large old output.
    ~PreparedText() { releaseInSteps(before); }
};

// Makes a PreparedText of a text while it is being written: each look at
// what was written so far indexes and compares only what is new, while it
// is still in the cache. Past its first piecesUpTo characters, the rest of a
// text of short lines waits for finish, which indexes and compares a large
// rest on several cores at once: sooner than a piece at a time on the
// writing thread.
class TextPreparer
{
public:
    static constexpr qsizetype piecesUpTo = 2 * partLength;

    TextPreparer(QString before, qsizetype bound);
    // What was written so far; it begins with what the last call was given.
    void written(QStringView soFar);
    // The whole text, which begins with what written() was given last.
    PreparedText finish(QStringView text);

private:
    void take(QStringView soFar);

    PreparedText m_prepared;
    qsizetype m_seen = 0;
    bool m_differs = false; // a difference from `before` was found
};

// The same at once, with the shared start counted whole.
PreparedText prepareText(QStringView text, const QString &before);

// Where two texts differ: they share `prefix` characters from their start
// and then `suffix` from their end; the two never overlap in either text.
struct Difference
{
    qsizetype prefix;
    qsizetype suffix;
};
Difference difference(QStringView before, QStringView after);

} // namespace vorlix
