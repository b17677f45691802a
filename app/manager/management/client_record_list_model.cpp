/*
 * Presents client records to a list view through a list of positions: `rows` holds the indexes of
 * the records that match the search, and a view row is looked up there first. The model and its
 * search object share the same records, so both have to be replaced together for the positions to
 * stay valid.
 */
#include "client_record_list_model.h"

#include "values/answer_values.h"
#include "values/text_format.h"

ClientRecordListModel::ClientRecordListModel(std::shared_ptr<const std::vector<Json>> clients, QObject* parent)
    : QAbstractListModel(parent), clients(clients), search(clients)
{
    rows = search.matching(QString());
}

void ClientRecordListModel::setClients(std::shared_ptr<const std::vector<Json>> records)
{
    beginResetModel();
    clients = records;
    // The new search object has not lowered its texts yet; that happens at prepareSearch() or at
    // the first search that needs them.
    search = ClientRecordSearch(std::move(records));
    rows = search.matching(QString());
    endResetModel();
}

void ClientRecordListModel::setSearchText(const QString& searchText)
{
    QList<int> found = search.matching(searchText);
    // A keystroke that leaves the matches unchanged causes no reset, so the view keeps its current
    // row.
    if (found == rows)
        return;
    beginResetModel();
    rows = std::move(found);
    endResetModel();
}

const Json& ClientRecordListModel::record(int row) const
{
    // With rows {0, 4, 7}, row 1 is the record at position 4. The row must be below rowCount(),
    // and the reference lasts only as long as the record list it points into.
    return (*clients)[size_t(rows.at(row))];
}

QString ClientRecordListModel::title(const Json& client)
{
    return ClientRecordSearch::fieldText(client, "first_name") + u' '
           + ClientRecordSearch::fieldText(client, "last_name");
}

QString ClientRecordListModel::detail(const Json& client)
{
    const QString none = QStringLiteral("-");
    const auto valueOf = [&](const char* key) {
        return client.is_object() ? answer_values::tryText(client, key).value_or(none) : none;
    };
    return QStringLiteral("Code : ") + valueOf("code") + QStringLiteral(" · Alias : ") + valueOf("alias");
}

int ClientRecordListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows.size());
}

QVariant ClientRecordListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole: return title(record(index.row()));
    case DetailRole: return detail(record(index.row()));
    case Qt::AccessibleTextRole: return title(record(index.row())) + QStringLiteral(", ") + detail(record(index.row()));
    default: return {};
    }
}
