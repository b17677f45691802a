#include "client_record_pages.h"

#include "manager/client_cards/admin_client_cards_page.h"
#include "ui/navigator.h"

namespace client_record_pages {

void openClientCards(QWidget* from, TontineApi& api, const Json& client, const ReceiptDesk& desk,
                     std::optional<Json> cardsInHand)
{
    if (Navigator* navigator = Navigator::of(from))
        navigator->push(new AdminClientCardsPage(api, client, desk, std::move(cardsInHand)));
}

}
