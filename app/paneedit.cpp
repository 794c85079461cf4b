#include "app/paneedit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <new>

namespace vorlix {

namespace {
// From this many characters, taking in a text stands the window still long
// enough to be seen (a tenth of a second for 8 M characters, a second for
// 100 MB, most of it the editor laying out its lines).
constexpr qsizetype busySplice = qsizetype(1) << 23;

// How the document reports the end of a display line.
constexpr QChar blockSeparator = QChar::ParagraphSeparator;
constexpr QChar lineSeparator = QChar::LineSeparator;

QChar separatorOf(const DisplayBlock &b)
{
    return b.joined ? lineSeparator : blockSeparator;
}

void countLines(QTextBlock b)
{
    b.setLineCount(int(b.text().count(lineSeparator)) + 1);
}

// Puts `with` in place of blocks first..last. A key changes one line of a
// long text: the lines after it move once, and not at all when as many lines
// come as go.
void replaceLines(std::vector<DisplayBlock> &blocks, qsizetype first, qsizetype last,
                  const std::vector<DisplayBlock> &with)
{
    const auto at = blocks.begin() + first;
    const qsizetype gone = last - first + 1;
    const qsizetype kept = std::min(gone, qsizetype(with.size()));
    std::copy_n(with.begin(), kept, at);
    if (gone > kept)
        blocks.erase(at + kept, at + gone);
    else
        blocks.insert(at + kept, with.begin() + kept, with.end());
}
} // namespace

PaneEdit::PaneEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    // The document's undo would bring back display stand-ins, not the
    // characters they stand for: the pane keeps its own history.
    setUndoRedoEnabled(false);
    m_blocks.push_back({0, Break::End});
    connect(document(), &QTextDocument::contentsChange, this, &PaneEdit::onContentsChange);
}

const QString &PaneEdit::text() const
{
    settleTyping();
    return m_text;
}

// Typed characters wait beside the text while typing goes on at one place, so
// a burst of keys in a large text moves its tail once, not once a key.
void PaneEdit::settleTyping() const
{
    if (m_typedAt < 0)
        return;
    m_text.replace(m_typedAt, m_typedRemoved, m_typed);
    m_typedAt = -1;
    m_typedRemoved = 0;
    m_typed.resize(0);
}

PendingEdit PaneEdit::textParts(QString &base) const
{
    base = m_text;
    if (m_typedAt < 0)
        return {};
    return {m_typedAt, m_typedRemoved, m_typed};
}

QChar PaneEdit::exactAt(qsizetype pos) const
{
    if (m_typedAt < 0 || pos < m_typedAt)
        return m_text.at(pos);
    if (pos < m_typedAt + m_typed.size())
        return m_typed.at(pos - m_typedAt);
    return m_text.at(pos - m_typed.size() + m_typedRemoved);
}

QString PaneEdit::exactSlice(qsizetype from, qsizetype length) const
{
    if (m_typedAt < 0)
        return m_text.sliced(from, length);
    // The text is m_text before m_typedAt, the typed run, then m_text after
    // the characters the run replaces.
    const qsizetype at = m_typedAt;
    const qsizetype typedEnd = at + m_typed.size();
    const qsizetype moved = m_typedRemoved - m_typed.size(); // where the rest is in m_text
    const qsizetype end = from + length;
    QString out;
    out.reserve(length);
    if (from < at)
        out.append(QStringView(m_text).sliced(from, qMin(end, at) - from));
    const qsizetype typedFrom = qMax(from, at);
    const qsizetype typedTo = qMin(end, typedEnd);
    if (typedFrom < typedTo)
        out.append(QStringView(m_typed).sliced(typedFrom - at, typedTo - typedFrom));
    const qsizetype restFrom = qMax(from, typedEnd);
    if (restFrom < end)
        out.append(QStringView(m_text).sliced(restFrom + moved, end - restFrom));
    return out;
}

void PaneEdit::setText(const QString &text)
{
    settleTyping();
    if (text == m_text)
        return;
    if (!m_replaying)
        m_history.recordStep({0, m_text, text}, m_text.size());
    showWhole(text);
    Q_EMIT changed();
}

void PaneEdit::resetText(const QString &text)
{
    settleTyping();
    m_history.clear();
    if (text != m_text)
        showWhole(text);
}

