/*
 * Turns the JSON list of operations into finished display texts and serves them to a view.
 * rowsFrom builds the rows by calling rowFrom on each element, setRows installs them, and data
 * hands out the stored texts by role. Reading the JSON is static and apart from the model's state,
 * so the rows on show change only in setRows.
 */
#include "operation_list_model.h"

#include "client_values.h"

#include <nlohmann/json.hpp>

namespace {

// The first "T" becomes a blank and the text stops after the minutes. A shorter text stays whole.
QString dateText(const QString& value)
{
    QString text = value;
    const qsizetype t = text.indexOf(QLatin1Char('T'));
    if (t >= 0)
        text[t] = QLatin1Char(' ');
    // Sixteen characters hold the date, the blank, the hour and the minutes: "2024-03-05T14:30:00"
    // becomes "2024-03-05 14:30".
    return text.left(16);
}

}

OperationListModel::OperationListModel(QObject* parent) : QAbstractListModel(parent) {}

OperationListModel::Row OperationListModel::rowFrom(const Json& operation)
{
    Row row;
    row.title = client_values::stringOr(operation, "type", QStringLiteral("Opération"));
    // Exactly "RETRAIT": a lower-case "retrait" is no withdrawal here.
    row.withdrawal = operation.value("type", Json()) == "RETRAIT";
    row.amount = client_values::amount(operation, "amount");
    const std::pair<QString, QString> lines[] = {
        {QStringLiteral("Carte : "), client_values::plainOr(operation, "card_code")},
        {QStringLiteral("Groupe : "), client_values::plainOr(operation, "group")},
        {QStringLiteral("Date : "), dateText(client_values::plainOr(operation, "date"))},
        {QStringLiteral("Effectuée par : "), client_values::plainOr(operation, "operator")},
        {QStringLiteral("État : "), client_values::plainOr(operation, "status")},
    };
    // An empty value drops its whole line, so a label never stands alone; a row ends up with zero
    // to five lines.
    for (const auto& [label, value] : lines)
        if (!value.isEmpty())
            row.lines.append(label + value);
    return row;
}

std::vector<OperationListModel::Row> OperationListModel::rowsFrom(const Json& operations)
{
    // A throw from rowFrom discards this local list, so a half-read answer is never returned.
    std::vector<Row> rows;
    rows.reserve(client_values::objects(operations).size());
    for (const Json& operation : operations)
        rows.push_back(rowFrom(operation));
    return rows;
}

void OperationListModel::setRows(std::vector<Row> newRows)
{
    // The swap must sit between begin and end: attached views then drop their old indexes and read
    // the row count afresh.
    beginResetModel();
    rows = std::move(newRows);
    endResetModel();
}

int OperationListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a row has no children.
    return parent.isValid() ? 0 : int(rows.size());
}

QVariant OperationListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows.size()))
        return {};
    const Row& row = rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.title;
    case SubtitleRole:
        return row.lines.join(QLatin1Char('\n'));
    case AmountRole:
        return row.amount;
    case IconRole:
        // Down and to the left for a withdrawal, up and to the right for everything else.
        return row.withdrawal ? QStringLiteral("south_west") : QStringLiteral("north_east");
    default:
        return {};
    }
}
