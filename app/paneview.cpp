/*
 * Shows a text without editing it and lets the user select, copy and drag from it. The caret and
 * the other end of the selection are held as line and column, which m_index turns into text
 * positions and back. Lines are laid out on demand, for painting as for hit testing, and a layout
 * may raise m_widest, which feeds the horizontal scroll range. Arrow keys, mouse and the
 * auto-scroll timer work out a target spot and end in moveCaret, which scrolls, repaints and
 * reports the move. New text comes in through replaceText, where text and index must change
 * together before spots are used again.
 */
#include "app/paneview.h"

#include "app/accessibleview.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <cmath>

namespace vorlix {

namespace {

// As the editor lays out its document, so a pane looks the same in either role.
constexpr int margin = 4;
constexpr qreal tabStop = 80;
// Wide enough that no display line is ever wrapped.
constexpr qreal unlimitedWidth = 1e6;
// Milliseconds from leaving the text area while selecting to the first scroll.
constexpr int autoScrollFirst = 100;

// Marks count, so a combining accent does not split the word it stands in.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c.isMark();
}

} // namespace

PaneView::PaneView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    installAccessibleView();
    // With both bars always on, the viewport's size does not depend on the text, so setting the
    // ranges in updateScrollBars does not bring on another resize.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(20);
    updateScrollBars();
}

PaneView::~PaneView() = default;

void PaneView::setText(const QString &text)
{
    replaceText(text, commonPrefix(m_text, text), nullptr);
}

// Takes the text with its index and shared prefix worked out beforehand, and returns the text
// shown until now. prepared.index must belong to `text`; it is used even when the prefix has to be
// counted again here.
QString PaneView::setText(const QString &text, PreparedText &prepared)
{
    QString old = m_text;
    // The same buffer and size mean the prefix was counted against the very text shown now. This
    // compares pointers, not characters, so it costs nothing on a large text.
    const bool known = m_text.constData() == prepared.before.constData() &&
                       m_text.size() == prepared.before.size();
    qsizetype prefix = known ? prepared.sharedPrefix : commonPrefix(m_text, text);
    // Counted only as far as the selection reached then: it reaches further now.
    const qsizetype reach = selectionEnd();
    // A prefix equal to the bound means that counting stopped there, not that a difference was
    // found. With a bound of 100 and a selection now ending at 150, up to 50 more characters are
    // compared, so that replaceText can tell whether the selection survives.
    if (known && prefix == prepared.bound && prefix < reach)
        prefix += commonPrefix(QStringView(m_text).first(reach).sliced(prefix),
                               QStringView(text).sliced(qMin(prefix, text.size())));
    replaceText(text, prefix, &prepared.index);
    return old;
}

// `prefix` is how many leading characters the old and new text are known to share. If it covers
// both texts, nothing changes and changed() is not emitted. Without an index, m_index is rebuilt
// from the prefix on.
void PaneView::replaceText(const QString &text, qsizetype prefix, LineIndex *index)
{
    if (prefix == m_text.size() && prefix == text.size())
        return;
    // Taken before text and index change, since positionOf reads the old index.
    qsizetype anchor = positionOf(m_anchor);
    qsizetype caret = positionOf(m_caret);
    // The selection survives if both its ends lie in the shared prefix: 3 to 8 is kept with a
    // prefix of 10, but dropped with a prefix of 6.
    const bool keepSelection = qMax(anchor, caret) <= prefix;
    const Spot oldCaret = m_caret;
    // Sent while m_text still holds the old text. The check also saves copying both tails when no
    // accessibility client is listening.
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent update(this, int(prefix), m_text.mid(prefix), text.mid(prefix));
        QAccessible::updateAccessibility(&update);
    }

    m_text = text;
    // Swapping avoids a copy and leaves the old index in the caller's PreparedText.
    if (index)
        std::swap(m_index, *index);
    else
        m_index.rebuild(m_text, prefix);
    // The widths measured so far belong to the old lines; layoutLine measures anew as lines come
    // into sight.
    m_widest = 0;

    if (keepSelection) {
        m_anchor = spotOf(anchor);
        m_caret = spotOf(caret);
    } else {
        // The caret stays where it was shown; what it selected is gone.
        m_caret.line = qMin(oldCaret.line, lineCount() - 1);
        m_caret.column = qMin(oldCaret.column, lineLength(m_caret.line));
        m_anchor = m_caret;
    }
    updateScrollBars();
    viewport()->update();
    // Emitted last, so that slots find text, index, caret and scroll ranges in agreement.
    Q_EMIT changed();
}

