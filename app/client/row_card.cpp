/*
 * Builds a row as nested layouts inside a card frame: an optional leading widget, then a column
 * with the title and, if given, the subtitle.
 */
#include "row_card.h"

#include "ui/page_layout.h"
#include "ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace row_card {

FittedLabel* plainLabel(const QString& text, QWidget* parent)
{
    return new FittedLabel(text, FittedLabel::Fit::Wrap, parent);
}

QFrame* make(QWidget* leading, const QString& title, const QString& subtitle, QWidget* parent)
{
    QVBoxLayout* outer;
    QFrame* card = page_layout::card(outer, parent, 0);
    outer->setContentsMargins(16, 14, 16, 14);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    outer->addLayout(row);
    if (leading) {
        // The card becomes the parent, so the leading widget is deleted with it.
        leading->setParent(card);
        row->addWidget(leading, 0, Qt::AlignVCenter);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* titleLabel = plainLabel(title, card);
    titleLabel->setObjectName(QStringLiteral("rowTitle"));
    titleLabel->setFont(theme::font(11, QFont::DemiBold));
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        QLabel* subtitleLabel = page_layout::secondaryText(subtitle, card);
        subtitleLabel->setObjectName(QStringLiteral("rowSubtitle"));
        // QLabel's default format would render a text that looks like HTML as markup.
        subtitleLabel->setTextFormat(Qt::PlainText);
        texts->addWidget(subtitleLabel);
    }
    // The stretch gives the texts all the spare width; the leading widget, added with none, gets
    // no share of it.
    row->addLayout(texts, 1);
    return card;
}

}
