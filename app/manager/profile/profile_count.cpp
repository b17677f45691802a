#include "profile_count.h"

#include "ui/fitted_label.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widget_kind.h"

#include <QLabel>
#include <QVBoxLayout>

ProfileCount::ProfileCount(QString icon, QString label, QString value, QWidget* parent)
    : QFrame(parent), icon(std::move(icon)), label(std::move(label)), value(std::move(value))
{
    setObjectName(QStringLiteral("profileCount"));
    setFixedWidth(168);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(4);
    layout->addWidget(icons::label(this->icon, theme::primary, 26, this), 0, Qt::AlignHCenter);
    auto* figure = new FittedLabel(this->value, FittedLabel::Fit::Elide, this);
    figure->setAlignment(Qt::AlignCenter);
    figure->setFont(theme::font(16, QFont::Bold));
    auto* caption = new QLabel(this->label, this);
    caption->setTextFormat(Qt::PlainText);
    caption->setAlignment(Qt::AlignCenter);
    caption->setFont(theme::font(9));
    theme::setKind(caption, theme::Kind::MutedText);
    layout->addWidget(figure);
    layout->addWidget(caption);
    setAccessibleName(this->label + QStringLiteral(" : ") + this->value);
}