qsizetype PaneView::selectionStart() const
{
    return qMin(positionOf(m_anchor), positionOf(m_caret));
}

qsizetype PaneView::selectionEnd() const
{
    return qMax(positionOf(m_anchor), positionOf(m_caret));
}

qsizetype PaneView::caretPosition() const
{
    return positionOf(m_caret);
}

QString PaneView::selectedText() const
{
    const qsizetype from = selectionStart();
    const qsizetype to = selectionEnd();
    // With everything selected, the shared string is handed out instead of a copy of its
    // characters.
    if (from == 0 && to == m_text.size())
        return m_text;
    return m_text.sliced(from, to - from);
}

void PaneView::select(qsizetype anchor, qsizetype caret)
{
    m_anchor = spotOf(qBound<qsizetype>(0, anchor, m_text.size()));
    m_caret = spotOf(qBound<qsizetype>(0, caret, m_text.size()));
    m_wantedX = -1;
    restartBlink();
    ensureCaretVisible();
    viewport()->update();
    tellSelection();
}

// Puts the caret at the end but does not scroll to it, so the user keeps the place being read.
void PaneView::selectAll()
{
    m_anchor = {};
    m_caret = spotOf(m_text.size());
    viewport()->update();
    tellSelection();
}

void PaneView::copy() const
{
    if (selectionStart() < selectionEnd())
        QApplication::clipboard()->setText(selectedText());
}

qsizetype PaneView::firstVisibleLine() const
{
    return verticalScrollBar()->value();
}

QString PaneView::displayLine(qsizetype line) const
{
    QString display;
    const qsizetype start = m_index.lineStart(line);
    appendDisplay(QStringView(m_text).sliced(start, lineLength(line)), display);
    return display;
}

// In viewport coordinates, so a position scrolled out of sight gives a rectangle outside the
// viewport.
QRect PaneView::caretRect(qsizetype textPos) const
{
    const Spot s = spotOf(qBound<qsizetype>(0, textPos, m_text.size()));
    const qreal x = margin - horizontalScrollBar()->value() + columnX(s);
    const qreal y = margin + qreal(s.line - firstVisibleLine()) * lineHeight();
    return QRectF(x, y, 1, lineHeight()).toAlignedRect();
}

qsizetype PaneView::positionAt(QPoint viewportPos) const
{
    return positionOf(spotAt(viewportPos));
}

void PaneView::showPosition(qsizetype textPos)
{
    // The caret is lent to ensureCaretVisible for the scrolling and then put back. Going through
    // moveCaret would change the selection and report it to accessibility clients.
    const Spot caret = m_caret;
    m_caret = spotOf(qBound<qsizetype>(0, textPos, m_text.size()));
    ensureCaretVisible();
    m_caret = caret;
    viewport()->update();
}

qsizetype PaneView::positionOf(Spot s) const
{
    return m_index.lineStart(s.line) + s.column;
}

PaneView::Spot PaneView::spotOf(qsizetype textPos) const
{
    const qsizetype line = m_index.lineOf(textPos);
    return {line, qMin(textPos - m_index.lineStart(line), lineLength(line))};
}

// Without the line break, so this is also the greatest column a spot may have on the line.
qsizetype PaneView::lineLength(qsizetype line) const
{
    return m_index.lineEnd(m_text, line) - m_index.lineStart(line);
}

// Lays the whole line out as a single QTextLine, which is why callers can use lineAt(0). Columns
// serve as cursor positions in the layout, which relies on the display form having one character
// for one text character.
void PaneView::layoutLine(qsizetype line, QTextLayout &layout) const
{
    layout.setText(displayLine(line));
    layout.setFont(font());
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(tabStop);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine l = layout.createLine();
    l.setLineWidth(unlimitedWidth);
    l.setPosition(QPointF(0, 0));
    layout.endLayout();
    // Done even from const callers such as hit testing; the scroll range follows when
    // updateScrollBars next runs.
    m_widest = qMax(m_widest, l.naturalTextWidth());
}

