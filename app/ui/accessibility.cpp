#include "accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>

namespace accessibility {

namespace {

const char* const roleProperty = "accessibleRole";
const char* const expandedProperty = "accessibleExpanded";

bool isButtonRole(QAccessible::Role role)
{
    return role == QAccessible::PushButton || role == QAccessible::PageTab || role == QAccessible::RadioButton
           || role == QAccessible::CheckBox;
}

// A widget told with the role it was given instead of the one Qt guesses from its class.
class RoleAccessible : public QAccessibleWidget {
public:
    RoleAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text kind) const override
    {
        const QString said = QAccessibleWidget::text(kind);
        // A picture says only the name it was given: a glyph's text is a ligature, not a word.
        if (kind != QAccessible::Name || !said.isEmpty() || role() == QAccessible::Graphic)
            return said;
        if (auto* label = qobject_cast<QLabel*>(widget()))
            return label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget()))
            return button->text();
        return said;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (auto* button = qobject_cast<QAbstractButton*>(widget())) {
            state.checkable = button->isCheckable();
            state.checked = button->isChecked();
            state.pressed = button->isDown();
            if (role() == QAccessible::PageTab) {
                state.selectable = true;
                state.selected = button->isChecked();
            }
        }
        const QVariant expanded = widget()->property(expandedProperty);
        if (expanded.isValid()) {
            state.expandable = true;
            state.expanded = expanded.toBool();
            state.collapsed = !expanded.toBool();
        }
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (pressable() && widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& name) override
    {
        if (name != pressAction() || !pressable() || !widget()->isEnabled()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // Both answer later, as a click does: what the press opens must not hold up the caller.
        if (auto* button = qobject_cast<QAbstractButton*>(widget())) {
            button->animateClick();
            return;
        }
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(widget(),
                                        new QKeyEvent(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")));
    }

private:
    bool pressable() const { return qobject_cast<QAbstractButton*>(widget()) || isButtonRole(role()); }
};

QAccessibleInterface* roleFactory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant role = object->property(roleProperty);
    if (!role.isValid())
        return nullptr;
    return new RoleAccessible(static_cast<QWidget*>(object), QAccessible::Role(role.toInt()));
}

}

void setRole(QWidget* widget, QAccessible::Role role)
{
    // Installed after the application's own factory, so asked first.
    static const bool installed = [] {
        QAccessible::installFactory(&roleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(roleProperty, int(role));
    // A description made while the widget was being built (its first text, its parent) is forgotten,
    // so that the next question gets the role.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    if (made && made->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void setDecorative(QWidget* widget)
{
    setRole(widget, QAccessible::Graphic);
}

void setExpanded(QWidget* widget, bool expanded)
{
    widget->setProperty(expandedProperty, expanded);
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

}
