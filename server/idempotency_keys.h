#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The answers of writes that carried an idempotency key, kept so that the same write sent again is
// answered as the first time without being carried out again: the same key with the same request
// replays the first answer; with another request it is refused (422); while the first is still
// being carried out, it is refused too (409), and may be sent again later. Keys are kept for a day,
// and at most `capacity` of them (the oldest go first). Safe to use from the server's threads.
class IdempotencyKeys {
public:
    struct Answer {
        int status = 0;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
    };

    struct Claim {
        enum class Kind { New, InProgress, Mismatch, Replay };
        Kind kind = Kind::New;
        Answer answer; // the first answer, for a replay
    };

    explicit IdempotencyKeys(std::size_t capacity = 100'000, std::chrono::seconds keptFor = std::chrono::hours(24));

    // Claims `key` for a request that `fingerprint` tells apart from any other (its owner, method,
    // path and body).
    Claim claim(const std::string& key, const std::string& fingerprint);
    // The claimed request's answer, kept for the key.
    void finish(const std::string& key, Answer answer);
    // The claimed request was not carried out (its sender was not signed in): the key is free again.
    void release(const std::string& key);

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        std::string fingerprint;
        bool done = false;
        Answer answer;
        Clock::time_point at;
    };
    void forgetOld(Clock::time_point now);

    std::size_t capacity;
    std::chrono::seconds keptFor;
    std::mutex mutex;
    std::map<std::string, Entry> entries;
    std::multimap<Clock::time_point, std::string> byAge;
};