qreal PaneView::columnX(Spot s) const
{
    QTextLayout layout;
    layoutLine(s.line, layout);
    return layout.lineAt(0).cursorToX(int(s.column));
}

qreal PaneView::lineHeight() const
{
    return QFontMetricsF(font()).height();
}

// Counts rows shown in full below the top margin, and at least one, so that a page step moves even
// in a tiny viewport. A height of 204 with lines of 16 gives 12.
int PaneView::visibleLines() const
{
    return qMax(1, int((viewport()->height() - margin) / lineHeight()));
}

PaneView::Spot PaneView::spotAt(QPoint viewportPos) const
{
    // Floor, not a cast, so that a point above the first row falls in the row before it: with
    // lines of 16, y = 0 gives -0.25 and thus row -1, where a cast would give 0.
    const qreal row = std::floor((viewportPos.y() - margin) / lineHeight());
    const qsizetype line =
        qBound<qsizetype>(0, firstVisibleLine() + qsizetype(row), lineCount() - 1);
    QTextLayout layout;
    layoutLine(line, layout);
    const qreal x = viewportPos.x() - margin + horizontalScrollBar()->value();
    const int column = layout.lineAt(0).xToCursor(qMax<qreal>(0, x));
    return {line, qBound(qsizetype(0), qsizetype(column), lineLength(line))};
}

void PaneView::updateScrollBars()
{
    const int rows = visibleLines();
    QScrollBar *v = verticalScrollBar();
    // The vertical bar counts lines, the horizontal one pixels. With 100 lines and 12 rows the
    // maximum is 88, which puts the last line in the bottom row.
    v->setRange(0, int(qMax<qsizetype>(0, lineCount() - rows)));
    v->setPageStep(rows);
    v->setSingleStep(1);
    // Lines not laid out yet are reckoned by their character count.
    const qreal charWidth = QFontMetricsF(font()).horizontalAdvance(u'0');
    const qreal width = qMax(m_widest, qreal(m_index.longestLine()) * charWidth) + 2 * margin + 1;
    QScrollBar *h = horizontalScrollBar();
    h->setRange(0, qMax(0, int(std::ceil(width)) - viewport()->width()));
    h->setPageStep(viewport()->width());
}

void PaneView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const QPalette &pal = viewport()->palette();
    p.fillRect(viewport()->rect(), pal.brush(QPalette::Base));
    const qreal h = lineHeight();
    const qreal x0 = margin - horizontalScrollBar()->value();
    const qsizetype first = firstVisibleLine();
    // One line more than fits, for the row cut off at the bottom edge.
    const qsizetype last = qMin(lineCount() - 1, first + qsizetype(viewport()->height() / h) + 1);
    const qsizetype selFrom = selectionStart();
    const qsizetype selTo = selectionEnd();
    QTextCharFormat selected;
    selected.setBackground(pal.brush(QPalette::Highlight));
    selected.setForeground(pal.brush(QPalette::HighlightedText));
    const qreal widestBefore = m_widest;
    for (qsizetype line = first; line <= last; ++line) {
        QTextLayout layout;
        layoutLine(line, layout);
        const QPointF at(x0, margin + qreal(line - first) * h);
        const qsizetype start = m_index.lineStart(line);
        const qsizetype end = m_index.lineEnd(m_text, line);
        QList<QTextLayout::FormatRange> ranges;
        // The selection is clipped to this line and then shifted to columns, as the layout counts
        // from its own start.
        const qsizetype from = qMax(selFrom, start);
        const qsizetype to = qMin(selTo, end);
        if (from < to)
            ranges.append({int(from - start), int(to - from), selected});
        p.setPen(pal.color(QPalette::Text));
        layout.draw(&p, at, ranges);
        // A selected line break shows as a selected space after the line.
        const bool hardBreak = line + 1 < lineCount() && end < m_index.lineStart(line + 1);
        // The break is selected when the selection covers position `end`. For "ab" and CR LF at
        // the start of the text, 2 to 4 colours it and 0 to 2 does not. Where a line was merely
        // cut, the next one starts at `end` and there is no break to show.
        if (hardBreak && selFrom <= end && selTo > end) {
            const qreal space = QFontMetricsF(font()).horizontalAdvance(u' ');
            p.fillRect(QRectF(at.x() + layout.lineAt(0).naturalTextWidth(), at.y(), space, h),
                       pal.brush(QPalette::Highlight));
        }
        if (m_caretShown && line == m_caret.line)
            layout.drawCursor(&p, at, int(m_caret.column), 1);
    }
    // Queued, because new scroll ranges can move the view and ask for a repaint, which must not
    // happen in the middle of painting.
    if (m_widest > widestBefore)
        QMetaObject::invokeMethod(this, &PaneView::updateScrollBars, Qt::QueuedConnection);
}

