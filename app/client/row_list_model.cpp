/*
 * Serves rows to a Qt view out of one vector of optional slots, filled whole by one constructor or
 * left empty by the other and filled on demand. Requests arrive at data, which checks the index
 * and then reads the slot through rowAt.
 */
#include "row_list_model.h"

#include <algorithm>

RowListModel::RowListModel(std::vector<Row> made, QObject* parent)
    : QAbstractListModel(parent), rows(std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()))
{
}

RowListModel::RowListModel(int count, std::function<Row(int)> make, QObject* parent)
    : QAbstractListModel(parent), make(std::move(make)), rows(size_t(std::max(0, count)))
{
}

const RowListModel::Row& RowListModel::rowAt(int row) const
{
    // Reading may fill the slot, so the vector is mutable. The row must lie inside it, since
    // nothing here checks the range.
    std::optional<Row>& slot = rows[size_t(row)];
    if (!slot)
        slot = make(row);
    return *slot;
}

int RowListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows.size());
}

QString RowListModel::accessibleText(const Row& row)
{
    // The title, then the sum beside it, then the lines under it.
    QStringList said{row.title};
    if (!row.trailing.isEmpty())
        said << row.trailing;
    said << row.lines;
    return said.join(QStringLiteral(", "));
}

QVariant RowListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows.size()))
        return {};
    const Row& row = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole: return row.title;
    case Qt::AccessibleTextRole: return accessibleText(row);
    case SubtitleRole: return row.lines.join(QLatin1Char('\n'));
    case LineCountRole: {
        // As many as the joined subtitle has, without joining it: asked for every row on each layout.
        qsizetype count = std::max<qsizetype>(1, row.lines.size());
        // Joining puts one break between entries, so a break inside an entry adds a line: {"a\nb",
        // "c"} gives 2 + 1 = 3, and an empty list still gives 1.
        for (const QString& line : row.lines)
            count += line.count(QLatin1Char('\n'));
        return int(count);
    }
    case TrailingRole: return row.trailing;
    case IconRole: return row.icon;
    default: return {};
    }
}
