/*
 * Places items in rows, starting a new row when the next one would not fit, and reports the height
 * this takes. Height queries and real placement both go through arrange(), so they break rows at
 * the same items. The layout owns the items in its list; empty ones, such as hidden widgets, get
 * neither room nor a gap.
 */
#include "flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int spacing, bool centred) : QLayout(parent), gap(spacing), centred(centred)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt() gives null once the list is empty, which ends the loop. Deleting a widget's item
    // leaves the widget alone.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    items.append(item);
}

int FlowLayout::count() const
{
    return int(items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return items.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < items.size() ? items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // The widest single item sets the minimum width, since a row can hold just one.
    for (const QLayoutItem* item : items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One line of everything: what the layout would like when the width allows it.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items) {
        if (item->isEmpty())
            continue;
        width += (width ? gap : 0) + item->sizeHint().width();
        height = qMax(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int y = area.y();
    int index = 0;
    const int total = int(items.size());
    while (index < total) {
        // Gather one line.
        QList<QLayoutItem*> line;
        int lineWidth = 0;
        int lineHeight = 0;
        for (; index < total; ++index) {
            QLayoutItem* item = items[index];
            if (item->isEmpty())
                continue;
            const QSize hint = item->sizeHint();
            const int needed = lineWidth + (line.isEmpty() ? 0 : gap) + hint.width();
            // A row's first item is taken however wide, so the outer loop always advances. With
            // width 100 and gap 8, items of 40, 40 and 30 need 40, 88, then 126: index stays on
            // the third, which opens the next row.
            if (!line.isEmpty() && needed > area.width())
                break;
            lineWidth = needed;
            lineHeight = qMax(lineHeight, hint.height());
            line.append(item);
        }
        // Only empty items were left.
        if (line.isEmpty())
            break;
        if (apply) {
            int x = area.x() + (centred ? qMax(0, (area.width() - lineWidth) / 2) : 0);
            for (QLayoutItem* item : line) {
                const QSize hint = item->sizeHint();
                item->setGeometry(QRect(QPoint(x, y + (lineHeight - hint.height()) / 2),
                                        QSize(qMin(hint.width(), area.width()), hint.height())));
                x += hint.width() + gap;
            }
        }
        y += lineHeight + gap;
    }
    // The gap after the last row is taken off: two rows of 20 with gap 8 move y by 56 and use 48.
    const int used = y > area.y() ? y - gap - area.y() : 0;
    const QMargins margins = contentsMargins();
    return used + margins.top() + margins.bottom();
}
