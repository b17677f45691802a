#pragma once

#include "fake_network.h"
#include "memory_store.h"
#include "tontine_api/json.h"
#include "tontine_api/tontine_api.h"

#include <QElapsedTimer>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// The text of one fuzz input.
inline std::string_view inputText(const uint8_t* data, size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// One input's session: the program's request core over a fake network that gives every request the
// same answer, with the offline copy in memory.
struct FuzzSession {
    explicit FuzzSession(FakeAnswer answer);
    ~FuzzSession();

    QElapsedTimer timer;
    MemoryStore store;
    FakeNetwork* network;
    std::unique_ptr<TontineApi> api;
};

namespace fuzz_session {

// Delivers everything the event loop holds until no answer is left on its way.
void settle(const FakeNetwork* network = nullptr);
// Reads an answer's text as the request core does; null when it does not read.
Json parsedOrNull(std::string_view text);
// The first element of the list under `key`, as a page hands one record of a list to the next
// page; an empty object when there is none.
Json firstOf(const Json& answer, const char* key);

}
