#include "client_pages.h"

#include "admin_client_cards_page.h"
#include "ui/navigator.h"

namespace client_pages {

void openClientCards(QWidget* from, TontineApi& api, const Json& client)
{
    if (Navigator* navigator = Navigator::of(from))
        navigator->push(new AdminClientCardsPage(api, client));
}

}
