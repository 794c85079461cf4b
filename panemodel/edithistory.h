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

class EditHistory
{
public:
    // Records an edit just made; typing and deleting character by character
    // merge into one step, as users expect of undo. Clears what could be redone.
    void record(TextEdit edit);
    // A step that must not merge with the next one (a paste, a whole new text).
    void recordStep(TextEdit edit);

    // The edit to take back (apply `removed` over `inserted`), or nothing.
    std::optional<TextEdit> undo();
    // The edit to make again (apply `inserted` over `removed`), or nothing.
    std::optional<TextEdit> redo();

    bool canUndo() const { return !m_done.empty(); }
    bool canRedo() const { return !m_undone.empty(); }
    void clear();

private:
    bool merge(const TextEdit &edit);
    void push(TextEdit edit);

    std::vector<TextEdit> m_done;
    std::vector<TextEdit> m_undone;
    bool m_sealed = false; // the last step takes no more merges
};

} // namespace vorlix
