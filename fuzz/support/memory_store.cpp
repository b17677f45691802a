/*
 * Entries live in a plain map: an absent key reads as nullopt, and writing a key again replaces
 * its value.
 */
#include "memory_store.h"

std::optional<QByteArray> MemoryStore::read(const QString& key)
{
    const auto found = entries.find(key);
    if (found == entries.end())
        return std::nullopt;
    return found->second;
}

QCoro::Task<> MemoryStore::write(QString key, QByteArrayView utf8)
{
    entries[key] = utf8.toByteArray();
    co_return;
}
