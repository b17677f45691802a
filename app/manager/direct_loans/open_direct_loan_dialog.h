#pragma once

#include "manager/action_dialog.h"

#include <optional>

class QComboBox;
class TontineApi;

// "Ouvrir un compte prêt": principal, opening fee, interest mode and value, contract and due dates.
// Each opening starts from the start texts: fee "5000", mode "FIXE", today, and 30 days from now.
class OpenDirectLoanDialog : public ActionDialog {
    Q_OBJECT
public:
    OpenDirectLoanDialog(QWidget* page, TontineApi& api, std::optional<qint64> clientId);

    TextField* principalField() const { return principal; }
    TextField* feeField() const { return fee; }
    QComboBox* modeBox() const { return mode; }
    TextField* interestField() const { return interest; }
    TextField* contractDateField() const { return contractDate; }
    TextField* dueDateField() const { return dueDate; }
    // "FIXE" or "POURCENTAGE".
    QString interestMode() const;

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
    struct Parts;
    OpenDirectLoanDialog(QWidget* page, TontineApi& api, std::optional<qint64> clientId, Parts parts);

    const std::optional<qint64> clientId;
    QString clientName;
    QString clientCode;
    TextField* principal;
    TextField* fee;
    QComboBox* mode;
    TextField* interest;
    TextField* contractDate;
    TextField* dueDate;
};
