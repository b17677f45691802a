#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;

class Statement;

// One SQLite connection. It is not shared between threads on its own: the service takes one
// mutex around every use.
class Database {
public:
    // ":memory:" opens a private in-memory database.
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs fixed SQL text (schema, pragmas, transaction control). Outside input always goes
    // through a prepared statement with bound parameters instead.
    void execute(std::string_view sql);
    Statement prepare(std::string_view sql);
    std::int64_t lastInsertId() const;
    bool isEmpty();

private:
    sqlite3* db = nullptr;
};
