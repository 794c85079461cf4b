#pragma once

// Undo and redo for a pane's exact text. The editor's own undo would bring
// back the display's stand-ins instead of the characters they stand for, so a
// pane records its edits as text splices instead.

#include <QString>

#include <optional>
#include <vector>

namespace vorlix {

// At `pos`, `removed` was replaced by `inserted`.
struct TextEdit
{
    qsizetype pos = 0;
    QString removed;
    QString inserted;
};

// Holds at most 500 steps, and no more characters than a few times the
// larger text an edit left or found (at least a million): past that the
// oldest steps go. The newest step always stays, however large, so a Clear
// of any text can be taken back.
class EditHistory
{
public:
    // Records an edit just made to a text `textSize` characters long before
    // it; typing and deleting character by character merge into one step, as
    // users expect of undo. Clears what could be redone.
    void record(TextEdit edit, qsizetype textSize);
    // A step that must not merge with the next one (a paste, a whole new text).
    void recordStep(TextEdit edit, qsizetype textSize);

    // The edit to take back (apply `removed` over `inserted`), or nothing.
    std::optional<TextEdit> undo();
    // The edit to make again (apply `inserted` over `removed`), or nothing.
    std::optional<TextEdit> redo();

    bool canUndo() const { return !m_done.empty(); }
    bool canRedo() const { return !m_undone.empty(); }
    void clear();

    // The characters the steps to undo and to redo hold, removed and
    // inserted alike (a text shared with the pane counts as held).
    qsizetype heldChars() const { return m_held; }

private:
    bool merge(const TextEdit &edit);
    void push(TextEdit edit);
    void keepWithin(qsizetype largerText);
    void dropRedo();

    std::vector<TextEdit> m_done;
    std::vector<TextEdit> m_undone;
    qsizetype m_held = 0;
    bool m_sealed = false; // the last step takes no more merges
};

} // namespace vorlix
