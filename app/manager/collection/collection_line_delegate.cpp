#include "collection_line_delegate.h"

#include "manager/collection/collection_sheet_model.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "values/text_format.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int topPadding = 10;
constexpr int blockHeight = 40; // name and codes; the tick and the boxes are centred on it
constexpr int statusTop = topPadding + blockHeight + 4;
constexpr int boxHeight = 36;

const QColor recordedColour(0xFF1E7F4F);
const QColor unknownColour(0xFFA65C00);
const QColor currentTint(0xFFEAF6FB);

QColor statusColour(CollectionLine::Outcome outcome)
{
    using Outcome = CollectionLine::Outcome;
    switch (outcome) {
    case Outcome::Recorded:
    case Outcome::Verified: return recordedColour;
    case Outcome::Unknown: return unknownColour;
    case Outcome::Refused:
    case Outcome::NotSent:
    case Outcome::NotRecorded: return theme::error;
    default: return theme::muted;
    }
}

}

CollectionLineDelegate::CollectionLineDelegate(QObject* parent)
    : QAbstractItemDelegate(parent), nameFont(theme::font(11, QFont::Bold)), detailFont(theme::font(9.5)),
      amountFont(theme::font(11)), statusFont(theme::font(9.5, QFont::DemiBold))
{
}

QRect CollectionLineDelegate::tickRect(const QRect& row)
{
    return QRect(row.left() + sidePadding + (tickColumn - tickSize) / 2,
                 row.top() + topPadding + (blockHeight - tickSize) / 2, tickSize, tickSize);
}

QRect CollectionLineDelegate::amountRect(const QRect& row)
{
    return QRect(row.right() + 1 - sidePadding - amountWidth, row.top() + topPadding + (blockHeight - boxHeight) / 2,
                 amountWidth, boxHeight);
}

QRect CollectionLineDelegate::expectedRect(const QRect& row)
{
    const QRect amount = amountRect(row);
    return QRect(amount.left() - columnGap - expectedWidth, amount.top(), expectedWidth, boxHeight);
}

QSize CollectionLineDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(480, rowHeight);
}

void CollectionLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const CollectionSheetModel*>(index.model());
    if (!model)
        return;
    const CollectionLine& line = model->line(index.row());
    const bool editable = model->isEditable(index.row());
    const QRect row = option.rect;
    painter->save();
    tips.startRow(index);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);

    // The keyboard's line, whether the list or its amount editor holds the focus.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const bool current = view && view->currentIndex() == index;
    painter->fillRect(row, current ? currentTint : theme::onPrimary);
    if (current)
        painter->fillRect(QRect(row.left(), row.top(), 4, row.height()), theme::secondary);
    painter->fillRect(QRect(row.left() + sidePadding, row.bottom(), row.width() - 2 * sidePadding, 1),
                      theme::fieldBorder);

    // The tick: a teal box with a check when paid, a green check once recorded.
    const QRect tick = tickRect(row);
    painter->setFont(icons::font(tickSize));
    if (line.isRecorded()) {
        painter->setPen(recordedColour);
        painter->drawText(tick, Qt::AlignCenter, QStringLiteral("check_circle"));
    } else if (line.ticked) {
        QPainterPath box;
        box.addRoundedRect(QRectF(tick).adjusted(2, 2, -2, -2), 5, 5);
        painter->fillPath(box, editable ? theme::secondary : theme::muted);
        painter->setFont(icons::font(tickSize - 6));
        painter->setPen(theme::onPrimary);
        painter->drawText(tick, Qt::AlignCenter, QStringLiteral("check"));
    } else {
        painter->setPen(QPen(editable ? theme::muted : theme::fieldBorder, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(tick).adjusted(3, 3, -3, -3), 4, 4);
    }

    // The amount box, drawn as the editor shows it; the editor covers it on the current line.
    const QRect amount = amountRect(row);
    QPainterPath box;
    box.addRoundedRect(QRectF(amount).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter->fillPath(box, editable ? theme::onPrimary : theme::background);
    painter->setPen(QPen(theme::fieldBorder, 1));
    painter->drawPath(box);
    const QRect amountText = amount.adjusted(12, 0, -12, 0);
    painter->setFont(amountFont);
    painter->setPen(editable ? theme::onSurface : theme::muted);
    painter->drawText(amountText, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                      tips.elided(index, QFontMetrics(amountFont), line.amountText, amountText.width()));

    const QRect expected = expectedRect(row);
    painter->setFont(detailFont);
    painter->setPen(theme::muted);
    const QString expectedText = text_format::amountText(line.expected);
    painter->drawText(expected, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                      tips.elided(index, QFontMetrics(detailFont), expectedText, expected.width()));

    // Name above codes, between the tick and the expected amount.
    const int textLeft = row.left() + sidePadding + tickColumn + columnGap;
    const int textWidth = qMax(0, expected.left() - columnGap - textLeft);
    const int nameHeight = QFontMetrics(nameFont).height();
    const int detailHeight = QFontMetrics(detailFont).height();
    const int textTop = row.top() + topPadding + (blockHeight - nameHeight - detailHeight) / 2;
    painter->setFont(nameFont);
    painter->setPen(theme::onSurface);
    painter->drawText(QRect(textLeft, textTop, textWidth, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      tips.elided(index, QFontMetrics(nameFont), line.holderName, textWidth));
    QStringList codes;
    for (const QString& part : {line.holderCode, (line.cardCode + QStringLiteral(" ") + line.cardName).trimmed()})
        if (!part.isEmpty())
            codes << part;
    painter->setFont(detailFont);
    painter->setPen(theme::muted);
    painter->drawText(QRect(textLeft, textTop + nameHeight, textWidth, detailHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      tips.elided(index, QFontMetrics(detailFont), codes.join(QStringLiteral(" · ")), textWidth));

    // Under it all: why the amount cannot be ticked, else the outcome.
    const QString problem = index.data(CollectionSheetModel::CurrentProblemRole).toString();
    const QString status = problem.isEmpty() ? CollectionSheetModel::outcomeText(line) : problem;
    if (!status.isEmpty()) {
        const QRect statusRect(textLeft, row.top() + statusTop, amount.right() - textLeft + 1,
                               QFontMetrics(statusFont).height());
        painter->setFont(statusFont);
        painter->setPen(problem.isEmpty() ? statusColour(line.outcome) : theme::error);
        painter->drawText(statusRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          tips.elided(index, QFontMetrics(statusFont), status, statusRect.width()));
    }
    painter->restore();
}

bool CollectionLineDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    return tips.showFor(event, view, index) || QAbstractItemDelegate::helpEvent(event, view, option, index);
}
