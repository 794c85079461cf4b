/*
 * Connects PaneView to Qt's accessibility framework. A factory registered with Qt wraps a PaneView
 * in an adapter that offers both the widget and the text interface. The adapter keeps no copy of
 * text, caret or selection: it asks the view on each call, so its answers follow the view's
 * current state. Requests to move the caret or change the selection go back through the view's
 * select().
 */
#include "app/accessibleview.h"

#include "app/paneview.h"

#include <QAccessibleWidget>

namespace vorlix {

namespace {

// What assistive technology reads of a view: read-only multi-line text with
// its selection and caret, offsets in characters of the exact text.
class AccessibleView : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit AccessibleView(PaneView *view)
        : QAccessibleWidget(view, QAccessible::EditableText)
    {}

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // The result is a void pointer, so the cast must pick the text base explicitly; the
        // object's own address would point at the wrong base.
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? view()->text() : QAccessibleWidget::text(t);
    }

    void selection(int index, int *start, int *end) const override
    {
        // At most one selection exists, so any other index, or an empty selection, yields 0 and 0.
        const bool any = index == 0 && selectionCount() == 1;
        *start = any ? int(view()->selectionStart()) : 0;
        *end = any ? int(view()->selectionEnd()) : 0;
    }
    int selectionCount() const override
    {
        return view()->selectionStart() < view()->selectionEnd() ? 1 : 0;
    }
    void addSelection(int start, int end) override { view()->select(start, end); }
    void removeSelection(int) override
    {
        // An empty range at the caret replaces the selection and leaves the caret in place.
        view()->select(view()->caretPosition(), view()->caretPosition());
    }
    void setSelection(int, int start, int end) override { view()->select(start, end); }
    int cursorPosition() const override { return int(view()->caretPosition()); }
    void setCursorPosition(int position) override { view()->select(position, position); }
    QString text(int start, int end) const override
    {
        const QString &all = view()->text();
        // The end is clamped against the already clamped start, so the length cannot be negative:
        // in ten characters, (8, 3) becomes (8, 8) and gives an empty text.
        start = qBound(0, start, int(all.size()));
        end = qBound(start, end, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(view()->text().size()); }
    QRect characterRect(int offset) const override
    {
        const QRect caret = view()->caretRect(offset);
        const QRect next = view()->caretRect(offset + 1);
        // The width is the distance to the next caret position, 8 for lefts of 40 and 48. When
        // that position lies on another row, the distance means nothing and 1 is used.
        const int width = next.top() == caret.top() ? qMax(1, next.left() - caret.left()) : 1;
        return {view()->viewport()->mapToGlobal(caret.topLeft()), QSize(width, caret.height())};
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return int(view()->positionAt(view()->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int start, int) override { view()->showPosition(start); }
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return {};
    }

private:
    PaneView *view() const { return static_cast<PaneView *>(widget()); }
};

QAccessibleInterface *accessibleView(const QString &className, QObject *object)
{
    auto *view = qobject_cast<PaneView *>(object);
    // Returning null lets Qt try its other factories; a returned adapter belongs to Qt.
    if (className == u"vorlix::PaneView" && view)
        return new AccessibleView(view);
    return nullptr;
}

} // namespace

void installAccessibleView()
{
    // The static's initializer runs once, which keeps repeated calls from registering the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleView);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace vorlix
