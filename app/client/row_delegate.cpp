#include "row_delegate.h"

#include "row_list_model.h"
#include "ui/card_frame.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widget_kind.h"

#include <QFontMetrics>
#include <QListView>
#include <QPainter>

namespace {

constexpr int gap = 12;     // between two rows
constexpr int padding = 16; // inside a row
constexpr int iconCircle = 40;

}

RowDelegate::RowDelegate(int minimumLines, QObject* parent)
    : QStyledItemDelegate(parent), minimumLines(minimumLines), titleFont(theme::font(11, QFont::Bold)),
      lineFont(theme::font(9.5)), trailingFont(theme::font(11, QFont::Bold)), iconFont(icons::font(22)),
      titleHeight(QFontMetrics(titleFont).height()), lineSpacing(QFontMetrics(lineFont).lineSpacing())
{
}

QListView* RowDelegate::listView(QAbstractItemModel* model, int minimumLines, QWidget* parent)
{
    auto* list = new QListView(parent);
    // A long list lays out its rows a batch at a time, between frames: the first rows are painted
    // without waiting for the last to have its place. (Set first: some settings below lay out.)
    list->setLayoutMode(QListView::Batched);
    list->setBatchSize(100);
    model->setParent(list);
    list->setModel(model);
    list->setItemDelegate(new RowDelegate(minimumLines, list));
    list->setFrameShape(QFrame::NoFrame);
    theme::setKind(list, theme::Kind::TransparentList);
    list->viewport()->setAutoFillBackground(false);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setResizeMode(QListView::Adjust);
    return list;
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int lines = index.data(RowListModel::LineCountRole).toInt();
    const int texts = titleHeight + 4 + qMax(minimumLines, lines) * lineSpacing;
    return QSize(option.rect.width(), padding + qMax(iconCircle, texts) + padding + gap);
}

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    tips.startRow(index);
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(0, 0, 0, -gap);
    // The rows are read, not chosen.
    card_frame::paint(*painter, card, {});

    const QRect inner = card.adjusted(padding + 4, padding, -padding - 4, -padding);
    // The leading icon, in the default icon colour on a tinted circle.
    const QRect circle(inner.left(), inner.top(), iconCircle, iconCircle);
    painter->setPen(Qt::NoPen);
    painter->setBrush(theme::secondaryContainer);
    painter->drawEllipse(circle);
    painter->setFont(iconFont);
    painter->setPen(theme::onSurface);
    painter->drawText(circle, Qt::AlignCenter, index.data(RowListModel::IconRole).toString());

    // The trailing text, centred on the row's height; at most half the row, cut with an ellipsis.
    const QString trailing = index.data(RowListModel::TrailingRole).toString();
    const QFontMetrics trailingMetrics(trailingFont);
    const int trailingWidth =
        trailing.isEmpty() ? 0 : qMin(trailingMetrics.horizontalAdvance(trailing) + padding, inner.width() / 2);
    painter->setFont(trailingFont);
    painter->drawText(QRect(inner.right() - trailingWidth, inner.top(), trailingWidth + 1, inner.height()),
                      Qt::AlignRight | Qt::AlignVCenter,
                      tips.elided(index, trailingMetrics, trailing, trailingWidth - padding + 1));

    // Title and lines, cut with an ellipsis where the row is too narrow.
    const int textLeft = circle.right() + 1 + padding;
    const int textWidth = qMax(0, inner.right() - trailingWidth - textLeft);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics lineMetrics(lineFont);
    const QString subtitle = index.data(RowListModel::SubtitleRole).toString();
    const QStringList lines = subtitle.isEmpty() ? QStringList() : subtitle.split(QLatin1Char('\n'));
    // A row shorter than its circle centres its texts on it.
    const int textsHeight =
        titleMetrics.height() + 4 + int(qMax<qsizetype>(minimumLines, lines.size())) * lineMetrics.lineSpacing();
    int top = inner.top() + qMax(0, (iconCircle - textsHeight) / 2);
    painter->setFont(titleFont);
    painter->drawText(QRect(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      tips.elided(index, titleMetrics, index.data(Qt::DisplayRole).toString(), textWidth));
    top += titleMetrics.height() + 4;
    painter->setFont(lineFont);
    painter->setPen(theme::muted);
    for (const QString& line : lines) {
        painter->drawText(QRect(textLeft, top, textWidth, lineMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          tips.elided(index, lineMetrics, line, textWidth));
        top += lineMetrics.lineSpacing();
    }
    painter->restore();
}

bool RowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                            const QModelIndex& index)
{
    return tips.showFor(event, view, index) || QStyledItemDelegate::helpEvent(event, view, option, index);
}
