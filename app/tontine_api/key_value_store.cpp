#include "key_value_store.h"

#include "failures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

namespace {

QSqlDatabase database(const QString& connectionName)
{
    return QSqlDatabase::database(connectionName, false);
}

[[noreturn]] void fail(const char* what, const QSqlError& error)
{
    throw StoreFailure(std::string(what) + ": " + error.text().toStdString());
}

void exec(QSqlQuery& query, const QString& statement, const char* what)
{
    if (!query.exec(statement))
        fail(what, query.lastError());
}

}

SqliteKeyValueStore::SqliteKeyValueStore(const QString& filePath)
    : connectionName(QStringLiteral("kv-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    const QFileInfo file(filePath);
    if (!QDir().mkpath(file.absolutePath()))
        throw StoreFailure("cannot create the folder of the store");
    // The entries are the company's figures: the folder and the file are the user's alone.
    QFile::setPermissions(file.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!file.exists()) {
        QFile create(filePath);
        if (!create.open(QIODevice::WriteOnly))
            throw StoreFailure("cannot create the store file");
    }
    QFile::setPermissions(filePath, QFile::ReadOwner | QFile::WriteOwner);

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(filePath);
    // Another running copy may hold the write lock for a moment: wait for it instead of failing.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open()) {
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        fail("cannot open the store", error);
    }
    try {
        QSqlQuery query(db);
        // Rollback journal with full syncs: a completed write is on disk, an interrupted one is undone.
        exec(query, QStringLiteral("PRAGMA synchronous=FULL"), "cannot configure the store");
        exec(query, QStringLiteral("CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY, value TEXT)"),
             "cannot prepare the store");
    } catch (...) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw;
    }
}

SqliteKeyValueStore::~SqliteKeyValueStore()
{
    {
        QSqlDatabase db = database(connectionName);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

// The values are SQL texts in the file's own encoding, UTF-8. They pass through the driver as bytes
// (CAST to and from BLOB), which the driver takes and gives as they are, where a text would go
// through UTF-16 on the way: a company's list is tens of megabytes.

std::optional<QByteArray> SqliteKeyValueStore::read(const QString& key)
{
    QSqlQuery query(database(connectionName));
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT CAST(value AS BLOB) FROM entries WHERE key = ?")))
        fail("cannot read the store", query.lastError());
    query.addBindValue(key);
    if (!query.exec())
        fail("cannot read the store", query.lastError());
    if (!query.next())
        return std::nullopt;
    const QVariant value = query.value(0);
    if (value.isNull())
        return std::nullopt;
    // An empty text reads back as an empty value, not as no entry.
    QByteArray utf8 = value.toByteArray();
    if (utf8.isNull())
        utf8 = QByteArray("");
    return utf8;
}

QCoro::Task<> SqliteKeyValueStore::write(QString key, QByteArrayView utf8)
{
    QSqlQuery query(database(connectionName));
    if (!query.prepare(QStringLiteral("INSERT INTO entries (key, value) VALUES (?, CAST(? AS TEXT)) "
                                      "ON CONFLICT(key) DO UPDATE SET value = excluded.value")))
        fail("cannot write the store", query.lastError());
    query.addBindValue(key);
    // The bytes are bound where they are (the driver binds a byte array without copying it), and a
    // null byte array would be stored as SQL NULL, which reads back as no entry at all.
    query.addBindValue(utf8.isNull() ? QByteArray("") : QByteArray::fromRawData(utf8.data(), utf8.size()));
    if (!query.exec())
        fail("cannot write the store", query.lastError());
    co_return;
}

QString SqliteKeyValueStore::defaultFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty())
        throw StoreFailure("no per-user application-data folder");
    return folder + QStringLiteral("/savo_vodariz_store.sqlite");
}