void PaneEdit::showWhole(const QString &text)
{
    m_text = text;
    QString display;
    m_blocks.clear();
    blocksChangeFrom(0);
    renderText(m_text, {0, Break::End}, display, m_blocks);
    m_applying = true;
    setPlainText(QString());
    m_applying = false;
    showDisplay(0, 0, display);
    QTextCursor c = textCursor();
    c.movePosition(QTextCursor::Start);
    setTextCursor(c);
    m_longFrom = m_longTo = -1;
}

PaneEdit::Location PaneEdit::locate(int displayPos) const
{
    // Edits come one after another at about the same place: start from the
    // block found last when the position lies at or after it.
    qsizetype i = 0;
    qsizetype displayStart = 0;
    qsizetype textPos = 0;
    const qsizetype last = qsizetype(m_blocks.size()) - 1;
    if (m_seek.block <= last && m_seek.display <= displayPos) {
        i = m_seek.block;
        displayStart = m_seek.display;
        textPos = m_seek.text;
    }
    for (; i < last; ++i) {
        const DisplayBlock &b = m_blocks[size_t(i)];
        if (displayPos <= displayStart + b.length) {
            m_seek = {i, displayStart, textPos};
            return {i, displayPos - displayStart, textPos + (displayPos - displayStart)};
        }
        displayStart += b.length + 1;
        textPos += b.length + breakLength(b.brk);
    }
    m_seek = {last, displayStart, textPos};
    const qsizetype offset =
        qBound(qsizetype(0), displayPos - displayStart, qsizetype(m_blocks.back().length));
    return {last, offset, textPos + offset};
}

void PaneEdit::blocksChangeFrom(qsizetype block)
{
    if (m_seek.block > block)
        m_seek = {};
}

qsizetype PaneEdit::textStart(qsizetype block) const
{
    qsizetype pos = 0;
    for (qsizetype i = 0; i < block; ++i)
        pos += m_blocks[size_t(i)].length + breakLength(m_blocks[size_t(i)].brk);
    return pos;
}

QString PaneEdit::textBetween(int displayFrom, int displayTo) const
{
    settleTyping();
    const qsizetype from = locate(displayFrom).textPos;
    const qsizetype to = locate(displayTo).textPos;
    return m_text.sliced(from, qMax<qsizetype>(0, to - from));
}

int PaneEdit::displayPosition(qsizetype textPos) const
{
    qsizetype displayStart = 0;
    qsizetype start = 0;
    for (const DisplayBlock &b : m_blocks) {
        // At a soft break the character at textPos starts the next block.
        const bool beforeSoft = b.brk == Break::Soft && textPos == start + b.length;
        if ((textPos <= start + b.length && !beforeSoft) || b.brk == Break::End)
            return int(displayStart + qMin<qsizetype>(textPos - start, b.length));
        if (textPos < start + b.length + breakLength(b.brk))
            return int(displayStart + b.length); // inside a CR LF
        displayStart += b.length + 1;
        start += b.length + breakLength(b.brk);
    }
    return int(displayStart);
}

QString PaneEdit::documentText(int from, int length) const
{
    if (length <= 0)
        return {};
    QTextCursor c(document());
    c.setPosition(from);
    c.setPosition(from + length, QTextCursor::KeepAnchor);
    return c.selectedText();
}

// What the document showed in [from, from + length) before the change that is
// being handled: the unchanged blocks still describe it.
QString PaneEdit::oldDisplay(int from, int length) const
{
    QString out;
    if (length <= 0)
        return out;
    out.reserve(length);
    Location at = locate(from);
    qsizetype block = at.block;
    qsizetype offset = at.offset;
    qsizetype textPos = at.textPos;
    while (out.size() < length && block < qsizetype(m_blocks.size())) {
        const DisplayBlock &b = m_blocks[size_t(block)];
        if (offset < b.length) {
            out.append(displayChar(exactAt(textPos)));
            ++offset;
            ++textPos;
        } else {
            out.append(separatorOf(b));
            textPos += breakLength(b.brk);
            offset = 0;
            ++block;
        }
    }
    return out;
}

