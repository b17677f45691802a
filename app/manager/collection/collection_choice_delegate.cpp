#include "collection_choice_delegate.h"

#include "ui/icons.h"
#include "ui/theme.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

QSize CollectionChoiceDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(320, rowHeight);
}

void CollectionChoiceDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect row = option.rect;
    const QString title = index.data(Qt::DisplayRole).toString();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!(index.flags() & Qt::ItemIsSelectable)) {
        painter->setFont(theme::font(13, QFont::Bold));
        painter->setPen(theme::onSurface);
        painter->drawText(row.adjusted(4, 0, -4, -10), Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, title);
        painter->restore();
        return;
    }
    const QRect tile = row.adjusted(0, 3, 0, -3);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(tile), 14, 14);
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const bool current = view && view->hasFocus() && view->currentIndex() == index;
    painter->fillPath(shape, (option.state & QStyle::State_MouseOver) ? QColor(0xFFF7FBFD) : theme::onPrimary);
    if (current) {
        painter->setPen(QPen(theme::secondary, 2));
        painter->drawPath(shape);
    }
    const QRect inner = tile.adjusted(18, 0, -12, 0);
    painter->setFont(icons::font(22));
    painter->setPen(theme::muted);
    const QRect arrow(inner.right() - 24, inner.top(), 24, inner.height());
    painter->drawText(arrow, Qt::AlignCenter, QStringLiteral("chevron_right"));
    const QString count = index.data(CountRole).toString();
    const QFont countFont = theme::font(10);
    const int countWidth = QFontMetrics(countFont).horizontalAdvance(count) + 6;
    const QRect countRect(arrow.left() - 12 - countWidth, inner.top(), countWidth, inner.height());
    painter->setFont(countFont);
    painter->drawText(countRect, Qt::AlignRight | Qt::AlignVCenter, count);
    const QFont titleFont = theme::font(11, QFont::DemiBold);
    const QRect titleRect(inner.left(), inner.top(), qMax(0, countRect.left() - 12 - inner.left()), inner.height());
    painter->setFont(titleFont);
    painter->setPen(theme::onSurface);
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, titleRect.width()));
    painter->restore();
}
