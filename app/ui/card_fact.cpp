/*
 * Stacks an icon, a caption and a bold value in one column packed against the top. The texts are
 * set once, at construction: they are moved into const members, and the labels are then built from
 * those members.
 */
#include "card_fact.h"

#include "ui/fitted_label.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widget_kind.h"

#include <QLabel>
#include <QVBoxLayout>

CardFact::CardFact(QString icon, QString label, QString value, QWidget* parent)
    : QWidget(parent), icon(std::move(icon)), label(std::move(label)), value(std::move(value))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->setAlignment(Qt::AlignLeading | Qt::AlignTop);

    // The parameters share the members' names and have already been moved from, so this-> is
    // needed here and below to read the texts.
    iconGlyph = icons::label(this->icon, theme::secondary, 18, this);
    caption = new QLabel(this->label, this);
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(theme::font(8.5));
    theme::setKind(caption, theme::Kind::MutedText);
    figure = new FittedLabel(this->value, FittedLabel::Fit::Elide, this);
    figure->setFont(theme::font(10.5, QFont::Bold));
    // An empty value still takes its line, so facts side by side keep their rows aligned.
    figure->setMinimumHeight(figure->fontMetrics().height());

    // Both text labels take the same leading alignment, which follows the layout direction.
    for (QLabel* part : {caption, figure})
        part->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    layout->addWidget(iconGlyph, 0, Qt::AlignLeading);
    layout->addWidget(caption, 0, Qt::AlignLeading);
    layout->addWidget(figure, 0, Qt::AlignLeading);
}
