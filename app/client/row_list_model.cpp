#include "row_list_model.h"

#include <algorithm>

RowListModel::RowListModel(std::vector<Row> rows, QObject* parent) : QAbstractListModel(parent), rows(std::move(rows))
{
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
    const Row& row = rows[index.row()];
    switch (role) {
    case Qt::DisplayRole: return row.title;
    case Qt::AccessibleTextRole: return accessibleText(row);
    case SubtitleRole: return row.lines.join(QLatin1Char('\n'));
    case LineCountRole: {
        // As many as the joined subtitle has, without joining it: asked for every row on each layout.
        qsizetype count = std::max<qsizetype>(1, row.lines.size());
        for (const QString& line : row.lines)
            count += line.count(QLatin1Char('\n'));
        return int(count);
    }
    case TrailingRole: return row.trailing;
    case IconRole: return row.icon;
    default: return {};
    }
}
