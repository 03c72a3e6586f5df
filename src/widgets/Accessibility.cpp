#include "widgets/Accessibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QWidget>

namespace k4::gui {

namespace {

// A page's tab text, empty for a widget that is no page.
QString TabText(const QWidget* page)
{
    const QWidget* stack = page->parentWidget();
    const auto* tabs = stack ? qobject_cast<const QTabWidget*>(stack->parentWidget()) : nullptr;
    const int index = tabs ? tabs->indexOf(const_cast<QWidget*>(page)) : -1;
    return index >= 0 ? tabs->tabText(index) : QString();
}

// Where a grid stands, in the words the user sees: its box's title, else its page's tab.
QString PlaceName(const QWidget* widget)
{
    for (const QWidget* above = widget->parentWidget(); above; above = above->parentWidget()) {
        if (const auto* box = qobject_cast<const QGroupBox*>(above))
            return box->title();
        if (QString tab = TabText(above); !tab.isEmpty())
            return tab;
    }
    return {};
}

// "&Refresh" reads as "Refresh".
QString Caption(const QWidget* widget)
{
    QString caption;
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        caption = button->text();
    else if (const auto* box = qobject_cast<const QGroupBox*>(widget))
        caption = box->title();
    else if (const auto* label = qobject_cast<const QLabel*>(widget))
        caption = label->text();
    else if (qobject_cast<const QAbstractItemView*>(widget))
        caption = PlaceName(widget);
    else if (widget->isWindow())
        caption = widget->windowTitle();
    else
        caption = TabText(widget);
    return caption.remove('&');
}

void Name(QWidget* widget, const QString& name)
{
    if (widget->accessibleName().isEmpty() && !name.isEmpty())
        widget->setAccessibleName(name);
}

} // namespace

void NameForAccessibility(QWidget* root)
{
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    // Labels first, so that the field a label stands beside gets its words.
    for (QWidget* widget : widgets)
        if (const auto* label = qobject_cast<const QLabel*>(widget); label && label->buddy())
            Name(label->buddy(), Caption(label));
    // A control without words keeps its object name, so that scripts find it;
    // a mere container stays unnamed, which screen readers pass over.
    for (QWidget* widget : widgets) {
        const QString caption = Caption(widget);
        Name(widget, !caption.isEmpty() || widget->focusPolicy() == Qt::NoFocus ? caption : widget->objectName());
    }
}

} // namespace k4::gui
