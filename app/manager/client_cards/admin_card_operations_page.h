#pragma once

#include "manager/receipt_desk/receipt_offer.h"
#include "tontine_api/json.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class AppBar;
class CardOperationDialog;
class QLabel;
class QPushButton;
class TontineApi;

// Where the manager records a deposit, a withdrawal or a loan on one client's card. The card tile
// shows the card as it was when the page opened; nothing is reloaded, also not after an operation.
class AdminCardOperationsPage : public QWidget {
    Q_OBJECT
public:
    // `desk` names the manager on the receipt of an operation recorded here.
    AdminCardOperationsPage(TontineApi& api, const Json& client, const Json& card, ReceiptDesk desk = {},
                            QWidget* parent = nullptr);

    // Opens the dialog for "DEPOT", "RETRAIT" or "PRET"; confirming it sends the operation.
    CardOperationDialog* createOperation(const QString& type);

    AppBar* appBar() const { return bar; }
    QLabel* codeLabel() const { return code; }
    QLabel* balanceLabel() const { return balance; }
    QPushButton* depositButton() const { return buttons[0]; }
    QPushButton* withdrawalButton() const { return buttons[1]; }
    QPushButton* loanButton() const { return buttons[2]; }

private:
    TontineApi& api;
    std::shared_ptr<const Json> client;
    std::shared_ptr<const Json> card;
    const ReceiptDesk desk;
    AppBar* bar;
    QLabel* code;
    QLabel* balance;
    QPushButton* buttons[3];
};
