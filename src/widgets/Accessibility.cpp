#include "widgets/Accessibility.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

namespace k4::gui {

namespace {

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
    for (QWidget* widget : widgets) {
        const QString caption = Caption(widget);
        Name(widget, caption.isEmpty() ? widget->objectName() : caption);
    }
}

} // namespace k4::gui
