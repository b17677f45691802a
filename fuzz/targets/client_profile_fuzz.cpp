#include "client/client_profile_page.h"
#include "page_fuzz.h"

// The client's profile (cards and direct loans with their repayments) from any answer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzPage(inputText(data, size),
             [](TontineApi& api) { return new ClientProfilePage(api, QStringLiteral("Awa Diallo")); });
    return 0;
}
