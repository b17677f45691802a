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

protected:
    bool ready() const override;
    QCoro::Task<> send() override;

private:
    RepaymentDialog(QWidget* page, TontineApi& api, const Json& loan, TextField* amount);

    TontineApi& api;
    const std::optional<qint64> loanId;
    const QString loanCode;
    TextField* amount;
};
