#include "client_list_model.h"

#include "ui/text_format.h"

#include <nlohmann/json.hpp>

ClientListModel::ClientListModel(std::shared_ptr<const Json> clients, QObject* parent)
    : QAbstractListModel(parent), clients(clients), search(clients)
{
    rows = search.matching(QString());
}

void ClientListModel::setSearchText(const QString& searchText)
{
    QList<int> found = search.matching(searchText);
    if (found == rows)
        return;
    beginResetModel();
    rows = std::move(found);
    endResetModel();
}

const Json& ClientListModel::record(int row) const
{
    return (*clients)[size_t(rows.at(row))];
}

QString ClientListModel::title(const Json& client)
{
    return ClientSearch::fieldText(client, "first_name") + u' ' + ClientSearch::fieldText(client, "last_name");
}

QString ClientListModel::detail(const Json& client)
{
    const QString none = QStringLiteral("-");
    const auto valueOf = [&](const char* key) {
        return client.is_object() ? text_format::textOr(client, key, none) : none;
    };
    return QStringLiteral("Code : ") + valueOf("code") + QStringLiteral(" · Alias : ") + valueOf("alias");
}

int ClientListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows.size());
}

QVariant ClientListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return title(record(index.row()));
    case DetailRole:
        return detail(record(index.row()));
    case Qt::AccessibleTextRole:
        return title(record(index.row())) + QStringLiteral(", ") + detail(record(index.row()));
    default:
        return {};
    }
}
