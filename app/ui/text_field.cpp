#include "text_field.h"

#include "icons.h"
#include "theme.h"
#include "widget_kind.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TextField::TextField(const QString& label, const QString& icon, QWidget* parent)
    : QWidget(parent), caption(new QLabel(this)), line(new QLineEdit(this)), message(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    caption->setFont(theme::font(9.5, QFont::DemiBold));
    theme::setKind(caption, theme::Kind::MutedText);
    caption->setBuddy(line);
    message->setFont(theme::font(9));
    theme::setKind(message, theme::Kind::ErrorText);
    message->setWordWrap(true);
    message->hide();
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
    if (iconAction)
        line->removeAction(iconAction);
    iconAction = line->addAction(icons::icon(icon, theme::muted, 20), QLineEdit::LeadingPosition);
}

void TextField::setPassword(bool hidden)
{
    line->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::setError(const QString& text)
{
    message->setText(text);
    message->setVisible(!text.isEmpty());
}

QString TextField::error() const
{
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
