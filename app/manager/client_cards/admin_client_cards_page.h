#pragma once

#include "manager/receipt_desk/receipt_offer.h"
#include "tontine_api/json.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class AppBar;
class AsyncView;
class CardTileList;
class QLabel;
class TontineApi;

// The cards of one client: every card of the company that the client holds alone or as a member of
// its group, each opening the card operations page; and the way to the client's direct loans. The
// list is loaded when the page opens, and again on F5. Opened with the company's card list in hand
// (the management page read it moments before), the page shows the client's cards from it at once
// and reads the list again meanwhile, an "Actualisation…" line under its title until the fresh list
// is in; a fresh read that fails leaves the cards shown as they are.
class AdminClientCardsPage : public QWidget {
    Q_OBJECT
public:
    // `desk` goes on to the pages that offer receipts.
    AdminClientCardsPage(TontineApi& api, const Json& client, ReceiptDesk desk = {},
                         std::optional<Json> cardsInHand = std::nullopt, QWidget* parent = nullptr);

    AppBar* appBar() const { return bar; }
    AsyncView* view() const { return body; }
    // The card records shown, in the server's order (empty until loaded).
    const std::vector<Json>& shownCards() const;
    // The tiles on screen, or null while none is shown.
    CardTileList* tileList() const;

    void openCard(int row);
    void openDirectLoans();
    // Asks the server for the cards again; what is on screen stays until they are in, and stays when
    // they cannot be read.
    void reload();
    // The "Actualisation…" line, shown while the cards on screen are read again.
    QLabel* refreshingLine() const { return refreshing; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeRefreshingLine();
    QWidget* buildContent(Json cards);
    // The client's own cards among the company's, in the list's order.
    std::vector<Json> cardsOf(const Json& cards) const;
    static QCoro::Task<> readAgain(QPointer<AdminClientCardsPage> self, TontineApi& api, quint64 number);

    TontineApi& api;
    std::shared_ptr<const Json> client;
    std::shared_ptr<std::vector<Json>> owned;
    const ReceiptDesk desk;
    AppBar* bar;
    QLabel* refreshing;
    AsyncView* body;
    // The latest read again: only it puts its cards on screen.
    quint64 readNumber = 0;
};
