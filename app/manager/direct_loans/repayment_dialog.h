#pragma once

#include "manager/action_dialog.h"
#include "tontine_api/json.h"

#include <optional>

class TontineApi;

// "Remboursement CODE": the amount received on one running direct loan.
class RepaymentDialog : public ActionDialog {
    Q_OBJECT
public:
    RepaymentDialog(QWidget* page, TontineApi& api, const Json& loan);

    TextField* amountField() const { return amount; }

    // The client as the page shows them, kept in the journal's entry.
    void showsClient(QString name, QString code)
    {
        clientName = std::move(name);
        clientCode = std::move(code);
    }

protected:
    bool ready() const override;
    QCoro::Task<WriteOutcome> send() override;

private:
    RepaymentDialog(QWidget* page, TontineApi& api, const Json& loan, TextField* amount);

    const std::optional<qint64> loanId;
    const QString loanCode;
    // The loan's client, for the journal and its read-back of the client's loans.
    const std::optional<qint64> clientId;
    QString clientName;
    QString clientCode;
    TextField* amount;
};
