#pragma once

#include "manager/receipt_desk/receipt_offer.h"
#include "tontine_api/json.h"

#include <QWidget>

#include <memory>
#include <vector>

class AppBar;
class AsyncView;
class CardTileList;
class TontineApi;

// The cards of one client: every card of the company that the client holds alone or as a member of
// its group, each opening the card operations page; and the way to the client's direct loans. The
// list is loaded when the page opens, and again on F5.
class AdminClientCardsPage : public QWidget {
    Q_OBJECT
public:
    // `desk` goes on to the pages that offer receipts.
    AdminClientCardsPage(TontineApi& api, const Json& client, ReceiptDesk desk = {}, QWidget* parent = nullptr);

    AppBar* appBar() const { return bar; }
    AsyncView* view() const { return body; }
    // The card records shown, in the server's order (empty until loaded).
    const std::vector<Json>& shownCards() const;
    // The tiles on screen, or null while none is shown.
    CardTileList* tileList() const;

    void openCard(int row);
    void openDirectLoans();
    // Asks the server for the cards again; what is on screen stays until they are in.
    void reload();

private:
    QWidget* buildContent(Json cards);

    TontineApi& api;
    std::shared_ptr<const Json> client;
    std::shared_ptr<std::vector<Json>> owned;
    const ReceiptDesk desk;
    AppBar* bar;
    AsyncView* body;
};
