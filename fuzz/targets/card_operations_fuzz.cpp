/*
 * Walks one navigator from the client's card list to the first card's operations page and its
 * dialogs. The same body supplies the client record and answers every request, so client and cards
 * come from one input. The walk ends early when no card is listed or the operations page does not
 * open; fuzzPage still settles and closes everything.
 */
#include "manager/client_cards/admin_card_operations_page.h"
#include "manager/client_cards/admin_client_cards_page.h"
#include "page_fuzz.h"
#include "ui/navigator.h"

#include <nlohmann/json.hpp>

// A card's operations page, opened from the client's cards as the manager does, from any answer;
// then each of its three dialogs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view body = inputText(data, size);
    const Json client = fuzz_session::firstOf(fuzz_session::parsedOrNull(body), "clients");
    fuzzPage(
        body,
        [&client](TontineApi& api) {
            auto* navigator = new Navigator;
            navigator->push(new AdminClientCardsPage(api, client));
            return navigator;
        },
        [](QWidget* window, FuzzSession& session) {
            auto* navigator = static_cast<Navigator*>(window);
            auto* cards = static_cast<AdminClientCardsPage*>(navigator->top());
            if (cards->shownCards().empty())
                return;
            cards->openCard(0);
            fuzz_session::settle(session.network);
            // Whatever is on top after the answer is not assumed to be the operations page:
            // another type casts to null.
            auto* operations = qobject_cast<AdminCardOperationsPage*>(navigator->top());
            if (!operations)
                return;
            widget_application::paint();
            // The dialogs pile up, as none is closed here before the next is created.
            for (const char* type : {"DEPOT", "RETRAIT", "PRET"}) {
                operations->createOperation(QString::fromLatin1(type));
                widget_application::paint();
            }
        });
    return 0;
}