// The document reports a change after it is made: what it showed before
// comes from the block cache, the removed text's breaks count 0 (soft), 1 or 2
// characters, and the added text's breaks become CR LF.
void PaneEdit::onContentsChange(int position, int removed, int added)
{
    if (m_applying)
        return;
    const DisplayChange change = displayChange(position, removed, added);
    if (change.removed == 0 && change.added.isEmpty())
        return;
    const Location from = locate(change.position);
    const Location to = advance(from, change.removed);
    const QString exact = replaceCachedBlocks(from, to, change.added);
    spliceTyped(from.textPos, to.textPos - from.textPos, exact);
}

PaneEdit::DisplayChange PaneEdit::displayChange(int position, int removed, int added) const
{
    // A change that reaches the end (Qt sets the block format of an empty last
    // line before it inserts there) counts the document's closing paragraph
    // separator, which is no character of the display.
    const int end = document()->characterCount() - 1;
    const int oldEnd = end - added + removed;
    added = qMin(added, end - position);
    removed = qMin(removed, oldEnd - position);
    const QString now = documentText(position, added);
    const QString old = oldDisplay(position, removed);
    // The document may report more than it changed; keep only the difference.
    const Difference d = difference(old, now);
    return {position + int(d.prefix), int(old.size() - d.prefix - d.suffix),
            now.sliced(d.prefix, now.size() - d.prefix - d.suffix)};
}

// Where the display range of `length` that starts at `at` ends, in the blocks.
PaneEdit::Location PaneEdit::advance(Location at, qsizetype length) const
{
    const qsizetype lastBlock = qsizetype(m_blocks.size()) - 1;
    while (length > 0) {
        const DisplayBlock &b = m_blocks[size_t(at.block)];
        const qsizetype inBlock = b.length - at.offset;
        if (length <= inBlock || at.block == lastBlock) {
            const qsizetype step = qMin(length, inBlock);
            return {at.block, at.offset + step, at.textPos + step};
        }
        length -= inBlock + 1;
        at = {at.block + 1, 0, at.textPos + inBlock + breakLength(b.brk)};
    }
    return at;
}

// The blocks from..to become those of `added`, a display text; returns its
// exact text. A line break the user typed or pasted is CR LF; the last new
// block ends with the break of the last old block it replaces.
QString PaneEdit::replaceCachedBlocks(const Location &from, const Location &to,
                                      const QString &added)
{
    QString exact;
    exact.reserve(added.size() + 16);
    std::vector<DisplayBlock> blocks;
    qint32 length = qint32(from.offset);
    for (QChar c : added) {
        if (c == blockSeparator || c == lineSeparator) {
            exact.append(u"\r\n");
            blocks.push_back({length, Break::CrLf, c == lineSeparator});
            length = 0;
        } else {
            exact.append(c);
            ++length;
        }
    }
    const DisplayBlock &lastOld = m_blocks[size_t(to.block)];
    blocks.push_back({qint32(length + lastOld.length - to.offset), lastOld.brk, lastOld.joined});

    blocksChangeFrom(from.block);
    replaceLines(m_blocks, from.block, to.block, blocks);

    const bool tooLong = std::any_of(blocks.begin(), blocks.end(), [](const DisplayBlock &b) {
        return b.length > maxBlockLength;
    });
    if (tooLong) {
        const qsizetype first = from.block;
        const qsizetype lastNew = from.block + qsizetype(blocks.size()) - 1;
        m_longFrom = m_longFrom < 0 ? first : qMin(m_longFrom, first);
        m_longTo = qMax(m_longTo, lastNew);
        QMetaObject::invokeMethod(this, &PaneEdit::splitLongBlocks, Qt::QueuedConnection);
    }
    return exact;
}

