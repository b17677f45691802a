#pragma once

#include "manager/action_dialog.h"
#include "tontine_api/json.h"

#include <optional>

class TontineApi;

// The dialog of one deposit, withdrawal or loan on a card: "Montant (FCFA)", and "Intérêt" for a
// loan. Each opening starts from an empty amount and an interest of "0".
class CardOperationDialog : public ActionDialog {
    Q_OBJECT
public:
    // `type` is "DEPOT", "RETRAIT" or "PRET".
    CardOperationDialog(QWidget* page, TontineApi& api, const Json& client, const Json& card, const QString& type);

    // "Dépôt" for "DEPOT", "Retrait" for "RETRAIT", "Prêt" for any other code.
    static QString labelOf(const QString& type);

    TextField* amountField() const { return amount; }
    // Present for a loan only.
    TextField* interestField() const { return interest; }

protected:
    bool ready() const override;
    QCoro::Task<WriteOutcome> send() override;

private:
    struct Parts;
    CardOperationDialog(QWidget* page, TontineApi& api, const Json& client, const Json& card, const QString& type,
                        Parts parts);

    const std::optional<qint64> clientId;
    const std::optional<qint64> cardId;
    const QString type;
    const QString cardCode;
    // The client as the page shows them, for the journal.
    const QString clientName;
    const QString clientCode;
    TextField* amount;
    TextField* interest;
};
