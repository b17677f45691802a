#pragma once

#include "manager/card_tiles/card_tile.h"

#include <QListView>

#include <functional>
#include <vector>

class CardTileDelegate;
class CardTileModel;

// A column of card tiles inside a page's scrolling column. It is as tall as its rows and does not
// scroll by itself (the page does); it paints only the rows on screen, so 10,000 cards cost what is
// visible. A clickable list reports the tile chosen by a click or by Enter/Space.
class CardTileList : public QListView {
    Q_OBJECT
public:
    // `make` makes the tile of a row when it is first needed; `withFooter` has one entry per row.
    CardTileList(std::function<CardTile(int)> make, std::vector<bool> withFooter, bool clickable,
                 QWidget* parent = nullptr);

    CardTileModel* tiles() const { return rows; }

signals:
    void tileChosen(int row);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();

    CardTileModel* rows;
    CardTileDelegate* painter;
    bool clickable;
};
