#include "manager/client_cards/admin_client_cards_page.h"
#include "page_fuzz.h"

#include <nlohmann/json.hpp>

// One client's cards: the client record is the first of the answer's "clients" (as the management
// page hands it over), the cards the answer's "cards".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view body = inputText(data, size);
    const Json client = fuzz_session::firstOf(fuzz_session::parsedOrNull(body), "clients");
    fuzzPage(body, [&client](TontineApi& api) { return new AdminClientCardsPage(api, client); });
    return 0;
}
