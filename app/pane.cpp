/*
 * Shows one text through two stacked widgets and sends each call to the one m_readOnly selects.
 * Their change signals merge into one, held back while setReadOnly moves the text across.
 */
#include "app/pane.h"

#include "app/paneedit.h"
#include "app/paneview.h"

#include <QStackedLayout>

namespace vorlix {

Pane::Pane(QWidget *parent)
    : QWidget(parent)
    , m_editor(new PaneEdit(this))
    , m_view(new PaneView(this))
    , m_stack(new QStackedLayout(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_editor);
    m_stack->addWidget(m_view);
    m_stack->setCurrentWidget(m_editor);
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_editor);
    const auto forward = [this] {
        if (!m_trading)
            Q_EMIT changed();
    };
    connect(m_editor, &PaneEdit::changed, this, forward);
    connect(m_view, &PaneView::changed, this, forward);
    connect(m_editor, &PaneEdit::textRefused, this, &Pane::textRefused);
}

const QString &Pane::text() const
{
    return m_readOnly ? m_view->text() : m_editor->text();
}

qsizetype Pane::textSize() const
{
    return m_readOnly ? m_view->text().size() : m_editor->textSize();
}

PendingEdit Pane::textParts(QString &base) const
{
    if (!m_readOnly)
        return m_editor->textParts(base);
    // The view's text is complete in itself, so the edit returned with it is empty.
    base = m_view->text();
    return {};
}

void Pane::setText(const QString &text)
{
    if (m_readOnly)
        m_view->setText(text);
    else
        m_editor->setText(text);
}

QString Pane::setText(const QString &text, PreparedText &prepared)
{
    if (m_readOnly)
        return m_view->setText(text, prepared);
    // The editor builds its own display and leaves `prepared` untouched.
    m_editor->setText(text);
    return {};
}

void Pane::setReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    QWidget *from = readOnly ? static_cast<QWidget *>(m_editor) : m_view;
    QWidget *to = readOnly ? static_cast<QWidget *>(m_view) : m_editor;
    // Asked before the page switch, because a widget loses the focus when it is hidden.
    const bool focused = from->hasFocus();
    // The pane's text stays the same during the move, so forward must drop what the widgets
    // report.
    m_trading = true;
    if (readOnly) {
        m_view->setText(m_editor->text());
        // resetText also clears the undo history, so a later turn as input can't undo into this
        // text.
        m_editor->resetText(QString());
    } else {
        m_editor->resetText(m_view->text());
        m_view->setText(QString());
    }
    m_trading = false;
    m_readOnly = readOnly;
    setFocusProxy(to);
    m_stack->setCurrentWidget(to);
    if (focused)
        to->setFocus();
}

} // namespace vorlix
