#include "card_tile_model.h"

CardTileModel::CardTileModel(std::vector<CardTile> tiles, QObject* parent)
    : QAbstractListModel(parent), tiles(std::move(tiles))
{
}

int CardTileModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(tiles.size());
}

QVariant CardTileModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CardTile& shown = tile(index.row());
    switch (role) {
    case Qt::DisplayRole: return shown.title;
    case Qt::AccessibleTextRole: {
        QStringList lines{shown.title, shown.subtitle};
        if (!shown.amount.isEmpty())
            lines << shown.amount;
        for (const CardTile::Fact& fact : shown.facts)
            lines << fact.label + QStringLiteral(" : ") + fact.value;
        if (!shown.footer.isEmpty())
            lines << shown.footer;
        return lines.join(QStringLiteral(", "));
    }
    default: return {};
    }
}

bool CardTileModel::uniformHeights() const
{
    for (const CardTile& each : tiles)
        if (each.footer.isEmpty() != tiles.front().footer.isEmpty())
            return false;
    return true;
}
