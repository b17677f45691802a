/*
 * Stacks a caption, a line edit and a message line, and keeps what a screen reader is told in step
 * with what is shown. The constructor builds the widgets first and then fills them through
 * setLabel and setIcon, the same methods later changes use.
 */
#include "text_field.h"

#include "accessibility.h"
#include "icons.h"
#include "theme.h"
#include "widget_kind.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The buttons that show `action` inside `line`.
QList<QWidget*> shownBy(QAction* action, QLineEdit* line)
{
    // An action's associated objects include the line it was added to as well as the button drawn
    // for it, so the line is left out.
    QList<QWidget*> buttons;
    for (QObject* shown : action->associatedObjects())
        if (shown != line && shown->isWidgetType())
            buttons.append(static_cast<QWidget*>(shown));
    return buttons;
}

}

TextField::TextField(const QString& label, const QString& icon, QWidget* parent)
    : QWidget(parent), caption(new QLabel(this)), line(new QLineEdit(this)), message(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    caption->setFont(theme::font(9.5, QFont::DemiBold));
    theme::setKind(caption, theme::Kind::MutedText);
    // Ties the caption to the input for assistive tools and for a mnemonic in the label.
    caption->setBuddy(line);
    message->setFont(theme::font(9));
    theme::setKind(message, theme::Kind::ErrorText);
    message->setWordWrap(true);
    message->hide();
    // A validator's message is spoken as it appears.
    accessibility::setRole(message, QAccessible::Notification);
    layout->addWidget(caption);
    layout->addWidget(line);
    layout->addWidget(message);
    setLabel(label);
    setIcon(icon);
}

void TextField::setLabel(const QString& label)
{
    caption->setText(label);
    line->setAccessibleName(label);
    line->setPlaceholderText(label);
}

void TextField::setIcon(const QString& icon)
{
    // Null on the first call, from the constructor. Later the old action has to leave the line, or
    // the icons would pile up.
    if (iconAction)
        line->removeAction(iconAction);
    iconAction = line->addAction(icons::icon(icon, theme::muted, 20), QLineEdit::LeadingPosition);
    for (QWidget* button : shownBy(iconAction, line))
        accessibility::setDecorative(button);
}

void TextField::setClearButtonEnabled(bool enabled)
{
    // Comes before the search, because the line edit creates its clear action here.
    line->setClearButtonEnabled(enabled);
    // The field's own clear button shows a cross only: it gets a name to be read by.
    for (QAction* action : line->findChildren<QAction*>(Qt::FindDirectChildrenOnly))
        if (action != iconAction)
            for (QWidget* button : shownBy(action, line))
                button->setAccessibleName(QStringLiteral("Effacer"));
}

void TextField::setPassword(bool hidden)
{
    line->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::setError(const QString& text)
{
    message->setText(text);
    // The text is set before the line appears. Typing does not clear it: the owner calls setError
    // with an empty text once the input is valid.
    message->setVisible(!text.isEmpty());
    // Said again with the field whenever it gets the focus.
    line->setAccessibleDescription(text);
}

QString TextField::error() const
{
    // The message label is the only store of the error; an empty text means there is none.
    return message->text();
}

QString TextField::text() const
{
    return line->text();
}

QString TextField::label() const
{
    return caption->text();
}
