#pragma once

#include "manager/receipt_desk/receipt_offer.h"
#include "tontine_api/json.h"

#include <optional>

class QWidget;
class TontineApi;

// The pages a manager reaches for one client, opened on top of the whole home shell.
namespace client_record_pages {

// Opens the client's cards page for this client record (as the server sent it) over the window that
// shows `from`; `desk` goes on to the pages that offer receipts. `cardsInHand`, the company's card
// list the opening page read, is shown at once while the page reads it again.
void openClientCards(QWidget* from, TontineApi& api, const Json& client, const ReceiptDesk& desk,
                     std::optional<Json> cardsInHand = std::nullopt);

}
