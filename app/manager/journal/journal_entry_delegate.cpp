/*
 * Draws each journal row as a rounded card with three lines of text and the entry's state at the
 * top right. It takes the entry straight from JournalEntryModel instead of going through data(),
 * and uses that model's static text builders, so list and details share their wording. The fonts
 * are made once, in the constructor, and serve every row.
 */
#include "journal_entry_delegate.h"

#include "manager/journal/journal_entry_model.h"
#include "ui/card_frame.h"
#include "ui/theme.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int gap = 10;
constexpr int padding = 16;

// The states not named here fall to the muted colour.
QColor colourOf(JournalEntry::State state)
{
    switch (state) {
    case JournalEntry::State::Recorded:
    case JournalEntry::State::Verified: return QColor(0xFF2E7D32);
    case JournalEntry::State::ToCheck: return QColor(0xFFB26A00);
    case JournalEntry::State::Refused:
    case JournalEntry::State::NotRecorded: return theme::error;
    default: return theme::muted;
    }
}

}

JournalEntryDelegate::JournalEntryDelegate(QObject* parent)
    : QStyledItemDelegate(parent), smallFont(theme::font(9)), headlineFont(theme::font(11, QFont::Bold)),
      textFont(theme::font(10)), stateFont(theme::font(10, QFont::DemiBold))
{
}

// The height is fixed and the entry is never asked for, so measuring rows loads nothing from the
// journal.
QSize JournalEntryDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(360, rowHeight);
}

void JournalEntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A proxy model set between view and source would fail this cast, and the row would stay
    // blank.
    const auto* model = qobject_cast<const JournalEntryModel*>(index.model());
    if (!model)
        return;
    const JournalEntry& entry = model->entry(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The gap between cards is taken from the row's bottom: a row of 92 leaves a card of 82.
    const QRect card = option.rect.adjusted(0, 0, 0, -gap);
    card_frame::paint(*painter, card, card_frame::of(option));
    if (option.state.testFlag(QStyle::State_Selected)) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme::secondary);
        painter->drawRoundedRect(QRect(card.left() + 4, card.top() + 14, 4, card.height() - 28), 2, 2);
    }

    const QString state = entry.stateText();
    const QFontMetrics stateMetrics(stateFont);
    // A little room beyond the text's own advance, so that a whole state is never elided.
    const int stateWidth = std::min(stateMetrics.horizontalAdvance(state) + 8, card.width() / 2);
    // A card 360 wide leaves 328 inside its padding; with a state 80 wide, the number and time get
    // 328 - 80 - 12 = 236.
    const int left = card.left() + padding;
    const int width = card.width() - 2 * padding;
    const int textWidth = width - stateWidth - 12;
    const auto text = [&](const QFont& font, const QColor& colour, const QRect& rect, const QString& value,
                          Qt::Alignment alignment) {
        painter->setFont(font);
        painter->setPen(colour);
        painter->drawText(rect, alignment | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(value, Qt::ElideRight, rect.width()));
    };
    // The lines start 10, 30 and 54 below the card's top and the last ends at 74, inside the
    // card's 82. Changing a step here means checking rowHeight too.
    int top = card.top() + 10;
    text(smallFont, theme::muted, QRect(left, top, textWidth, 18), JournalEntryModel::numberAndTime(entry),
         Qt::AlignLeft);
    text(stateFont, colourOf(entry.state), QRect(left + width - stateWidth, top, stateWidth, 18), state, Qt::AlignRight);
    top += 20;
    text(headlineFont, theme::onSurface, QRect(left, top, width, 24), JournalEntryModel::headline(entry), Qt::AlignLeft);
    top += 24;
    text(textFont, theme::muted, QRect(left, top, width, 20), JournalEntryModel::subject(entry), Qt::AlignLeft);
    painter->restore();
}
