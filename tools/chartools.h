#pragma once

#include "text/piecestate.h"
#include "text/stopcheck.h"

#include <QString>
#include <QStringView>

namespace vorlix {

// Whitespace normaliser: TAB, CR and LF count as spaces, every run of spaces,
// however long, becomes one space, and the spaces at both ends go. "a\t b \r\n c "
// gives "a b c"; a text of whitespace only gives "". Returns the normalised text
// instead of changing its argument; a text moved in as the only reference to
// its characters is normalised in place. Asks `stop` as it goes (StopPacer):
// stopped, it returns an empty text, no result.
QString trimWS(QString a, const StopAsked &stop = {});

// "Text Count" of the whole upper pane text U: three lines joined by CR LF,
// none after the last: "lines\t<n>", "words\t<n>", "chars\t<n>". Lines and
// words are counted on U trimmed of spaces with its CRs removed: lines = LFs + 1,
// words = spaces in trimWS of that + 1 (so a text without words still counts
// one). chars is the length of U itself, in UTF-16 code units.
QString countText(const QString &whole);

// "Text Count" fed in pieces: the counts so far carried from piece to piece
// (a word or a CR run may span a boundary). finish appends the report
// countText gives for the whole text; feed appends nothing.
class CountStream
{
public:
    void feed(QStringView piece, QString &out);
    void finish(QString &out) const;

private:
    qsizetype m_lfs = 0;
    qsizetype m_words = 0;
    qsizetype m_chars = 0;
    bool m_afterGap = true; // the last character but CRs was a space, TAB or LF
};

// "Text Lower Case" and "Text Upper Case" fed in pieces: each piece's mapping
// is appended at once, but for a high surrogate at its end, which waits for
// the next piece (with a low surrogate it is one character).
class CaseStream
{
public:
    enum class Mapping { Lower, Upper };
    explicit CaseStream(Mapping mapping)
        : m_mapping(mapping)
    {}
    void feed(QStringView piece, QString &out);
    void finish(QString &out);
    // Each character maps alone: a piece's mapping is its own result, taken
    // when no high surrogate is held.
    void readyAlone(QStringView piece, ReadyPiece &ready) const { map(piece, ready.text); }
    bool feedReady(QStringView piece, ReadyPiece &ready, QString &out);

private:
    void map(QStringView text, QString &out) const;

    Mapping m_mapping;
    char16_t m_high = 0; // held back; 0 when none is
};

// "Text Trim Spaces" on U: TAB becomes a space; without escapeFlag CR and LF do
// too (the result then equals trimWS); every run of spaces becomes one; spaces at
// both ends go. With escapeFlag CR and LF stay, so the lines stay. A text
// moved in as the only reference to its characters is trimmed in place.
QString trimSpaces(QString text, bool escapeFlag);

// The same fed in pieces: a run of blanks is written as its one space only
// when a character follows it, so a run at the end of what came so far waits
// (it may be the run at the end of the text).
class TrimStream
{
public:
    explicit TrimStream(bool escapeFlag)
        : m_escape(escapeFlag)
    {}
    void feed(QStringView piece, QString &out);
    void finish(QString &) {}

    // Where a run stands once the characters so far are written.
    struct State
    {
        bool started = false; // a character that is no blank was written
        bool held = false;    // blanks came after it: its space is not written yet
    };

private:
    bool m_escape;
    State m_state;
};

// "Text Reverse": the characters in reverse order, by code point, so a
// surrogate pair stays together and in order (a lone surrogate is one
// character). With escapeFlag a CR LF comes out as LF CR; without it every CR
// is dropped first and every LF comes out as CR LF, so the lines come out in
// reverse order with proper breaks. Trims nothing: the decode path hands it T,
// the encode path V. Asks `stop` as it goes: stopped, it returns an empty
// text, no result.
QString reverseText(const QString &text, bool escapeFlag, const StopAsked &stop = {});

} // namespace vorlix
