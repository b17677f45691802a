#pragma once

class QPainter;
class QRect;
class QStyleOptionViewItem;

// The frame of a card painted as a row of a list: white and rounded; when the card can be chosen, a
// lighter fill and a thin border under the pointer, and the keyboard's ring inside its edge.
namespace card_frame {

struct State {
    bool hovered = false;
    bool focused = false;
};

// The state a row's paint options give; a card that cannot be chosen shows neither.
State of(const QStyleOptionViewItem& option, bool choosable = true);

void paint(QPainter& painter, const QRect& card, State state);

}
