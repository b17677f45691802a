#include "card_tile_model.h"

#include <algorithm>

CardTileModel::CardTileModel(std::function<CardTile(int)> make, std::vector<bool> withFooter, QObject* parent)
    : QAbstractListModel(parent), make(std::move(make)), withFooter(std::move(withFooter)), made(this->withFooter.size())
{
}

int CardTileModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(made.size());
}

const CardTile& CardTileModel::tile(int row) const
{
    std::unique_ptr<CardTile>& slot = made.at(std::size_t(row));
    if (!slot)
        slot = std::make_unique<CardTile>(make(row));
    return *slot;
}

int CardTileModel::tilesMade() const
{
    return int(std::count_if(made.begin(), made.end(), [](const auto& tile) { return tile != nullptr; }));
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
    return std::adjacent_find(withFooter.begin(), withFooter.end(), std::not_equal_to<>()) == withFooter.end();
}
