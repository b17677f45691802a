#pragma once

#include "manager/receipt_desk/receipt_offer.h"
#include "tontine_api/json.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class AppBar;
class AsyncView;
class OpenDirectLoanDialog;
class QMenu;
class QPushButton;
class QToolButton;
class RepaymentDialog;
class TontineApi;

// One client's direct loans ("Compte prêt direct"), narrowed by status and by a period of contract
// dates, where a loan is opened and a repayment recorded. Every load goes to the server; only the
// newest load decides what shows, and the previous outcome stays on screen while a new one runs.
class DirectLoansPage : public QWidget {
    Q_OBJECT
public:
    struct Period {
        QDate first;
        QDate last;
    };

    // `desk` names the manager on the receipts of loans opened and repayments recorded here.
    DirectLoansPage(TontineApi& api, const Json& client, ReceiptDesk desk = {}, QWidget* parent = nullptr);

    // A new load with the current filters.
    void refresh();
    // "TOUS" clears the status filter; "EN_COURS" or "REMBOURSE" sets it. Reloads, also unchanged.
    void setStatus(const QString& value);
    // Asks for a contract period; a confirmed one replaces the current one and reloads.
    void selectContractPeriod();
    void setContractPeriod(const Period& period);
    void clearFilters();
    OpenDirectLoanDialog* openLoan();
    RepaymentDialog* repay(const Json& loan);

    QString statusFilter() const { return status; }
    std::optional<Period> contractPeriod() const { return period; }

    AppBar* appBar() const { return bar; }
    AsyncView* view() const { return body; }
    QMenu* statusMenu() const { return menu; }
    QToolButton* statusButton() const { return statusAction; }
    QToolButton* periodButton() const { return periodAction; }
    QPushButton* openButton() const { return open; }

    // The whole-number texts of a loan card, as shown.
    static QString loanTitle(const Json& loan);
    static QString loanSubtitle(const Json& loan);
    // "1 prêt affiché", "N prêts affichés".
    static QString countText(std::size_t count);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildContent(Json loans);
    QWidget* loanCard(const Json& loan, QWidget* parent);
    void placeOpenButton();

    TontineApi& api;
    std::shared_ptr<const Json> client;
    const ReceiptDesk desk;
    QString status;
    std::optional<Period> period;
    AppBar* bar;
    AsyncView* body;
    QMenu* menu;
    QToolButton* statusAction;
    QToolButton* periodAction;
    QPushButton* open;
};