void PaneView::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
}

void PaneView::changeEvent(QEvent *e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        // Widths measured in the old font no longer hold, and m_widest by itself only grows.
        m_widest = 0;
        updateScrollBars();
        viewport()->update();
    }
}

// The distances are not needed: paintEvent places the lines from the scroll bars' values.
void PaneView::scrollContentsBy(int, int)
{
    viewport()->update();
}

bool PaneView::event(QEvent *e)
{
    // Claim the keys the view handles before any shortcut does.
    if (e->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key to keyPressEvent instead of triggering a
        // shortcut that uses the same keys.
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->matches(QKeySequence::Copy) || k->matches(QKeySequence::SelectAll)) {
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

namespace {

enum class Step { Char, Word, Line, Page, LineEdge, TextEdge };

// Two standard keys for the same step: `move` takes the anchor along and so drops the selection,
// `select` leaves the anchor and extends it.
struct KeyMove
{
    QKeySequence::StandardKey move;
    QKeySequence::StandardKey select;
    Step step;
    bool forward;
};

constexpr KeyMove keyMoves[] = {
    {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Step::Char, true},
    {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Step::Char, false},
    {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Step::Word, true},
    {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Step::Word, false},
    {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Step::Line, true},
    {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Step::Line, false},
    {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Step::Page, true},
    {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Step::Page, false},
    {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Step::LineEdge, true},
    {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Step::LineEdge, false},
    {QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock, Step::LineEdge, true},
    {QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock, Step::LineEdge, false},
    {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Step::TextEdge, true},
    {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Step::TextEdge,
     false},
};

} // namespace

void PaneView::keyPressEvent(QKeyEvent *e)
{
    if (e->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (e->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    // The first matching entry wins and ends the search. A key that matches none is ignored at the
    // end, so that a parent widget can have it.
    for (const KeyMove &k : keyMoves) {
        const bool select = e->matches(k.select);
        if (!select && !e->matches(k.move))
            continue;
        Spot to = m_caret;
        const bool vertical = k.step == Step::Line || k.step == Step::Page;
        // m_wantedX lasts through a run of vertical moves; any other step ends the run.
        if (!vertical)
            m_wantedX = -1;
        switch (k.step) {
        case Step::Char: {
            const qsizetype pos = positionOf(m_caret);
            if (k.forward && to.column < lineLength(to.line)) {
                // A surrogate pair is passed in one step, so the caret does not stop between its
                // halves: with a pair in columns 1 and 2, stepping forward from 1 gives 3.
                const bool pair = m_text[pos].isHighSurrogate() && pos + 1 < m_text.size() &&
                                  m_text[pos + 1].isLowSurrogate();
                to.column += pair ? 2 : 1;
            } else if (k.forward && to.line + 1 < lineCount()) {
                // Stepping over a line's end goes straight to the next line, so a CR LF takes one
                // key press like any other break.
                to = {to.line + 1, 0};
            } else if (!k.forward && to.column > 0) {
                // The test for column > 1 also keeps pos - 2 within the line, and so within the
                // text.
                const bool pair = to.column > 1 && m_text[pos - 1].isLowSurrogate() &&
                                  m_text[pos - 2].isHighSurrogate();
                to.column -= pair ? 2 : 1;
            } else if (!k.forward && to.line > 0) {
                to = {to.line - 1, lineLength(to.line - 1)};
            }
            break;
        }
        case Step::Word:
            to = wordStep(to, k.forward);
            break;
        case Step::Line:
        case Step::Page: {
            // Remembered at the first vertical move and kept as x, not as a column. Going down
            // from a long line through a short one thus returns to about the same x on the next
            // long line.
            if (m_wantedX < 0)
                m_wantedX = columnX(to);
            const qsizetype by = k.step == Step::Line ? 1 : visibleLines();
            const qsizetype line = to.line + (k.forward ? by : -by);
            // The view moves by a page along with the caret, which so keeps its row on the screen
            // unless the scroll bar reaches an end.
            if (k.step == Step::Page) {
                QScrollBar *v = verticalScrollBar();
                v->setValue(v->value() + int(k.forward ? by : -by));
            }
            // Past the first or last line the caret goes to the very start or end of the text, so
            // moving down on the last line takes it to that line's end.
            if (line < 0) {
                to = {0, 0};
            } else if (line >= lineCount()) {
                to = {lineCount() - 1, lineLength(lineCount() - 1)};
            } else {
                QTextLayout layout;
                layoutLine(line, layout);
                const auto column = qsizetype(layout.lineAt(0).xToCursor(m_wantedX));
                to = {line, qBound(qsizetype(0), column, lineLength(line))};
            }
            break;
        }
        case Step::LineEdge:
            to.column = k.forward ? lineLength(to.line) : 0;
            break;
        case Step::TextEdge:
            to = k.forward ? Spot{lineCount() - 1, lineLength(lineCount() - 1)} : Spot{};
            break;
        }
        moveCaret(to, select);
        return;
    }
    e->ignore();
}

// Moves within one line and crosses to the neighbouring line only from the line's edge. In "foo
// bar", forward from 0 passes the word and the spaces and stops at 5; backward from 8 stops at 5,
// and from there at 0.
PaneView::Spot PaneView::wordStep(Spot s, bool forward) const
{
    const qsizetype start = m_index.lineStart(s.line);
    const qsizetype length = lineLength(s.line);
    auto word = [&](qsizetype column) { return isWordChar(m_text[start + column]); };
    qsizetype c = s.column;
    if (forward) {
        if (c == length)
            return s.line + 1 < lineCount() ? Spot{s.line + 1, 0} : s;
        while (c < length && word(c))
            ++c;
        while (c < length && !word(c))
            ++c;
    } else {
        if (c == 0)
            return s.line > 0 ? Spot{s.line - 1, lineLength(s.line - 1)} : s;
        while (c > 0 && !word(c - 1))
            --c;
        while (c > 0 && word(c - 1))
            --c;
    }
    return {s.line, c};
}

// `to` must be an existing line and a column within it, as it is stored unchecked. m_wantedX is
// left alone for the sake of vertical moves, so callers making another kind of move reset it
// themselves.
void PaneView::moveCaret(Spot to, bool keepAnchor)
{
    m_caret = to;
    if (!keepAnchor)
        m_anchor = to;
    restartBlink();
    ensureCaretVisible();
    viewport()->update();
    tellSelection();
}

// Reports both ends, so it has to run after anchor and caret are both in place.
void PaneView::tellSelection()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTextCursorEvent caret(this, int(caretPosition()));
    QAccessible::updateAccessibility(&caret);
    QAccessibleTextSelectionEvent selection(this, int(selectionStart()), int(selectionEnd()));
    QAccessible::updateAccessibility(&selection);
}

void PaneView::ensureCaretVisible()
{
    QScrollBar *v = verticalScrollBar();
    const int rows = visibleLines();
    if (m_caret.line < v->value())
        v->setValue(int(m_caret.line));
    else if (m_caret.line >= v->value() + rows)
        v->setValue(int(m_caret.line - rows + 1));
    // Must come before updateScrollBars: laying out the line may raise m_widest, and without the
    // wider range setValue below would be cut short.
    const qreal x = columnX(m_caret);
    updateScrollBars(); // the caret's line may be the widest yet
    QScrollBar *h = horizontalScrollBar();
    const int room = viewport()->width() - 2 * margin;
    if (x < h->value())
        h->setValue(int(x));
    else if (x > h->value() + room)
        h->setValue(int(std::ceil(x)) - room);
}

// Shows the caret at once and starts the interval anew, so it stays visible while it keeps moving.
// A flash time of zero or less means no blinking: the timer stops and the caret stays shown.
void PaneView::restartBlink()
{
    if (!hasFocus())
        return;
    m_caretShown = true;
    const int flash = QApplication::cursorFlashTime();
    if (flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void PaneView::timerEvent(QTimerEvent *e)
{
    if (e->timerId() == m_autoScroll.timerId()) {
        autoScroll();
        return;
    }
    if (e->timerId() != m_blink.timerId()) {
        QAbstractScrollArea::timerEvent(e);
        return;
    }
    m_caretShown = !m_caretShown;
    const qreal h = lineHeight();
    const qreal y = margin + qreal(m_caret.line - firstVisibleLine()) * h;
    // Blinking repaints just the caret's row, not the whole viewport.
    viewport()->update(QRectF(0, y, viewport()->width(), h).toAlignedRect());
}

void PaneView::focusInEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusInEvent(e);
    restartBlink();
    viewport()->update();
}

void PaneView::focusOutEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusOutEvent(e);
    m_blink.stop();
    // paintEvent draws the caret by this flag alone, so clearing it hides the caret until focus
    // returns.
    m_caretShown = false;
    viewport()->update();
}

void PaneView::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    const Spot at = spotAt(e->position().toPoint());
    const qsizetype pos = positionOf(at);
    const bool extend = e->modifiers() & Qt::ShiftModifier;
    // A press on selected text may begin a drag, so the selection is left as it is until the mouse
    // moves or is released. The end is exclusive: with 3 to 8 selected, a press at 8 starts a new
    // selection.
    if (!extend && selectionStart() < selectionEnd() && pos >= selectionStart() &&
        pos < selectionEnd()) {
        m_maybeDrag = true;
        m_pressPos = e->position().toPoint();
        return;
    }
    m_wantedX = -1;
    m_selecting = true;
    moveCaret(at, extend);
}

void PaneView::mouseMoveEvent(QMouseEvent *e)
{
    if (!(e->buttons() & Qt::LeftButton))
        return;
    if (m_maybeDrag) {
        if ((e->position().toPoint() - m_pressPos).manhattanLength() >=
            QApplication::startDragDistance()) {
            // Cleared before the drag runs, so that a later release is not taken for a click that
            // drops the selection.
            m_maybeDrag = false;
            startDrag();
        }
        return;
    }
    if (m_selecting)
        dragSelection(e->position().toPoint());
}

// The selection follows the pointer; held past an edge, the view scrolls on
// a timer towards it, faster the farther it is, as the editor does.
void PaneView::dragSelection(QPoint viewportPos)
{
    // Kept for autoScroll, which must go on while the pointer rests outside and no mouse events
    // arrive.
    m_dragPos = viewportPos;
    moveCaret(spotAt(insideViewport(viewportPos)), true);
    // A timer already running is not started again, since pointer moves would otherwise keep
    // putting off the next scroll.
    if (viewport()->rect().contains(viewportPos))
        m_autoScroll.stop();
    else if (!m_autoScroll.isActive())
        m_autoScroll.start(autoScrollFirst, this);
}

void PaneView::autoScroll()
{
    const QRect visible = viewport()->rect();
    const QPoint pos = m_dragPos;
    // How far the pointer is past the top or bottom edge, negative while between them. With a
    // height of 200, y = 230 gives 30, y = -20 gives 19 and y = 100 gives -100.
    const int deltaY = qMax(pos.y() - visible.top(), visible.bottom() - pos.y()) - visible.height();
    const int deltaX = qMax(pos.x() - visible.left(), visible.right() - pos.x()) - visible.width();
    const int delta = qMax(deltaX, deltaY);
    if (delta < 0) {
        m_autoScroll.stop();
        return;
    }
    // The lower limit of 7 rules out a division by zero and makes 100 ms the longest interval. A
    // distance of 14 gives 25 ms, 30 gives 5 ms, and beyond 70 the result is 0, which fires as
    // soon as the event loop is free.
    const int near = qMax(delta, 7);
    m_autoScroll.start(4900 / (near * near), this);
    if (deltaY > 0) {
        verticalScrollBar()->triggerAction(pos.y() < visible.center().y()
                                               ? QAbstractSlider::SliderSingleStepSub
                                               : QAbstractSlider::SliderSingleStepAdd);
    }
    if (deltaX > 0) {
        horizontalScrollBar()->triggerAction(pos.x() < visible.center().x()
                                                 ? QAbstractSlider::SliderSingleStepSub
                                                 : QAbstractSlider::SliderSingleStepAdd);
    }
    // Done after the scrolling, so that the selection takes in the line or column that has just
    // come into sight.
    moveCaret(spotAt(insideViewport(pos)), true);
}

// A point past an edge of the text area taken to that edge: the caret goes
// to the row and column in sight there, and the timer does the scrolling.
QPoint PaneView::insideViewport(QPoint viewportPos) const
{
    // The middle of the last row shown in full: 12 rows of 16 give 4 + 184 = 188, which spotAt
    // puts in row 11. A point in the cut-off row below would make ensureCaretVisible scroll as
    // well, on top of the timer.
    const int lastRow = margin + int((qreal(visibleLines()) - 0.5) * lineHeight());
    const int right = viewport()->width() - margin - 1;
    // qBound needs its lower limit not to exceed the upper one; qMax sees to that when the
    // viewport is smaller than the margins.
    return {qBound(margin, viewportPos.x(), qMax(margin, right)),
            qBound(margin, viewportPos.y(), qMax(margin, lastRow))};
}

void PaneView::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Still set, so the press on the selection did not become a drag. It counts as a plain click
    // and puts the caret there.
    if (m_maybeDrag) {
        m_maybeDrag = false;
        moveCaret(spotAt(e->position().toPoint()), false);
    }
    if (m_selecting) {
        m_selecting = false;
        m_autoScroll.stop();
        // Handed over once at the release rather than at every move, which would copy the selected
        // text each time.
        selectionToPrimary();
    }
}

// Extends from the pointer both ways over word characters, within the line. With none on either
// side the selection is empty.
void PaneView::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const Spot at = spotAt(e->position().toPoint());
    const qsizetype start = m_index.lineStart(at.line);
    const qsizetype length = lineLength(at.line);
    qsizetype from = at.column;
    qsizetype to = at.column;
    while (from > 0 && isWordChar(m_text[start + from - 1]))
        --from;
    while (to < length && isWordChar(m_text[start + to]))
        ++to;
    m_anchor = {at.line, from};
    moveCaret({at.line, to}, true);
    // Needed here because m_selecting is not set by a double click, so the release that follows
    // does not do it.
    selectionToPrimary();
}

