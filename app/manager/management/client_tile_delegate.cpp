/*
 * Draws a client row in fixed steps: the card, the avatar on the left, the card icon on the right,
 * then two lines of text in the width left between them. The texts come from the model's title and
 * detail roles and pass through `tips`, which shortens them for painting and later answers the
 * tooltip request.
 */
#include "client_tile_delegate.h"

#include "manager/management/client_record_list_model.h"
#include "ui/card_frame.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QPainter>

ClientTileDelegate::ClientTileDelegate(QObject* parent)
    : QAbstractItemDelegate(parent), titleFont(theme::font(11, QFont::DemiBold)), detailFont(theme::font(9.5)),
      iconFont(icons::font(24)), avatarFont(icons::font(24))
{
}

QSize ClientTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The height includes the gap, 72 + 10 = 82. The page multiplies this same constant by the
    // number of rows to size the list, so the two must stay in step.
    return QSize(240, rowHeight);
}

void ClientTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    tips.startRow(index);
    painter->setRenderHint(QPainter::Antialiasing);
    // The gap is taken off the bottom: a row starting at 82 has its tile on 82 to 153, and the
    // next row starts at 164.
    const QRect tile = option.rect.adjusted(0, 0, 0, -gap);
    card_frame::paint(*painter, tile, card_frame::of(option));

    constexpr int padding = 16;
    constexpr int avatarSize = 44;
    // The centre of an even height rounds down, which the + 1 makes up for. In a tile from 0 to 71
    // the centre is 35, so the avatar starts at 35 - 22 + 1 = 14 and leaves 14 pixels above and
    // below.
    const QRect avatar(tile.left() + padding, tile.center().y() - avatarSize / 2 + 1, avatarSize, avatarSize);
    painter->setPen(Qt::NoPen);
    painter->setBrush(theme::primaryContainer);
    painter->drawEllipse(avatar);
    painter->setFont(avatarFont);
    painter->setPen(theme::primary);
    painter->drawText(avatar, Qt::AlignCenter, QStringLiteral("person"));

    constexpr int trailing = 24;
    const QRect cardIcon(tile.right() - padding - trailing, tile.center().y() - trailing / 2 + 1, trailing, trailing);
    painter->setFont(iconFont);
    painter->setPen(theme::secondary);
    painter->drawText(cardIcon, Qt::AlignCenter, QStringLiteral("credit_card"));

    // right() is the last pixel inside the avatar, so + 1 gives its outer edge before the 14 pixel
    // space.
    const int textLeft = avatar.right() + 1 + 14;
    const int textWidth = cardIcon.left() - 12 - textLeft;
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics detailMetrics(detailFont);
    const int textHeight = titleMetrics.height() + 2 + detailMetrics.height();
    // Both lines and the 2 pixels between them are centred as one block: heights of 18 and 15 make
    // 35, which puts the first line (72 - 35) / 2 = 18 pixels below the top of the tile.
    const int top = tile.top() + (tile.height() - textHeight) / 2;

    painter->setFont(titleFont);
    painter->setPen(theme::onSurface);
    const QString title = index.data(ClientRecordListModel::TitleRole).toString();
    painter->drawText(QRect(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      tips.elided(index, titleMetrics, title, textWidth));
    painter->setFont(detailFont);
    painter->setPen(theme::muted);
    const QString detail = index.data(ClientRecordListModel::DetailRole).toString();
    painter->drawText(QRect(textLeft, top + titleMetrics.height() + 2, textWidth, detailMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, tips.elided(index, detailMetrics, detail, textWidth));
    painter->restore();
}

bool ClientTileDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    // The base class gets the event only when `tips` reports that it showed nothing.
    return tips.showFor(event, view, index) || QAbstractItemDelegate::helpEvent(event, view, option, index);
}