// Puts `exact` in place of `removed` characters at `pos` of the exact text,
// as the user typed it.
void PaneEdit::spliceTyped(qsizetype pos, qsizetype removed, const QString &exact)
{
    if (removed == 0 && exact.isEmpty())
        return; // only soft breaks went
    if (joinsTyping(pos, removed, exact.size())) {
        const QString gone = exactSlice(pos, removed);
        if (gone == exact)
            return;
        m_history.record({pos, gone, exact}, textSize());
        if (m_typedAt < 0) {
            m_typedAt = pos;
            m_typedRemoved = removed;
            m_typed = exact;
        } else if (pos == m_typed.size() + m_typedAt && removed == 0) {
            m_typed.append(exact);
        } else {
            // The run grows to cover the edit; what it covers of m_text
            // grows with it where the edit reaches past either end.
            const qsizetype at = m_typedAt;
            const qsizetype typedEnd = at + m_typed.size();
            const qsizetype from = qMin(pos, at);
            const qsizetype past = qMax<qsizetype>(0, pos + removed - typedEnd);
            QString typed = m_typed.first(qMax<qsizetype>(0, pos - at));
            typed.append(exact);
            typed.append(QStringView(m_typed).sliced(qMin(m_typed.size(), pos + removed - at)));
            m_typedRemoved += (at - from) + past;
            m_typedAt = from;
            m_typed = std::move(typed);
        }
        Q_EMIT changed();
        return;
    }
    settleTyping();
    if (QStringView(m_text).sliced(pos, removed) == exact)
        return;
    m_history.record({pos, m_text.sliced(pos, removed), exact}, m_text.size());
    m_text.replace(pos, removed, exact);
    Q_EMIT changed();
}

// Keys pressed at one place gather beside the text, so a burst of keys in a
// large text moves its tail once, and a conversion reading the text meanwhile
// is not copied under it. A run stays small: a paste goes in at once.
bool PaneEdit::joinsTyping(qsizetype pos, qsizetype removed, qsizetype added) const
{
    constexpr qsizetype typedRunLimit = 1 << 16;
    if (removed > typedRunLimit || m_typed.size() + added > typedRunLimit)
        return false;
    if (m_typedAt < 0)
        return true;
    return pos <= m_typedAt + m_typed.size() && pos + removed >= m_typedAt;
}

// Replaces display lines first..last (their last separator stays) by
// the display of `exact`, which becomes their text. With caretTextOffset >= 0
// the caret goes to that offset of `exact`.
void PaneEdit::replaceBlocks(qsizetype first, qsizetype last, const QString &exact,
                             int caretTextOffset)
{
    showBlocks(first, last, renderBlocks(last, exact), caretTextOffset);
}

// The display of `exact` as the lines that replace display lines up to
// `last`, whose break the last of them keeps. Changes nothing.
PaneEdit::Rendered PaneEdit::renderBlocks(qsizetype last, const QString &exact) const
{
    Rendered r;
    renderText(exact, m_blocks[size_t(last)], r.display, r.blocks);
    return r;
}

void PaneEdit::showBlocks(qsizetype first, qsizetype last, const Rendered &shown,
                          int caretTextOffset)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < first; ++i)
        start += m_blocks[size_t(i)].length + 1;
    qsizetype end = start;
    for (qsizetype i = first; i < last; ++i)
        end += m_blocks[size_t(i)].length + 1;
    end += m_blocks[size_t(last)].length;

    m_blocks.reserve(m_blocks.size() + shown.blocks.size());
    showDisplay(int(start), int(end), shown.display);

    blocksChangeFrom(first);
    replaceLines(m_blocks, first, last, shown.blocks);

    if (caretTextOffset >= 0) {
        qsizetype caret = start;
        qsizetype left = caretTextOffset;
        for (const DisplayBlock &b : shown.blocks) {
            if (left <= b.length || b.brk == Break::End) {
                caret += qMin<qsizetype>(left, b.length);
                break;
            }
            left = qMax<qsizetype>(0, left - b.length - breakLength(b.brk));
            caret += b.length + 1;
        }
        QTextCursor tc = textCursor();
        tc.setPosition(int(caret));
        setTextCursor(tc);
    }
}

// Replaces the document's [start, end) by `display`. The editor takes every
// new block for one line until it lays the block out; telling it the real
// count keeps the scroll bar true for text it has not shown yet.
void PaneEdit::showDisplay(int start, int end, const QString &display)
{
    m_applying = true;
    QTextCursor c(document());
    c.beginEditBlock();
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    if (display.isEmpty())
        c.removeSelectedText();
    else
        c.insertText(display);
    const QTextBlock first = document()->findBlock(start);
    const QTextBlock last = document()->findBlock(start + int(display.size()));
    countLines(first);
    if (display.contains(lineSeparator)) {
        // The blocks wholly inside the display are counted in it: copying
        // each out of the document took a tenth of a large paste.
        qsizetype at = display.indexOf(u'\n');
        for (QTextBlock b = first.next(); b.isValid() && b != last && at >= 0; b = b.next()) {
            const qsizetype next = display.indexOf(u'\n', at + 1);
            const QStringView inside =
                QStringView(display).sliced(at + 1, (next < 0 ? display.size() : next) - at - 1);
            b.setLineCount(int(inside.count(lineSeparator)) + 1);
            at = next;
        }
    }
    countLines(last); // the only other block that may hold lines not in the display
    c.endEditBlock();
    m_applying = false;
}

