#pragma once

#include "panemodel/panetext.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>

class QMenu;
class QTextLayout;

namespace vorlix {

// A read-only pane: shows its exact text without a document. Only the
// display lines in sight are laid out and painted, straight from the text
// through a LineIndex, with the editor's stand-ins, in the view's own font
// and palette (Base behind, Text for the characters). Setting a new text
// costs the index from the first changed character on, and one paint; the
// scroll position stays. The user scrolls, selects with mouse and keyboard
// and copies the exact text of the selection; nothing can change the text.
// Assistive technology reads the text, the selection and the caret.
class PaneView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit PaneView(QWidget *parent = nullptr);
    ~PaneView() override;

    const QString &text() const { return m_text; }

    // Replaces the text, kept exactly. Setting the text the view already
    // holds changes nothing and emits nothing. A selection that lies wholly
    // before the first changed character stays; any other is dropped.
    void setText(const QString &text);
    // As setText, with `prepared` made for `text` (TextPreparer): while the
    // view still holds prepared.before, neither text is read whole here.
    // The view takes the index; `prepared` is left with the view's old one.
    // Returns the text the view held: the caller releases both where that
    // costs the window nothing.
    QString setText(const QString &text, PreparedText &prepared);

    // The selection as text positions, start <= end; the caret is at one end.
    qsizetype selectionStart() const;
    qsizetype selectionEnd() const;
    qsizetype caretPosition() const;
    QString selectedText() const;
    // Selects [anchor, caret) (either order) and shows the caret. A position
    // inside a CR LF counts as the end of its line.
    void select(qsizetype anchor, qsizetype caret);
    void selectAll();
    // Puts the exact text of the selection on the clipboard.
    void copy() const;
    // The context menu: Copy (while there is a selection) and Select All.
    // The caller owns it.
    QMenu *createContextMenu();

    // Display lines, as the view cuts the text.
    qsizetype lineCount() const { return m_index.lineCount(); }
    qsizetype firstVisibleLine() const;
    // The characters the view shows for a display line.
    QString displayLine(qsizetype line) const;
    // Where the caret stands at a text position, in viewport coordinates.
    QRect caretRect(qsizetype textPos) const;
    // The text position nearest to a viewport point.
    qsizetype positionAt(QPoint viewportPos) const;
    // Scrolls so that a text position is in sight; the selection stays.
    void showPosition(qsizetype textPos);

Q_SIGNALS:
    // The text changed through setText.
    void changed();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void timerEvent(QTimerEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool event(QEvent *e) override;

private:
    // A place between characters of the display: a line and a column in it.
    struct Spot
    {
        qsizetype line = 0;
        qsizetype column = 0;
    };

    // Puts `text` in place of m_text, which it shares `prefix` characters
    // with (or more); `index` is its fresh index, taken, or null to index it here.
    void replaceText(const QString &text, qsizetype prefix, LineIndex *index);
    qsizetype positionOf(Spot s) const;
    Spot spotOf(qsizetype textPos) const;
    qsizetype lineLength(qsizetype line) const;
    void layoutLine(qsizetype line, QTextLayout &layout) const;
    qreal columnX(Spot s) const;
    Spot spotAt(QPoint viewportPos) const;
    Spot moved(Spot s, QKeyEvent *e, bool *handled) const;
    Spot wordStep(Spot s, bool forward) const;
    void moveCaret(Spot to, bool keepAnchor);
    void ensureCaretVisible();
    void updateScrollBars();
    void restartBlink();
    qreal lineHeight() const;
    int visibleLines() const;
    void dragSelection(QPoint viewportPos);
    void autoScroll();
    QPoint insideViewport(QPoint viewportPos) const;
    void startDrag();
    void selectionToPrimary() const;
    void tellSelection(); // to assistive technology

    QString m_text;
    LineIndex m_index;
    Spot m_anchor;
    Spot m_caret;
    qreal m_wantedX = -1;       // where up and down keep the caret
    mutable qreal m_widest = 0; // widest line laid out so far, for the scroll range
    bool m_caretShown = false;
    bool m_selecting = false; // the left button extends the selection
    bool m_maybeDrag = false; // pressed inside the selection
    QPoint m_pressPos;
    QPoint m_dragPos; // where the pointer is while the left button selects
    QBasicTimer m_blink;
    QBasicTimer m_autoScroll;
};

} // namespace vorlix
