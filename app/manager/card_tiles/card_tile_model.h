#pragma once

#include "manager/card_tiles/card_tile.h"

#include <QAbstractListModel>

#include <vector>

// The rows of a card tile list: one CardTile per card record, in the server's order.
class CardTileModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit CardTileModel(std::vector<CardTile> tiles, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The title as display text; every text of the tile, joined by commas, as accessible text.
    QVariant data(const QModelIndex& index, int role) const override;

    const CardTile& tile(int row) const { return tiles.at(std::size_t(row)); }
    // Whether every tile takes the same height (then the view lays out 10,000 rows at no cost).
    bool uniformHeights() const;

private:
    std::vector<CardTile> tiles;
};
