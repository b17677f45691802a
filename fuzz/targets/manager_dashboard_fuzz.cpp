#include "manager/dashboard/admin_dashboard_page.h"
#include "page_fuzz.h"

// The manager's dashboard from any answer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzPage(inputText(data, size), [](TontineApi& api) { return new AdminDashboardPage(api); });
    return 0;
}
