/*
 * Builds the icon labels that the client's screens place beside their texts. The avatar and the
 * glyph are marked decorative here, so a new icon that carries meaning by itself needs another way
 * to announce it.
 */
#include "client_icons.h"

#include "ui/accessibility.h"
#include "ui/badge.h"
#include "ui/icons.h"
#include "ui/page_layout.h"
#include "ui/theme.h"

#include <QLabel>
#include <QPalette>

namespace client_icons {

QLabel* avatar(const QString& icon, int diameter, QWidget* parent)
{
    QLabel* circle = page_layout::avatar(icon, diameter, parent);
    // Half the circle's diameter: 88 gives a glyph of 44.
    circle->setFont(icons::font(diameter / 2));
    accessibility::setDecorative(circle);
    return circle;
}

QLabel* glyph(const QString& icon, const QColor& colour, int size, QWidget* parent)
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

QLabel* tile(const QString& icon, int size, QWidget* parent)
{
    // Multiplied before the integer division: 44 gives 132 / 5 = 26.
    Badge* tile = Badge::icon(icon, size * 3 / 5, size, theme::primary, theme::secondaryContainer, parent);
    tile->setCornerRadius(12);
    return tile;
}

}
