#pragma once

#include "manager/card_tiles/card_tile.h"

#include <QAbstractListModel>

#include <functional>
#include <memory>
#include <vector>

// The rows of a card tile list, in the server's order. A row's tile is made the first time it is
// asked for (painted, sized or read aloud), so a long list costs what is on screen; whether each row
// has a footer line is known from the start, since that sets the row's height.
class CardTileModel : public QAbstractListModel {
    Q_OBJECT
public:
    CardTileModel(std::function<CardTile(int)> make, std::vector<bool> withFooter, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The title as display text; every text of the tile, joined by commas, as accessible text.
    QVariant data(const QModelIndex& index, int role) const override;

    // The tile of `row`, made now if it never was; out of range throws.
    const CardTile& tile(int row) const;
    bool hasFooter(int row) const { return withFooter.at(std::size_t(row)); }
    // How many tiles have been made so far.
    int tilesMade() const;
    // Whether every tile takes the same height (then the view lays out 10,000 rows at no cost).
    bool uniformHeights() const;

private:
    std::function<CardTile(int)> make;
    std::vector<bool> withFooter;
    mutable std::vector<std::unique_ptr<CardTile>> made;
};
