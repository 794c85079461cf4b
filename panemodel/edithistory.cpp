#include "panemodel/edithistory.h"

namespace vorlix {

namespace {

constexpr size_t maxSteps = 500;
// Times the larger text of an edit that the history may hold.
constexpr qsizetype textsKept = 3;
// Up to this many characters the step count alone bounds the history.
constexpr qsizetype minBudget = qsizetype(1) << 20;

bool hasLineBreak(const QString &s)
{
    return s.contains(u'\r') || s.contains(u'\n');
}

qsizetype charsOf(const TextEdit &edit)
{
    return edit.removed.size() + edit.inserted.size();
}

} // namespace

void EditHistory::record(TextEdit edit, qsizetype textSize)
{
    dropRedo();
    const qsizetype after = textSize - edit.removed.size() + edit.inserted.size();
    m_held += charsOf(edit);
    if (!merge(edit))
        push(std::move(edit));
    keepWithin(qMax(textSize, after));
}

void EditHistory::recordStep(TextEdit edit, qsizetype textSize)
{
    dropRedo();
    const qsizetype after = textSize - edit.removed.size() + edit.inserted.size();
    m_held += charsOf(edit);
    push(std::move(edit));
    keepWithin(qMax(textSize, after));
    m_sealed = true;
}

// Typing on at the end of what was typed, Backspace before what was deleted,
// Delete at the same place: one step each, until a line break.
bool EditHistory::merge(const TextEdit &edit)
{
    if (m_done.empty() || m_sealed || hasLineBreak(edit.removed) || hasLineBreak(edit.inserted))
        return false;
    TextEdit &last = m_done.back();
    if (hasLineBreak(last.removed) || hasLineBreak(last.inserted))
        return false;
    const bool typing = edit.removed.isEmpty() && last.removed.isEmpty();
    if (typing && edit.pos == last.pos + last.inserted.size()) {
        last.inserted += edit.inserted;
        return true;
    }
    const bool deleting = edit.inserted.isEmpty() && last.inserted.isEmpty();
    if (deleting && edit.pos + edit.removed.size() == last.pos) { // Backspace
        last.pos = edit.pos;
        last.removed.prepend(edit.removed);
        return true;
    }
    if (deleting && edit.pos == last.pos) { // Delete
        last.removed += edit.removed;
        return true;
    }
    return false;
}

void EditHistory::push(TextEdit edit)
{
    m_done.push_back(std::move(edit));
    m_sealed = false;
}

// The oldest steps go while there are too many or they hold too much; the
// newest stays.
void EditHistory::keepWithin(qsizetype largerText)
{
    const qsizetype budget = qMax(minBudget, textsKept * largerText);
    size_t dropped = 0;
    while (m_done.size() - dropped > 1 && (m_done.size() - dropped > maxSteps || m_held > budget)) {
        m_held -= charsOf(m_done[dropped]);
        ++dropped;
    }
    m_done.erase(m_done.begin(), m_done.begin() + qsizetype(dropped));
}

void EditHistory::dropRedo()
{
    for (const TextEdit &edit : m_undone)
        m_held -= charsOf(edit);
    m_undone.clear();
}

std::optional<TextEdit> EditHistory::undo()
{
    if (m_done.empty())
        return std::nullopt;
    TextEdit edit = std::move(m_done.back());
    m_done.pop_back();
    m_undone.push_back(edit);
    m_sealed = true;
    return edit;
}

std::optional<TextEdit> EditHistory::redo()
{
    if (m_undone.empty())
        return std::nullopt;
    TextEdit edit = std::move(m_undone.back());
    m_undone.pop_back();
    m_done.push_back(edit);
    m_sealed = true;
    return edit;
}

void EditHistory::clear()
{
    m_done.clear();
    m_undone.clear();
    m_held = 0;
    m_sealed = false;
}

} // namespace vorlix
