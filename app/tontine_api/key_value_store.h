#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// Persistent texts under text keys, shared by the whole process; the texts go in and out as UTF-8,
// so a large one is never held in another form. Failures are StoreFailure.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    // The text under `key`, or nothing when there is none.
    virtual std::optional<QByteArray> read(const QString& key) = 0;
    // Completes once the value is durable. `utf8` must stay valid until then; the store keeps a
    // copy of its own.
    virtual QCoro::Task<> write(QString key, QByteArrayView utf8) = 0;
};

// The store as one SQLite table in a file of the user's own. A write is one transaction, so a crash
// leaves either the old value or the new one; several running copies of the program share the file.
class SqliteKeyValueStore : public KeyValueStore {
public:
    // Opens (and creates) the file; throws StoreFailure when it cannot be used.
    explicit SqliteKeyValueStore(const QString& filePath);
    ~SqliteKeyValueStore() override;

    std::optional<QByteArray> read(const QString& key) override;
    QCoro::Task<> write(QString key, QByteArrayView utf8) override;

    // The file in the per-user application-data folder.
    static QString defaultFilePath();

private:
    QString connectionName;
};
