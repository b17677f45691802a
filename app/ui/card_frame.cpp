/*
 * Draws a list row's card in two steps: of() reduces the row's style flags to hover and focus, and
 * paint() fills and outlines the rounded shape from that state. The painter is saved and restored,
 * so the caller's pen, brush and hints survive.
 */
#include "card_frame.h"

#include "theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionViewItem>

namespace card_frame {

State of(const QStyleOptionViewItem& option, bool choosable)
{
    if (!choosable)
        return {};
    return {option.state.testFlag(QStyle::State_MouseOver), option.state.testFlag(QStyle::State_HasFocus)};
}

void paint(QPainter& painter, const QRect& card, State state)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(card), theme::cardRadius, theme::cardRadius);
    painter.fillPath(shape, state.hovered ? theme::hoverFill : theme::onPrimary);
    painter.setBrush(Qt::NoBrush);
    // Focus wins over the hover border, but a focused card under the pointer keeps its hover fill.
    if (state.focused) {
        // Inside the card, so that the gap to the next row stays clear.
        painter.setPen(QPen(theme::focusRing, 2));
        painter.drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), theme::cardRadius - 1, theme::cardRadius - 1);
    } else if (state.hovered) {
        painter.setPen(QPen(theme::fieldBorder, 1));
        painter.drawPath(shape);
    }
    painter.restore();
}

}
