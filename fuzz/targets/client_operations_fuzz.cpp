#include "client/operations_page.h"
#include "page_fuzz.h"

// The client's operations and the filter sheet's cards (from the dashboard answer) from any answer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzPage(
        inputText(data, size), [](TontineApi& api) { return new OperationsPage(api); },
        [](QWidget* page, FuzzSession& session) {
            auto* operations = static_cast<OperationsPage*>(page);
            operations->filter();
            fuzz_session::settle(session.network);
            widget_application::paint();
        });
    return 0;
}
