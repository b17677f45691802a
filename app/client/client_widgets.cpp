/*
 * Builds the pieces that the client's screens are assembled from: the page frame, the icons, the
 * text label and the one-row card. Each function returns a new widget and keeps no state; without
 * a parent argument, the caller owns the result. The row card takes its title label from
 * plainLabel, so a change there reaches the cards too.
 */
#include "client_widgets.h"

#include "ui/accessibility.h"
#include "ui/badge.h"
#include "ui/fitted_label.h"
#include "ui/icons.h"
#include "ui/page_layout.h"
#include "ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

namespace client_widgets {

QWidget* listPage(QVBoxLayout*& column)
{
    auto* page = new QWidget;
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(24, 24, 24, 0);
    auto* holder = new QWidget(page);
    // The limit is what centres the column. On a page 1400 wide the margins leave 1352; the holder
    // stops at 960 and the other 392 are split into 196 on each side.
    holder->setMaximumWidth(960);
    centring->addWidget(holder);
    column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    return page;
}

QLabel* iconAvatar(const QString& icon, int diameter, QWidget* parent)
{
    QLabel* circle = page_layout::avatar(icon, diameter, parent);
    // The glyph takes half the circle: a diameter of 88 gives 44.
    circle->setFont(icons::font(diameter / 2));
    accessibility::setDecorative(circle);
    return circle;
}

QLabel* iconGlyph(const QString& icon, const QColor& colour, int size, QWidget* parent)
{
    auto* glyph = new QLabel(icon, parent);
    glyph->setFont(icons::font(size));
    glyph->setFixedSize(size, size);
    glyph->setAlignment(Qt::AlignCenter);
    QPalette palette = glyph->palette();
    palette.setColor(QPalette::WindowText, colour);
    glyph->setPalette(palette);
    accessibility::setDecorative(glyph);
    return glyph;
}

QLabel* iconTile(const QString& icon, int size, QWidget* parent)
{
    // Integer arithmetic, multiplied first: a tile of 40 gets a glyph of 24.
    Badge* tile = Badge::icon(icon, size * 3 / 5, size, theme::primary, theme::secondaryContainer, parent);
    tile->setCornerRadius(12);
    return tile;
}

FittedLabel* plainLabel(const QString& text, QWidget* parent)
{
    return new FittedLabel(text, FittedLabel::Fit::Wrap, parent);
}

QFrame* rowCard(QWidget* leading, const QString& title, const QString& subtitle, QWidget* parent)
{
    QVBoxLayout* outer;
    QFrame* card = page_layout::card(outer, parent, 0);
    outer->setContentsMargins(16, 14, 16, 14);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    outer->addLayout(row);
    if (leading) {
        // The card takes ownership of the leading widget, so a caller must not delete it or reuse
        // it in another card.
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
        // Stated explicitly because this label does not come from plainLabel; a subtitle holding
        // tags then shows them letter for letter.
        subtitleLabel->setTextFormat(Qt::PlainText);
        texts->addWidget(subtitleLabel);
    }
    // The texts take the spare width, so the leading widget keeps its own.
    row->addLayout(texts, 1);
    return card;
}

}
