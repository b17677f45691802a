#include "repayment_dialog.h"

#include "journal/journal_desk.h"
#include "manager/typed_number.h"
#include "ui/text_field.h"
#include "values/answer_values.h"

#include <cmath>

namespace {

std::optional<qint64> clientOf(const Json& loan)
{
    const std::optional<double> id = answer_values::tryNumber(loan, "client_id");
    if (!id || *id != std::floor(*id))
        return std::nullopt;
    return qint64(*id);
}

}

RepaymentDialog::RepaymentDialog(QWidget* page, TontineApi& api, const Json& loan)
    : RepaymentDialog(page, api, loan,
                      numberField(QStringLiteral("Montant reçu (FCFA)"), QStringLiteral("payments"), QString(), nullptr))
{
}

RepaymentDialog::RepaymentDialog(QWidget* page, TontineApi& api, const Json& loan, TextField* amount)
    : ActionDialog(page, JournalDesk::of(api),
                   QStringLiteral("Remboursement ") + answer_values::tryText(loan, "code").value_or(QString()), amount,
                   QStringLiteral("Enregistrer")),
      loanId(answer_values::tryId(loan)), loanCode(answer_values::tryText(loan, "code").value_or(QString())),
      clientId(clientOf(loan)), amount(amount)
{
}

bool RepaymentDialog::ready() const
{
    // Not compared with what remains owed: the server decides.
    return typed_number::read(amount->text()) > 0;
}

QCoro::Task<WriteOutcome> RepaymentDialog::send()
{
    JournalEntry facts;
    facts.kind = JournalEntry::Kind::Repayment;
    facts.loanId = loanId;
    facts.loanCode = loanCode;
    facts.clientId = clientId;
    facts.clientName = clientName;
    facts.clientCode = clientCode;
    facts.amount = typed_number::read(amount->text());
    sent = Receipt{};
    sent.operation = QStringLiteral("Remboursement de prêt direct");
    sent.amount = facts.amount;
    sent.referenceLabel = QStringLiteral("Prêt");
    sent.reference = loanCode;
    co_return co_await desk.recordAndSend(std::move(facts));
}
