#include "operation_card_delegate.h"

#include "manager/management/admin_operation_list_model.h"
#include "manager/management/operation_selection.h"
#include "ui/card_frame.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int padding = 20;
constexpr int headlineHeight = 26;
constexpr int lineHeight = 22;
constexpr int buttonsTop = padding + headlineHeight + 4 + 2 * lineHeight + 14;
constexpr int buttonHeight = 42;
constexpr int buttonWidth = 120;
constexpr int buttonSpacing = 12;
// The tick sits before the texts, centred on the headline; every card keeps its column, so that the
// texts of all cards line up.
constexpr int tickSize = 24;
constexpr int tickColumn = 36;

const QColor decidedColour(0xFF1E7F4F);
const QColor toCheckColour(0xFFA65C00);

QColor outcomeColour(OperationSelection::Outcome outcome)
{
    using Outcome = OperationSelection::Outcome;
    switch (outcome) {
    case Outcome::Approved:
    case Outcome::Rejected: return decidedColour;
    case Outcome::ToCheck: return toCheckColour;
    case Outcome::Refused:
    case Outcome::NotRecorded: return theme::error;
    default: return theme::muted;
    }
}

}

namespace {

// The icon of an outcome, in the tick's column.
QString outcomeMark(OperationSelection::Outcome outcome)
{
    using Outcome = OperationSelection::Outcome;
    switch (outcome) {
    case Outcome::Approved:
    case Outcome::Rejected: return QStringLiteral("check_circle");
    case Outcome::ToCheck: return QStringLiteral("help");
    case Outcome::Refused: return QStringLiteral("error");
    default: return QString();
    }
}

}

OperationCardDelegate::OperationCardDelegate(QObject* parent)
    : QAbstractItemDelegate(parent), headlineFont(theme::font(11.5, QFont::Bold)), textFont(theme::font(10)),
      buttonFont(theme::font(10.5, QFont::Bold)), outcomeFont(theme::font(10, QFont::DemiBold))
{
}

int OperationCardDelegate::rowHeight(bool decidable)
{
    const int textEnd = padding + headlineHeight + 4 + 2 * lineHeight;
    return (decidable ? buttonsTop + buttonHeight : textEnd) + padding + gap;
}

QSize OperationCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    return QSize(320, rowHeight(index.data(AdminOperationListModel::DecidableRole).toBool()));
}

QRect OperationCardDelegate::buttonRect(const QRect& row, Button button)
{
    const int right = row.right() + 1 - padding;
    const int top = row.top() + buttonsTop;
    if (button == Button::Approve)
        return QRect(right - buttonWidth, top, buttonWidth, buttonHeight);
    if (button == Button::Reject)
        return QRect(right - 2 * buttonWidth - buttonSpacing, top, buttonWidth, buttonHeight);
    return QRect();
}

QRect OperationCardDelegate::tickRect(const QRect& row)
{
    return QRect(row.left() + padding - (tickSize - 16) / 2, row.top() + padding + (headlineHeight - tickSize) / 2,
                 tickSize, tickSize);
}

OperationCardDelegate::Button OperationCardDelegate::buttonAt(const QRect& row, const QPoint& point)
{
    for (Button button : {Button::Reject, Button::Approve})
        if (buttonRect(row, button).contains(point))
            return button;
    return Button::None;
}

void OperationCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    tips.startRow(index);
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    const QRect card = row.adjusted(0, 0, 0, -gap);
    // The card itself is not chosen with the pointer (its buttons are): no hover.
    const bool keyboardHere = option.state.testFlag(QStyle::State_HasFocus);
    card_frame::paint(*painter, card, {false, keyboardHere});

    const int textLeft = card.left() + padding + tickColumn;
    const int textWidth = card.width() - 2 * padding - tickColumn;
    int top = card.top() + padding;
    const auto line = [&](const QFont& font, const QColor& colour, const QString& text, int height) {
        painter->setFont(font);
        painter->setPen(colour);
        const QFontMetrics metrics(font);
        painter->drawText(QRect(textLeft, top, textWidth, height), Qt::AlignLeft | Qt::AlignVCenter,
                          tips.elided(index, metrics, text, textWidth));
        top += height;
    };
    line(headlineFont, theme::onSurface, index.data(AdminOperationListModel::HeadlineRole).toString(), headlineHeight);
    top += 4;
    line(textFont, theme::onSurface, index.data(AdminOperationListModel::ClientRole).toString(), lineHeight);
    line(textFont, theme::muted, index.data(AdminOperationListModel::StatusRole).toString(), lineHeight);

    const bool ticked = index.data(AdminOperationListModel::TickedRole).toBool();
    const auto outcome = OperationSelection::Outcome(index.data(AdminOperationListModel::OutcomeKindRole).toInt());
    if (const QString mark = outcomeMark(outcome); !mark.isEmpty() && !ticked) {
        // In the tick's place once decided in one go: the outcome at a glance, down a long list.
        painter->setFont(icons::font(tickSize));
        painter->setPen(outcomeColour(outcome));
        painter->drawText(tickRect(row), Qt::AlignCenter, mark);
    } else if (index.data(AdminOperationListModel::TickableRole).toBool() || ticked) {
        // A teal box with a check when ticked, an empty one otherwise.
        const QRect tick = tickRect(row);
        if (ticked) {
            QPainterPath box;
            box.addRoundedRect(QRectF(tick).adjusted(2, 2, -2, -2), 5, 5);
            painter->fillPath(box, theme::secondary);
            painter->setFont(icons::font(tickSize - 6));
            painter->setPen(theme::onPrimary);
            painter->drawText(tick, Qt::AlignCenter, QStringLiteral("check"));
        } else {
            painter->setPen(QPen(theme::muted, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(tick).adjusted(3, 3, -3, -3), 4, 4);
        }
    }

    if (index.data(AdminOperationListModel::DecidableRole).toBool()) {
        const bool busy = index.data(AdminOperationListModel::BusyRole).toBool();
        const QRect rejectRect = buttonRect(row, Button::Reject);
        // The outcome of its decision in one go, on the buttons' line, before them.
        if (const QString outcome = index.data(AdminOperationListModel::OutcomeRole).toString(); !outcome.isEmpty()) {
            const auto kind = OperationSelection::Outcome(index.data(AdminOperationListModel::OutcomeKindRole).toInt());
            painter->setFont(outcomeFont);
            painter->setPen(outcomeColour(kind));
            const int width = rejectRect.left() - buttonSpacing - textLeft;
            painter->drawText(QRect(textLeft, rejectRect.top(), width, buttonHeight), Qt::AlignLeft | Qt::AlignVCenter,
                              tips.elided(index, QFontMetrics(outcomeFont), outcome, width));
        }
        const QRectF reject = QRectF(rejectRect).adjusted(0.5, 0.5, -0.5, -0.5);
        const QRectF approve = buttonRect(row, Button::Approve);
        painter->setFont(buttonFont);

        painter->setPen(QPen(theme::fieldBorder, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(reject, theme::buttonRadius, theme::buttonRadius);
        painter->setPen(busy ? QColor(0xFF9FB1BE) : theme::primary);
        painter->drawText(reject, Qt::AlignCenter, QStringLiteral("Rejeter"));

        painter->setPen(Qt::NoPen);
        painter->setBrush(busy ? QColor(0xFF9FB1BE) : theme::primary);
        painter->drawRoundedRect(approve, theme::buttonRadius, theme::buttonRadius);
        if (busy) {
            constexpr int diameter = 20;
            const QRectF arc(approve.center().x() - diameter / 2.0, approve.center().y() - diameter / 2.0, diameter,
                             diameter);
            QPen pen(Qt::white, 2.5);
            pen.setCapStyle(Qt::RoundCap);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawArc(arc, -spinnerAngle * 16, 270 * 16);
        } else {
            painter->setPen(theme::onPrimary);
            painter->drawText(approve, Qt::AlignCenter, QStringLiteral("Valider"));
        }
        if (keyboardHere && keyboardButton != Button::None) {
            painter->setPen(QPen(theme::secondary, 2));
            painter->setBrush(Qt::NoBrush);
            const QRectF ring = QRectF(buttonRect(row, keyboardButton)).adjusted(-3, -3, 3, 3);
            painter->drawRoundedRect(ring, theme::buttonRadius + 3, theme::buttonRadius + 3);
        }
    }
    painter->restore();
}

bool OperationCardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                      const QModelIndex& index)
{
    return tips.showFor(event, view, index) || QAbstractItemDelegate::helpEvent(event, view, option, index);
}
