#pragma once

#include "tontine_api/json.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <vector>

// Finds client records by a free text. The five searched texts of every record are lowered once
// (when the page has first painted, or at the first search), so that a keystroke only compares.
class ClientRecordSearch {
public:
    // `clients` is the server's list of client records; anything that is not an object has no texts.
    explicit ClientRecordSearch(std::shared_ptr<const Json> clients);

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
    std::shared_ptr<const Json> clients;
    std::vector<std::array<QString, fields.size()>> texts;
    bool prepared = false;
};