void PaneEdit::splitLongBlocks()
{
    if (m_longFrom < 0)
        return;
    const qsizetype from = m_longFrom;
    const qsizetype to = qMin(m_longTo, qsizetype(m_blocks.size()) - 1);
    m_longFrom = m_longTo = -1;
    for (qsizetype i = to; i >= from; --i) {
        const DisplayBlock b = m_blocks[size_t(i)];
        if (b.length <= maxBlockLength)
            continue;
        const qsizetype start = textStart(i);
        const qsizetype caret = locate(textCursor().position()).textPos;
        const bool caretInside = caret >= start && caret <= start + b.length;
        replaceBlocks(i, i, exactSlice(start, b.length), caretInside ? int(caret - start) : -1);
    }
}

QMimeData *PaneEdit::createMimeDataFromSelection() const
{
    const QTextCursor c = textCursor();
    auto *data = new QMimeData;
    data->setText(textBetween(c.selectionStart(), c.selectionEnd()));
    return data;
}

bool PaneEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void PaneEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText())
        return;
    const QTextCursor c = textCursor();
    spliceWhole(c.selectionStart(), c.selectionEnd(), source);
}

// Splices in text the user brings (a paste or a drop) only when the memory
// to hold it can be had; otherwise nothing changes and textRefused says so.
void PaneEdit::spliceWhole(int displayFrom, int displayTo, const QMimeData *source)
{
    try {
        const QString exact = normalizeBreaks(source->text());
        // The arrow with a wait sign meanwhile, on top of whatever the window
        // shows: it changes on the screen at once, before the work that keeps
        // events from being handled.
        const bool large = exact.size() >= busySplice;
        if (large)
            QApplication::setOverrideCursor(Qt::BusyCursor);
        const auto pointerBack = qScopeGuard([large] {
            if (large)
                QApplication::restoreOverrideCursor();
        });
        // The document copies the new part where running out can not be
        // refused: make sure of room for that before anything changes.
        {
            QString room;
            room.reserve(4 * exact.size());
        }
        splice(displayFrom, displayTo, exact, exact.size());
    } catch (const std::bad_alloc &) {
        Q_EMIT textRefused();
    }
}

// Replaces the text between two display positions by `exact` and puts the
// caret `caretOffset` characters into it. What may run out of memory comes
// first, the new display included: when it throws, text and display are
// both as they were.
void PaneEdit::splice(int displayFrom, int displayTo, const QString &exact, qsizetype caretOffset)
{
    settleTyping();
    const Location from = locate(displayFrom);
    const Location to = locate(displayTo);
    const qsizetype removed = to.textPos - from.textPos;
    const qsizetype regionStart = from.textPos - from.offset;
    const qsizetype regionEnd = to.textPos + (m_blocks[size_t(to.block)].length - to.offset);
    // A paste into an empty pane (or over all of it) shares its text, copies
    // none: a copy of 100 MB is a freeze of its own.
    const bool whole = removed == m_text.size();
    const bool wholeLines = regionStart == from.textPos && regionEnd == to.textPos;
    QString region = wholeLines ? exact : QString();
    if (!wholeLines) {
        region.reserve(from.textPos - regionStart + exact.size() + regionEnd - to.textPos);
        region.append(QStringView(m_text).sliced(regionStart, from.textPos - regionStart));
        region.append(exact);
        region.append(QStringView(m_text).sliced(to.textPos, regionEnd - to.textPos));
    }
    const Rendered shown = renderBlocks(to.block, region);
    m_blocks.reserve(m_blocks.size() + shown.blocks.size());
    if (!whole)
        m_text.reserve(m_text.size() - removed + exact.size()); // replace then needs nothing new
    const bool same = QStringView(m_text).sliced(from.textPos, removed) == exact;
    if (!same && !m_replaying)
        m_history.recordStep(
            {from.textPos, whole ? m_text : m_text.sliced(from.textPos, removed), exact},
            m_text.size());

    if (whole)
        m_text = exact;
    else
        m_text.replace(from.textPos, removed, exact);
    showBlocks(from.block, to.block, shown, int(from.textPos - regionStart + caretOffset));
    ensureCursorVisible();
    if (!same)
        Q_EMIT changed();
}

