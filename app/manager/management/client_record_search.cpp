#include "client_record_search.h"

#include "values/text_format.h"

#include <nlohmann/json.hpp>

ClientRecordSearch::ClientRecordSearch(std::shared_ptr<const Json> clients) : clients(std::move(clients)) {}

int ClientRecordSearch::size() const
{
    return clients->is_array() ? int(clients->size()) : 0;
}

void ClientRecordSearch::prepare()
{
    if (prepared)
        return;
    prepared = true;
    texts.resize(size_t(size()));
    for (size_t row = 0; row < texts.size(); ++row)
        for (size_t field = 0; field < fields.size(); ++field)
            texts[row][field] = fieldText((*clients)[row], fields[field]).toLower();
}

QString ClientRecordSearch::query(const QString& searchText)
{
    return searchText.trimmed().toLower();
}

QString ClientRecordSearch::fieldText(const Json& record, const char* key)
{
    if (!record.is_object())
        return QString();
    const auto found = record.find(key);
    if (found == record.end())
        return QString();
    return text_format::plainText(*found);
}

QList<int> ClientRecordSearch::matching(const QString& searchText)
{
    const QString wanted = query(searchText);
    QList<int> rows;
    rows.reserve(size());
    if (wanted.isEmpty()) {
        for (int row = 0; row < size(); ++row)
            rows.append(row);
        return rows;
    }
    prepare();
    for (size_t row = 0; row < texts.size(); ++row) {
        for (const QString& text : texts[row]) {
            if (text.contains(wanted)) {
                rows.append(int(row));
                break;
            }
        }
    }
    return rows;
}
