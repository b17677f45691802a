/*
 * Finds the records that contain a text by scanning one long string made of all their lowered
 * fields, then turning the byte offset of a match back into a record position. The string and the
 * table of record starts are built together, on demand, and are not rebuilt afterwards, so the
 * records must not change during the object's life.
 */
#include "client_record_search.h"

#include "values/text_format.h"

#include <algorithm>
#include <numeric>
#include <string_view>

// The count is read through this->clients because the parameter of the same name has already been
// moved from.
ClientRecordSearch::ClientRecordSearch(std::shared_ptr<const std::vector<Json>> clients)
    : clients(std::move(clients)), count(int(this->clients->size()))
{
}

int ClientRecordSearch::size() const
{
    return count;
}

void ClientRecordSearch::prepare()
{
    if (prepared)
        return;
    prepared = true;
    starts.reserve(size_t(count) + 1);
    for (int row = 0; row < count; ++row) {
        starts.push_back(texts.size());
        for (const char* field : fields) {
            texts += fieldText((*clients)[size_t(row)], field).toLower().toStdString();
            texts += '\0';
        }
    }
    // One extra entry marks the end of the last record. Every match offset lies below it, so the
    // upper_bound() in matching() always lands on a real entry.
    starts.push_back(texts.size());
}

QString ClientRecordSearch::query(const QString& searchText)
{
    return searchText.trimmed().toLower();
}

QString ClientRecordSearch::fieldText(const Json& record, const char* key)
{
    if (!record.is_object())
        return QString();
    return text_format::plainText(record[key]);
}

QList<int> ClientRecordSearch::matching(const QString& searchText)
{
    const QString wanted = query(searchText);
    QList<int> rows;
    if (wanted.isEmpty()) {
        rows.resize(count);
        std::iota(rows.begin(), rows.end(), 0);
        return rows;
    }
    // A zero character in the query could match the separators and join two fields, so such a
    // query is checked against each field alone.
    if (wanted.contains(QChar(0)))
        return matchingFieldByField(wanted);
    prepare();
    // UTF-8 finds a text only where a whole character starts, as the same search over the fields
    // by themselves would.
    const std::string needle = wanted.toStdString();
    const std::string_view all(texts);
    size_t from = 0;
    while (from < all.size()) {
        const size_t at = all.find(needle, from);
        if (at == std::string_view::npos)
            break;
        // Finds the first record that starts after the match; the one before it holds the match.
        // With starts {0, 30, 55}, a match at 34 gives the entry 55 at index 2, hence row 1, and
        // the scan goes on from 55. Positions therefore come out in ascending order and without
        // repeats.
        const auto next = std::upper_bound(starts.begin(), starts.end(), at);
        rows.append(int(next - starts.begin()) - 1);
        // One match is enough for a record: go on from the next one.
        from = *next;
    }
    return rows;
}

QList<int> ClientRecordSearch::matchingFieldByField(const QString& wanted) const
{
    QList<int> rows;
    for (int row = 0; row < count; ++row) {
        for (const char* field : fields) {
            if (fieldText((*clients)[size_t(row)], field).toLower().contains(wanted)) {
                rows.append(row);
                break;
            }
        }
    }
    return rows;
}