// The editor's own drop handling defers the document's change report past our
// splice and would apply the drop twice; drops are spliced here instead.
void PaneEdit::dropEvent(QDropEvent *e)
{
    const QMimeData *data = e->mimeData();
    if (!data->hasText()) {
        e->ignore();
        return;
    }
    const int at = cursorForPosition(e->position().toPoint()).position();
    const QTextCursor c = textCursor();
    const bool fromHere = e->source() == viewport() || e->source() == this;
    e->acceptProposedAction();
    if (fromHere && c.hasSelection() && e->dropAction() == Qt::MoveAction) {
        moveSelection(c.selectionStart(), c.selectionEnd(), at);
        return;
    }
    spliceWhole(at, at, data);
}

// Moves the exact text between two display positions to another position.
void PaneEdit::moveSelection(int selFrom, int selTo, int at)
{
    if (at >= selFrom && at <= selTo)
        return;
    const QString moved = textBetween(selFrom, selTo);
    if (at < selFrom) {
        const QString between = textBetween(at, selFrom);
        splice(at, selTo, moved + between, moved.size());
    } else {
        const QString between = textBetween(selTo, at);
        splice(selFrom, at, between + moved, between.size() + moved.size());
    }
}

void PaneEdit::keyPressEvent(QKeyEvent *e)
{
    if (e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo)) {
        replayEdit(e->matches(QKeySequence::Undo));
        e->accept();
        return;
    }
    // Tab moves the focus; Ctrl+Tab is how a TAB is typed.
    if (e->key() == Qt::Key_Tab && e->modifiers() == Qt::ControlModifier) {
        QTextCursor c = textCursor();
        c.insertText(QStringLiteral("\t"));
        setTextCursor(c);
        splitLongBlocks();
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) {
        const bool backspace =
            (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~Qt::ShiftModifier)) ||
            e->matches(QKeySequence::DeleteStartOfWord);
        const bool word = e->matches(QKeySequence::DeleteStartOfWord) ||
                          e->matches(QKeySequence::DeleteEndOfWord);
        if (word && !textCursor().hasSelection()) {
            deleteWord(e->matches(QKeySequence::DeleteEndOfWord));
            return;
        }
        if (backspace || e->matches(QKeySequence::Delete) || word) {
            deleteKey(e, !backspace);
            return;
        }
    }
    // A block that grew past the limit is cut by the call queued when it
    // grew: after the keys already waiting, so a burst of keys cuts it once.
    QPlainTextEdit::keyPressEvent(e);
}

// A soft break is no character: Delete and Backspace next to one (or with
// only soft breaks selected) act on the character beyond it, and the lines
// it joins are cut afresh, so the cut can not bring back what the key took.
void PaneEdit::deleteKey(QKeyEvent *e, bool forward)
{
    QTextCursor c = textCursor();
    const bool selection = c.hasSelection();
    const bool onlySoftBreaks =
        selection && locate(c.selectionStart()).textPos == locate(c.selectionEnd()).textPos;
    if (selection && !onlySoftBreaks) {
        QPlainTextEdit::keyPressEvent(e);
        return;
    }
    const int pos = selection ? (forward ? c.selectionStart() : c.selectionEnd()) : c.position();
    const Location at = locate(pos);
    const DisplayBlock &b = m_blocks[size_t(at.block)];
    int cross = 0;
    if (forward && at.offset == b.length && b.brk == Break::Soft)
        cross = 1;
    else if (!forward && at.offset == 0 && at.block > 0 &&
             m_blocks[size_t(at.block - 1)].brk == Break::Soft)
        cross = -1;
    if (cross != 0 || selection) {
        c.setPosition(pos + cross);
        setTextCursor(c);
    }
    QPlainTextEdit::keyPressEvent(e);
    if (cross != 0)
        recutAroundCaret();
}

