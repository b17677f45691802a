#include "manager/direct_loans/direct_loans_page.h"
#include "page_fuzz.h"

#include <nlohmann/json.hpp>

// One client's direct loans from any answer (the client record as the management page hands it over),
// with the repayment dialog opened on the first loan listed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view body = inputText(data, size);
    const Json answer = fuzz_session::parsedOrNull(body);
    const Json client = fuzz_session::firstOf(answer, "clients");
    const Json loan = fuzz_session::firstOf(answer, "loans");
    fuzzPage(
        body, [&client](TontineApi& api) { return new DirectLoansPage(api, client); },
        [&loan](QWidget* page, FuzzSession&) {
            static_cast<DirectLoansPage*>(page)->repay(loan);
            widget_application::paint();
        });
    return 0;
}
