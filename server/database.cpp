#include "database.h"

#include "statement.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>

Database::Database(const std::string& path)
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "mémoire insuffisante";
        sqlite3_close(db);
        db = nullptr;
        throw std::runtime_error("ouverture de la base « " + path + " » impossible : " + message);
    }
    sqlite3_extended_result_codes(db, 1);
    // Another program holding the file briefly must not fail a request at once.
    sqlite3_busy_timeout(db, 5000);
    execute("PRAGMA foreign_keys = ON");
}

Database::~Database()
{
    sqlite3_close_v2(db);
}

void Database::execute(std::string_view sql)
{
    char* error = nullptr;
    const std::string text(sql);
    if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw std::runtime_error("SQLite : " + message);
    }
}

Statement Database::prepare(std::string_view sql)
{
    return Statement(db, sql);
}

std::int64_t Database::lastInsertId() const
{
    return sqlite3_last_insert_rowid(db);
}

bool Database::isEmpty()
{
    Statement count = prepare("SELECT COUNT(*) FROM sqlite_master");
    count.step();
    return count.integer(0) == 0;
}
