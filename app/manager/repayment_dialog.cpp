#include "repayment_dialog.h"

#include "record_values.h"
#include "typed_number.h"
#include "tontine_api/tontine_api.h"
#include "ui/text_field.h"
#include "ui/text_format.h"

RepaymentDialog::RepaymentDialog(QWidget* page, TontineApi& api, const Json& loan)
    : RepaymentDialog(page, api, loan,
                      numberField(QStringLiteral("Montant reçu (FCFA)"), QStringLiteral("payments"), QString(), nullptr))
{
}

RepaymentDialog::RepaymentDialog(QWidget* page, TontineApi& api, const Json& loan, TextField* amount)
    : ActionDialog(page, QStringLiteral("Remboursement ") + text_format::textOr(loan, "code", QString()), amount,
                   QStringLiteral("Enregistrer")),
      api(api), loanId(record_values::maybeId(loan)), amount(amount)
{
}

bool RepaymentDialog::ready() const
{
    // Not compared with what remains owed: the server decides.
    return typed_number::read(amount->text()) > 0;
}

QCoro::Task<> RepaymentDialog::send()
{
    const qint64 loan = record_values::required(loanId);
    const double value = typed_number::read(amount->text());
    co_await api.repayDirectLoan(loan, value);
}
