#pragma once

#include "tontine_api/json.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <string>
#include <vector>

// Finds client records by a free text. The five searched texts of every record are lowered once
// (when the page has first painted, or at the first search) into one text, so that a keystroke is
// one pass over it, whatever the number of records.
class ClientRecordSearch {
public:
    // `clients` are the server's client records; anything that is not an object has no texts.
    explicit ClientRecordSearch(std::shared_ptr<const std::vector<Json>> clients);

    // Lowers the searched texts of every record, once.
    void prepare();
    bool isPrepared() const { return prepared; }

    // What a search text looks for: trimmed and lower-cased. Accents are kept ("e" is not "é").
    static QString query(const QString& searchText);
    // The text of one field: a text as is, a number as its decimal text, absent or null as empty.
    static QString fieldText(const Json& record, const char* key);

    // Positions, in the list's order, of the records of which at least one field by itself contains
    // the query. An empty query finds every record.
    QList<int> matching(const QString& searchText);
    int size() const;

private:
    static constexpr std::array<const char*, 5> fields{"code", "alias", "first_name", "last_name", "phone"};
    // Each field by itself: a query can only be found inside one field.
    QList<int> matchingFieldByField(const QString& wanted) const;

    std::shared_ptr<const std::vector<Json>> clients;
    int count = 0;
    // The lowered fields of every record in UTF-8, each ended by a zero byte, which no query holds,
    // so that no match runs from one field into the next; record `row` starts at starts[row].
    std::string texts;
    std::vector<size_t> starts;
    bool prepared = false;
};
