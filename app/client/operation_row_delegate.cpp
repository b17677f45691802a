/*
 * Draws each operation row by hand from the model's roles, with no widget per row. sizeHint
 * reserves the height and paint fills it, so both must keep to the same fonts, padding, line
 * minimum and gap; changing one alone cuts texts or leaves holes. A row's rectangle includes the
 * blank strip below its card.
 */
#include "operation_row_delegate.h"

#include "operation_list_model.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int gap = 12;        // between two rows
constexpr int padding = 16;    // inside a row
constexpr int iconCircle = 40;
constexpr int minimumLines = 3;

}

OperationRowDelegate::OperationRowDelegate(QObject* parent)
    : QStyledItemDelegate(parent), titleFont(theme::font(11, QFont::Bold)), lineFont(theme::font(9.5)),
      amountFont(theme::font(11, QFont::Bold)), iconFont(icons::font(22))
{
}

QSize OperationRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Line breaks plus one gives the line count. An empty subtitle counts as one, which the
    // minimum of three covers anyway. Five lines reserve 16 + title height + 4 + 5 line spacings +
    // 16, plus the gap of 12.
    const qsizetype lines = index.data(OperationListModel::SubtitleRole).toString().count(QLatin1Char('\n')) + 1;
    const int height = padding + QFontMetrics(titleFont).height() + 4
                       + int(qMax<qsizetype>(minimumLines, lines)) * QFontMetrics(lineFont).lineSpacing() + padding;
    return QSize(option.rect.width(), height + gap);
}

void OperationRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The view uses the same painter for the next row, so the pen, brush and fonts set below must
    // be undone by the restore at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(0, 0, 0, -gap);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(card), theme::cardRadius, theme::cardRadius);
    painter->fillPath(shape, theme::onPrimary);

    const QRect inner = card.adjusted(padding + 4, padding, -padding - 4, -padding);
    // The leading arrow, in the default icon colour.
    const QRect circle(inner.left(), inner.top(), iconCircle, iconCircle);
    painter->setPen(Qt::NoPen);
    painter->setBrush(theme::secondaryContainer);
    painter->drawEllipse(circle);
    painter->setFont(iconFont);
    painter->setPen(theme::onSurface);
    painter->drawText(circle, Qt::AlignCenter, index.data(OperationListModel::IconRole).toString());

    // The amount at the end, centred on the row's height.
    const QString amount = index.data(OperationListModel::AmountRole).toString();
    const QFontMetrics amountMetrics(amountFont);
    const int amountWidth = amountMetrics.horizontalAdvance(amount);
    painter->setFont(amountFont);
    // QRect::right() is left + width - 1, hence the extra pixel of width: with inner.right() at
    // 379 and an amount 60 wide, the box runs from 319 to 379.
    painter->drawText(QRect(inner.right() - amountWidth, inner.top(), amountWidth + 1, inner.height()),
                      Qt::AlignRight | Qt::AlignVCenter, amount);

    // Title and lines, cut with an ellipsis where the row is too narrow.
    const int textLeft = circle.right() + 1 + padding;
    // The amount keeps its full width; title and lines yield to it. In a row from x = 0 to 399 the
    // texts start at 76, so an amount 60 wide leaves 379 - 60 - 16 - 76 = 227. The floor of zero
    // covers a row with no room left.
    const int textWidth = qMax(0, inner.right() - amountWidth - padding - textLeft);
    const QFontMetrics titleMetrics(titleFont);
    painter->setFont(titleFont);
    painter->drawText(QRect(textLeft, inner.top(), textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
    const QFontMetrics lineMetrics(lineFont);
    painter->setFont(lineFont);
    painter->setPen(theme::muted);
    int top = inner.top() + titleMetrics.height() + 4;
    const QString subtitle = index.data(OperationListModel::SubtitleRole).toString();
    if (!subtitle.isEmpty())
        for (const QString& line : subtitle.split(QLatin1Char('\n'))) {
            painter->drawText(QRect(textLeft, top, textWidth, lineMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              lineMetrics.elidedText(line, Qt::ElideRight, textWidth));
            top += lineMetrics.lineSpacing();
        }
    painter->restore();
}
