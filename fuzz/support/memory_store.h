#pragma once

#include "tontine_api/key_value_store.h"

#include <map>

// The key/value store in memory, for one input.
class MemoryStore : public KeyValueStore {
public:
    std::optional<QString> read(const QString& key) override;
    QCoro::Task<> write(QString key, QString value) override;

    std::map<QString, QString> entries;
};
