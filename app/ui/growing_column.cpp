#include "growing_column.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

GrowingColumn::GrowingColumn(QScrollArea* scroll, QVBoxLayout* column, int position, std::vector<Item> items)
    : QObject(scroll), scroll(scroll), column(column), position(position), items(std::move(items))
{
    grow(firstCount);
    QScrollBar* bar = scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &GrowingColumn::growIfNearEnd);
    connect(bar, &QScrollBar::rangeChanged, this, &GrowingColumn::growIfNearEnd);
    scroll->viewport()->installEventFilter(this);
}

bool GrowingColumn::eventFilter(QObject*, QEvent* event)
{
    // The first frame shows only the first items: the column grows once the frame in which it first
    // shows is drawn, after the events already queued.
    if (event->type() == QEvent::Show && !started) {
        QTimer::singleShot(0, this, [this] {
            started = true;
            growIfNearEnd();
        });
    } else if (event->type() == QEvent::Resize && started) {
        growIfNearEnd();
    }
    return false;
}

void GrowingColumn::grow(int count)
{
    const int end = std::min(int(items.size()), built + count);
    for (; built < end; ++built) {
        Item& item = items[size_t(built)];
        if (item.spacingBefore > 0)
            column->insertSpacing(position++, item.spacingBefore);
        column->insertWidget(position++, item.make());
        item.make = nullptr; // what it held is no longer needed
    }
}

void GrowingColumn::growIfNearEnd()
{
    if (built >= int(items.size()) || !started || !scroll->isVisible())
        return;
    const QScrollBar* bar = scroll->verticalScrollBar();
    if (bar->maximum() - bar->value() < scroll->viewport()->height()) {
        // The scroll range follows once the layouts have placed the batch; it says whether more is due.
        grow(batchCount);
    }
}
