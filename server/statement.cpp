/*
 * Wraps one SQLite prepared statement and owns its handle from construction to destruction.
 * Callers bind values, call step until it returns false and read columns of the current row in
 * between; reset allows another round. The bind overloads return the statement, so calls can be
 * chained. SQLite errors while preparing, binding or stepping become std::runtime_error carrying
 * SQLite's own message.
 */
#include "statement.h"

#include <sqlite3.h>

#include <stdexcept>
#include <utility>

Statement::Statement(sqlite3* db, std::string_view sql) : db(db)
{
    // If this throws, the destructor does not run, but nothing leaks: SQLite leaves the handle
    // null when preparing fails.
    check(sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr), "préparation");
}

Statement::~Statement()
{
    sqlite3_finalize(statement);
}

// The source is left with a null handle, which sqlite3_finalize accepts, so the statement is
// finalized once.
Statement::Statement(Statement&& other) noexcept : db(other.db), statement(std::exchange(other.statement, nullptr)) {}

void Statement::check(int code, const char* what) const
{
    if (code != SQLITE_OK)
        throw std::runtime_error(std::string("SQLite (") + what + ") : " + sqlite3_errmsg(db));
}

Statement& Statement::bind(int index, int value)
{
    return bind(index, static_cast<std::int64_t>(value));
}

Statement& Statement::bind(int index, std::int64_t value)
{
    check(sqlite3_bind_int64(statement, index, value), "paramètre");
    return *this;
}

Statement& Statement::bind(int index, double value)
{
    check(sqlite3_bind_double(statement, index, value), "paramètre");
    return *this;
}

Statement& Statement::bind(int index, std::string_view value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the caller's string may be a
    // temporary.
    check(sqlite3_bind_text64(statement, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8), "paramètre");
    return *this;
}

Statement& Statement::bind(int index, const char* value)
{
    return bind(index, std::string_view(value));
}

Statement& Statement::bind(int index, const std::string& value)
{
    return bind(index, std::string_view(value));
}

Statement& Statement::bind(int index, std::nullptr_t)
{
    check(sqlite3_bind_null(statement, index), "paramètre");
    return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& value)
{
    return value ? bind(index, std::string_view(*value)) : bind(index, nullptr);
}

Statement& Statement::bind(int index, const std::optional<std::int64_t>& value)
{
    return value ? bind(index, *value) : bind(index, nullptr);
}

Statement& Statement::bind(int index, const std::vector<unsigned char>& blob)
{
    check(sqlite3_bind_blob64(statement, index, blob.data(), blob.size(), SQLITE_TRANSIENT), "paramètre");
    return *this;
}

bool Statement::step()
{
    const int code = sqlite3_step(statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    throw std::runtime_error(std::string("SQLite (exécution) : ") + sqlite3_errmsg(db));
}

void Statement::run()
{
    while (step()) {}
}

void Statement::reset()
{
    // sqlite3_reset keeps the old parameter values, hence the separate clearing; a parameter not
    // bound again is then NULL.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(statement, column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(statement, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(statement, column);
}

std::string Statement::text(int column) const
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!bytes)
        return {};
    // The length is asked for after sqlite3_column_text, because that call may convert the value
    // and change its size. Using it also keeps embedded zero bytes.
    return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

std::optional<std::string> Statement::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

std::optional<std::int64_t> Statement::optionalInteger(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return integer(column);
}

std::vector<unsigned char> Statement::blob(int column) const
{
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    // NULL and a zero-length blob both give an empty vector.
    if (!bytes || size <= 0)
        return {};
    return std::vector<unsigned char>(bytes, bytes + size);
}
