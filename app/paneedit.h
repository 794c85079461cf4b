#pragma once

#include "core/conversionworker.h"
#include "panemodel/edithistory.h"
#include "panemodel/panetext.h"

#include <QPlainTextEdit>

#include <vector>

namespace vorlix {

// The input pane's editor: it owns its exact text. The editor's document only
// displays it (see panetext.h); user edits are spliced into the exact text,
// copy and drag hand out the exact text of the selection. No line wrapping.
class PaneEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit PaneEdit(QWidget *parent = nullptr);

    const QString &text() const;
    qsizetype textSize() const { return m_text.size() - m_typedRemoved + m_typed.size(); }
    // The exact text as a text and an edit it does not hold yet, taken
    // without a copy: text() with the edit applied. An edit at one place
    // afterwards copies nothing of the text either.
    PendingEdit textParts(QString &base) const;

    // Replaces the whole text, kept exactly. Setting the text the pane already
    // holds changes nothing and emits nothing.
    void setText(const QString &text);
    // Replaces the whole text and forgets the edit history, emitting nothing:
    // for a pane that becomes the input with the text it already shows.
    void resetText(const QString &text);
    // The undo and redo steps, read-only (what they hold, for a bound on it).
    const EditHistory &history() const { return m_history; }

    // The exact text between two display positions of the document.
    QString textBetween(int displayFrom, int displayTo) const;
    // The display position of a text position: inside a CR LF it is the
    // break's, at a soft break the start of the next block.
    int displayPosition(qsizetype textPos) const;

Q_SIGNALS:
    // The exact text changed, by the user or by setText; emitted at once.
    void changed();
    // A paste or drop was refused whole: the memory to hold it could not be
    // had. Nothing changed.
    void textRefused();

protected:
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void dropEvent(QDropEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    struct Location
    {
        qsizetype block;
        qsizetype offset;
        qsizetype textPos;
    };

    // A change of the display as the document reports it, less what it
    // reports unchanged.
    struct DisplayChange
    {
        int position;
        int removed;
        QString added;
    };

    void onContentsChange(int position, int removed, int added);
    DisplayChange displayChange(int position, int removed, int added) const;
    Location advance(Location at, qsizetype length) const;
    QString replaceCachedBlocks(const Location &from, const Location &to, const QString &added);
    void spliceTyped(qsizetype pos, qsizetype removed, const QString &exact);
    void settleTyping() const;
    // [from, from + length) of the exact text, typed characters included.
    QString exactSlice(qsizetype from, qsizetype length) const;
    QChar exactAt(qsizetype pos) const;
    // Whether an edit of [pos, pos + removed) can join the typed run.
    bool joinsTyping(qsizetype pos, qsizetype removed, qsizetype added) const;
    Location locate(int displayPos) const;
    // Blocks from `block` on are about to change: what locate remembers of them goes.
    void blocksChangeFrom(qsizetype block);
    qsizetype textStart(qsizetype block) const;
    QString documentText(int from, int length) const;
    QString oldDisplay(int from, int length) const;
    struct Rendered
    {
        QString display;
        std::vector<DisplayBlock> blocks;
    };
    void replaceBlocks(qsizetype first, qsizetype last, const QString &exact, int caretTextOffset);
    Rendered renderBlocks(qsizetype last, const QString &exact) const;
    void showBlocks(qsizetype first, qsizetype last, const Rendered &shown, int caretTextOffset);
    void showDisplay(int start, int end, const QString &display);
    void showWhole(const QString &text);
    void replayEdit(bool undo);
    void deleteKey(QKeyEvent *e, bool forward);
    void deleteWord(bool forward);
    bool atSoftBreak(int displayPos, bool forward) const;
    bool wordStartsAt(int displayPos) const;
    void recutAroundCaret();
    void splice(int displayFrom, int displayTo, const QString &exact, qsizetype caretOffset);
    void spliceWhole(int displayFrom, int displayTo, const QMimeData *source);
    void moveSelection(int selFrom, int selTo, int at);
    void splitLongBlocks();

    mutable QString m_text;
    // Characters typed in place of m_typedRemoved characters at m_typedAt
    // that m_text does not hold yet (-1: none).
    mutable qsizetype m_typedAt = -1;
    mutable qsizetype m_typedRemoved = 0;
    mutable QString m_typed;
    std::vector<DisplayBlock> m_blocks; // one per display line
    EditHistory m_history;
    bool m_replaying = false; // an undo or redo is being applied
    bool m_applying = false;  // the document is being changed from here
    // The start of the block locate found last: block, display and text position.
    struct Seek
    {
        qsizetype block = 0;
        qsizetype display = 0;
        qsizetype text = 0;
    };
    mutable Seek m_seek;
    qsizetype m_longFrom = -1; // blocks an edit left longer than allowed
    qsizetype m_longTo = -1;
};

} // namespace vorlix
