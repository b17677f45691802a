#include "api_error.h"

#include "ui/accessibility.h"
#include "ui/theme.h"

#include <QLabel>
#include <QVBoxLayout>

ApiError::ApiError(QString message, QWidget* parent)
    : QWidget(parent), message(std::move(message)), text(new QLabel(this->message, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    text->setFont(theme::font(11));
    text->setAccessibleName(this->message);
    // It takes the place of the content the user waited for: spoken as it appears.
    accessibility::setRole(text, QAccessible::Notification);
    layout->addStretch(1);
    layout->addWidget(text);
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}
