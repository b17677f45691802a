#include "card_tile_list.h"

#include "manager/card_tiles/card_tile_delegate.h"
#include "manager/card_tiles/card_tile_model.h"
#include "ui/widget_kind.h"

#include <QKeyEvent>
#include <QWheelEvent>

CardTileList::CardTileList(std::function<CardTile(int)> make, std::vector<bool> withFooter, bool clickable,
                           QWidget* parent)
    : QListView(parent), rows(new CardTileModel(std::move(make), std::move(withFooter), this)),
      painter(new CardTileDelegate(clickable, this)), clickable(clickable)
{
    // A long list lays out its rows a batch at a time, between frames: the first tiles are painted
    // without waiting for the last to have its place. (Set first: pixel scrolling below lays out.)
    setLayoutMode(QListView::Batched);
    setBatchSize(100);
    setModel(rows);
    setItemDelegate(painter);
    setUniformItemSizes(rows->uniformHeights());
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setResizeMode(QListView::Adjust);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    theme::setKind(this, theme::Kind::TransparentList);
    if (clickable) {
        viewport()->setAttribute(Qt::WA_Hover);
        viewport()->setCursor(Qt::PointingHandCursor);
        connect(this, &QListView::clicked, this, [this](const QModelIndex& index) { emit tileChosen(index.row()); });
    }
    fitHeight();
}

void CardTileList::fitHeight()
{
    int height = 0;
    const int count = rows->rowCount();
    if (count > 0 && uniformItemSizes()) {
        height = count * painter->tileHeight(rows->hasFooter(0));
    } else {
        for (int row = 0; row < count; ++row)
            height += painter->tileHeight(rows->hasFooter(row));
    }
    // Exactly as tall as its rows, so that it never scrolls by itself.
    setFixedHeight(height);
}

void CardTileList::wheelEvent(QWheelEvent* event)
{
    // The page scrolls, not the list.
    event->ignore();
}

void CardTileList::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (clickable && currentIndex().isValid() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        emit tileChosen(currentIndex().row());
        return;
    }
    QListView::keyPressEvent(event);
}

void CardTileList::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // Rows take the list's whole width.
    doItemsLayout();
}
