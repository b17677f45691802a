#include "client/groups_page.h"
#include "page_fuzz.h"

// The client's groups from any answer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzPage(inputText(data, size), [](TontineApi& api) { return new GroupsPage(api); });
    return 0;
}
