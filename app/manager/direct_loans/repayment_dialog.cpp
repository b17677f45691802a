#include "repayment_dialog.h"

#include "manager/typed_number.h"
#include "tontine_api/tontine_api.h"
#include "ui/text_field.h"
#include "values/answer_values.h"
#include "values/text_format.h"

RepaymentDialog::RepaymentDialog(QWidget* page, TontineApi& api, const Json& loan)
    : RepaymentDialog(page, api, loan,
                      numberField(QStringLiteral("Montant reçu (FCFA)"), QStringLiteral("payments"), QString(), nullptr))
{
}

RepaymentDialog::RepaymentDialog(QWidget* page, TontineApi& api, const Json& loan, TextField* amount)
    : ActionDialog(page, QStringLiteral("Remboursement ") + answer_values::tryText(loan, "code").value_or(QString()),
                   amount, QStringLiteral("Enregistrer")),
      api(api), loanId(answer_values::tryId(loan)), loanCode(answer_values::tryText(loan, "code").value_or(QString())),
      amount(amount)
{
}

bool RepaymentDialog::ready() const
{
    // Not compared with what remains owed: the server decides.
    return typed_number::read(amount->text()) > 0;
}

QCoro::Task<> RepaymentDialog::send()
{
    const qint64 loan = answer_values::requireId(loanId);
    const double value = typed_number::read(amount->text());
    sent = Receipt{};
    sent.operation = QStringLiteral("Remboursement de prêt direct");
    sent.amount = value;
    sent.referenceLabel = QStringLiteral("Prêt");
    sent.reference = loanCode;
    co_await api.repayDirectLoan(loan, value);
}
