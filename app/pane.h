#pragma once

#include "core/conversionworker.h"
#include "panemodel/panetext.h"

#include <QWidget>

class QStackedLayout;

namespace vorlix {

class PaneEdit;
class PaneView;

// One of the window's two text panes, holding its exact text: the editor
// while the pane is the input, the read-only view while it is the output.
// Trading roles hands the text over once and empties the other widget.
class Pane : public QWidget
{
    Q_OBJECT

public:
    explicit Pane(QWidget *parent = nullptr);

    const QString &text() const;
    qsizetype textSize() const;
    // The exact text as a text and an edit it does not hold yet, taken
    // without a copy (PaneEdit::textParts).
    PendingEdit textParts(QString &base) const;
    // Replaces the whole text, kept exactly; the same text changes nothing.
    void setText(const QString &text);
    // As setText, with `prepared` made for `text` (TextPreparer), whose index
    // the view takes while it shows the pane (PaneView::setText). Returns the
    // text given up; the caller releases it and `prepared` where that costs
    // the window nothing.
    QString setText(const QString &text, PreparedText &prepared);

    bool isReadOnly() const { return m_readOnly; }
    // Read-only: the view shows the text; otherwise the editor holds it,
    // with an empty edit history. Raises no change.
    void setReadOnly(bool readOnly);

    PaneEdit *editor() const { return m_editor; }
    PaneView *view() const { return m_view; }

Q_SIGNALS:
    // The exact text changed, by the user or by setText; emitted at once.
    void changed();
    // A paste or drop was refused whole for want of memory; nothing changed.
    void textRefused();

private:
    PaneEdit *m_editor;
    PaneView *m_view;
    QStackedLayout *m_stack;
    bool m_readOnly = false;
    bool m_trading = false; // the text moves between editor and view
};

} // namespace vorlix