void PaneView::selectionToPrimary() const
{
    QClipboard *clipboard = QApplication::clipboard();
    // Platforms without a primary selection are passed over, and an empty selection leaves what is
    // there in place.
    if (clipboard->supportsSelection() && selectionStart() < selectionEnd())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void PaneView::startDrag()
{
    auto *data = new QMimeData;
    data->setText(selectedText());
    // The drag takes over the mime data, and Qt deletes the drag object when it is done, so
    // neither is deleted here. Offering copy alone means that a drop does not ask for the text to
    // be removed.
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
}

QMenu *PaneView::createContextMenu()
{
    auto *menu = new QMenu(this);
    // Text after the tab appears in the menu's shortcut column without giving the action a
    // shortcut of its own; the keys are handled in keyPressEvent.
    const auto label = [](const char *text, QKeySequence::StandardKey key) {
        return QString::fromLatin1(text) + u'\t' +
               QKeySequence(key).toString(QKeySequence::NativeText);
    };
    QAction *copyAction = menu->addAction(label("&Copy", QKeySequence::Copy));
    copyAction->setObjectName(QStringLiteral("edit-copy"));
    // Set once from the present selection, so the menu is to be built anew for each opening.
    copyAction->setEnabled(selectionStart() < selectionEnd());
    connect(copyAction, &QAction::triggered, this, &PaneView::copy);
    menu->addSeparator();
    QAction *all = menu->addAction(label("Select All", QKeySequence::SelectAll));
    all->setObjectName(QStringLiteral("select-all"));
    all->setEnabled(!m_text.isEmpty());
    connect(all, &QAction::triggered, this, &PaneView::selectAll);
    return menu;
}

void PaneView::contextMenuEvent(QContextMenuEvent *e)
{
    QMenu *menu = createContextMenu();
    // Returns when the menu has closed. The menu is a child of the view, so without the delete one
    // more would pile up with every opening.
    menu->exec(e->globalPos());
    delete menu;
}

} // namespace vorlix
