#include "memory_store.h"

std::optional<QString> MemoryStore::read(const QString& key)
{
    const auto found = entries.find(key);
    if (found == entries.end())
        return std::nullopt;
    return found->second;
}

QCoro::Task<> MemoryStore::write(QString key, QString value)
{
    entries[key] = value;
    co_return;
}
