#pragma once

#include "manager/management/client_record_search.h"
#include "tontine_api/json.h"

#include <QAbstractListModel>

#include <memory>

// The client records that match the current search, in the server's order, as rows for a list view.
// The texts of a row are made when the row is painted, so a long list costs what is on screen.
class ClientRecordListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TitleRole = Qt::UserRole + 1, DetailRole };

    explicit ClientRecordListModel(std::shared_ptr<const std::vector<Json>> clients, QObject* parent = nullptr);

    // Shows these records instead, every one of them until the next search.
    void setClients(std::shared_ptr<const std::vector<Json>> records);
    // Keeps only the records that match `searchText`.
    void setSearchText(const QString& searchText);
    // The record shown in a row, as the server sent it.
    const Json& record(int row) const;
    int totalCount() const { return search.size(); }
    // Gets the search ready ahead of the first keystroke.
    void prepareSearch() { search.prepare(); }
    bool isSearchPrepared() const { return search.isPrepared(); }

    // "first_name last_name", an absent value counting as empty text.
    static QString title(const Json& client);
    // "Code : … · Alias : …", an absent value shown as "-".
    static QString detail(const Json& client);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const std::vector<Json>> clients;
    ClientRecordSearch search;
    QList<int> rows;
};
