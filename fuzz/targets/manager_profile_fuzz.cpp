#include "manager/profile/profile_page.h"
#include "page_fuzz.h"

// The manager's profile (counts and the company's cards) from any answer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzPage(inputText(data, size),
             [](TontineApi& api) { return new ProfilePage(api, QStringLiteral("Moussa Traoré")); });
    return 0;
}
