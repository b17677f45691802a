#include "idempotency_keys.h"

IdempotencyKeys::IdempotencyKeys(std::size_t capacity, std::chrono::seconds keptFor)
    : capacity(capacity), keptFor(keptFor)
{
}

IdempotencyKeys::Claim IdempotencyKeys::claim(const std::string& key, const std::string& fingerprint)
{
    std::lock_guard lock(mutex);
    const Clock::time_point now = Clock::now();
    forgetOld(now);
    const auto found = entries.find(key);
    if (found == entries.end()) {
        entries.emplace(key, Entry{fingerprint, false, {}, now});
        byAge.emplace(now, key);
        return {};
    }
    const Entry& entry = found->second;
    if (entry.fingerprint != fingerprint)
        return {Claim::Kind::Mismatch, {}};
    if (!entry.done)
        return {Claim::Kind::InProgress, {}};
    return {Claim::Kind::Replay, entry.answer};
}

void IdempotencyKeys::finish(const std::string& key, Answer answer)
{
    std::lock_guard lock(mutex);
    const auto found = entries.find(key);
    if (found == entries.end())
        return;
    found->second.done = true;
    found->second.answer = std::move(answer);
}

void IdempotencyKeys::release(const std::string& key)
{
    std::lock_guard lock(mutex);
    const auto found = entries.find(key);
    if (found == entries.end() || found->second.done)
        return;
    const auto [first, last] = byAge.equal_range(found->second.at);
    for (auto at = first; at != last; ++at) {
        if (at->second == key) {
            byAge.erase(at);
            break;
        }
    }
    entries.erase(found);
}

void IdempotencyKeys::forgetOld(Clock::time_point now)
{
    while (!byAge.empty() && (byAge.size() >= capacity || now - byAge.begin()->first > keptFor)) {
        const auto found = entries.find(byAge.begin()->second);
        // A request still being carried out keeps its key, whatever its age.
        if (found != entries.end() && !found->second.done && byAge.size() < capacity)
            break;
        if (found != entries.end())
            entries.erase(found);
        byAge.erase(byAge.begin());
    }
}
