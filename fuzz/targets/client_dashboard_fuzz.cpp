#include "client/dashboard_page.h"
#include "page_fuzz.h"

// The client's dashboard from any answer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzPage(inputText(data, size), [](TontineApi& api) { return new DashboardPage(api, QStringLiteral("Awa Diallo")); });
    return 0;
}