// Ctrl+Delete and Ctrl+Backspace: the editor's word step ends at a display
// line's end, so where a soft break parts no word it steps on across it.
void PaneEdit::deleteWord(bool forward)
{
    QTextCursor c = textCursor();
    const QTextCursor::MoveOperation step =
        forward ? QTextCursor::NextWord : QTextCursor::PreviousWord;
    const int across = forward ? 1 : -1;
    bool crossed = atSoftBreak(c.position(), forward);
    if (crossed)
        c.setPosition(c.position() + across);
    while (true) {
        c.movePosition(step, QTextCursor::KeepAnchor);
        if (!atSoftBreak(c.position(), forward) || wordStartsAt(c.position()))
            break;
        c.setPosition(c.position() + across, QTextCursor::KeepAnchor);
        crossed = true;
    }
    c.removeSelectedText();
    setTextCursor(c);
    if (crossed)
        recutAroundCaret();
}

// Whether a display position is the end (forward) or start of a display line
// at a soft break.
bool PaneEdit::atSoftBreak(int displayPos, bool forward) const
{
    const Location at = locate(displayPos);
    if (forward)
        return at.offset == m_blocks[size_t(at.block)].length &&
               m_blocks[size_t(at.block)].brk == Break::Soft;
    return at.offset == 0 && at.block > 0 && m_blocks[size_t(at.block - 1)].brk == Break::Soft;
}

// Whether a word starts at the soft break at a display position: the
// character after it begins a word that the one before it does not go on.
bool PaneEdit::wordStartsAt(int displayPos) const
{
    const qsizetype pos = locate(displayPos).textPos;
    if (pos == 0 || pos >= textSize())
        return true;
    const QString around = exactSlice(pos - 1, 2);
    // 0 space, 1 word character, 2 punctuation and the like (a word of its own).
    const auto kind = [](QChar ch) {
        if (ch.isSpace())
            return 0;
        return ch.isLetterOrNumber() || ch.isMark() || ch == u'_' || ch.isSurrogate() ? 1 : 2;
    };
    const int was = kind(around[0]);
    const int now = kind(around[1]);
    return now == 2 || (now == 1 && was != 1);
}

// Cuts the display lines that soft breaks join to the caret's line afresh,
// so that no short or empty line stays beside the break a key crossed.
void PaneEdit::recutAroundCaret()
{
    const Location at = locate(textCursor().position());
    qsizetype first = at.block;
    qsizetype last = at.block;
    const qsizetype lastBlock = qsizetype(m_blocks.size()) - 1;
    if (first > 0 && m_blocks[size_t(first - 1)].brk == Break::Soft)
        --first;
    if (last < lastBlock && m_blocks[size_t(last)].brk == Break::Soft)
        ++last;
    qsizetype length = 0;
    for (qsizetype i = first; i <= last; ++i)
        length += m_blocks[size_t(i)].length;
    if (first == last)
        return;
    qsizetype start = at.textPos - at.offset;
    if (first < at.block)
        start -= m_blocks[size_t(first)].length; // a soft break holds no character
    replaceBlocks(first, last, exactSlice(start, length), int(at.textPos - start));
}

// Takes back the last edit (undo) or makes the last taken-back edit again.
void PaneEdit::replayEdit(bool undo)
{
    settleTyping();
    const std::optional<TextEdit> edit = undo ? m_history.undo() : m_history.redo();
    if (!edit)
        return;
    const QString &put = undo ? edit->removed : edit->inserted;
    const qsizetype taken = undo ? edit->inserted.size() : edit->removed.size();
    m_replaying = true;
    if (edit->pos == 0 && taken == m_text.size()) {
        showWhole(put);
        QTextCursor c = textCursor();
        c.setPosition(displayPosition(put.size()));
        setTextCursor(c);
        Q_EMIT changed();
    } else {
        splice(displayPosition(edit->pos), displayPosition(edit->pos + taken), put, put.size());
    }
    m_replaying = false;
}

void PaneEdit::contextMenuEvent(QContextMenuEvent *e)
{
    QMenu *menu = createStandardContextMenu(e->pos());
    for (QAction *action : menu->actions()) {
        const bool undo = action->objectName() == u"edit-undo";
        if (!undo && action->objectName() != u"edit-redo")
            continue;
        action->setEnabled(undo ? m_history.canUndo() : m_history.canRedo());
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, [this, undo] { replayEdit(undo); });
    }
    menu->exec(e->globalPos());
    delete menu;
}

} // namespace vorlix
