#pragma once

#include "tontine_api/key_value_store.h"

#include <map>

// The key/value store in memory, for one input.
class MemoryStore : public KeyValueStore {
public:
    std::optional<QByteArray> read(const QString& key) override;
    QCoro::Task<> write(QString key, QByteArrayView utf8) override;

    std::map<QString, QByteArray> entries;
};
