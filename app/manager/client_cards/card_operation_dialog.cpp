#include "card_operation_dialog.h"

#include "journal/journal_desk.h"
#include "manager/typed_number.h"
#include "ui/text_field.h"
#include "values/answer_values.h"
#include "values/display_name.h"

#include <QVBoxLayout>

struct CardOperationDialog::Parts {
    QWidget* content;
    TextField* amount;
    TextField* interest;
};

namespace {

QString titleFor(const Json& card, const QString& type)
{
    return CardOperationDialog::labelOf(type) + QStringLiteral(" · ")
           + answer_values::tryText(card, "code").value_or(QStringLiteral("Carte"));
}

}

QString CardOperationDialog::labelOf(const QString& type)
{
    if (type == u"DEPOT")
        return QStringLiteral("Dépôt");
    if (type == u"RETRAIT")
        return QStringLiteral("Retrait");
    return QStringLiteral("Prêt");
}

CardOperationDialog::CardOperationDialog(QWidget* page, TontineApi& api, const Json& client, const Json& card,
                                         const QString& type)
    : CardOperationDialog(page, api, client, card, type, [&type] {
          Parts parts;
          parts.content = new QWidget;
          auto* layout = new QVBoxLayout(parts.content);
          layout->setContentsMargins(0, 0, 0, 0);
          layout->setSpacing(12);
          parts.amount =
              numberField(QStringLiteral("Montant (FCFA)"), QStringLiteral("payments"), QString(), parts.content);
          layout->addWidget(parts.amount);
          parts.interest = nullptr;
          if (type == u"PRET") {
              parts.interest =
                  numberField(QStringLiteral("Intérêt"), QStringLiteral("percent"), QStringLiteral("0"), parts.content);
              layout->addWidget(parts.interest);
          }
          return parts;
      }())
{
}

CardOperationDialog::CardOperationDialog(QWidget* page, TontineApi& api, const Json& client, const Json& card,
                                         const QString& type, Parts parts)
    : ActionDialog(page, JournalDesk::of(api), titleFor(card, type), parts.content, QStringLiteral("Valider")),
      clientId(answer_values::tryId(client)), cardId(answer_values::tryId(card)), type(type),
      cardCode(answer_values::tryText(card, "code").value_or(QString())), clientName(display_name::forClient(client)),
      clientCode(answer_values::tryText(client, "code").value_or(QString())), amount(parts.amount),
      interest(parts.interest)
{
}

bool CardOperationDialog::ready() const
{
    return typed_number::read(amount->text()) > 0;
}

QCoro::Task<WriteOutcome> CardOperationDialog::send()
{
    // A deposit or a withdrawal has no interest field: its interest is the "0" it would have held.
    JournalEntry facts;
    facts.kind = JournalEntry::cardKind(type);
    facts.cardId = cardId;
    facts.clientId = clientId;
    facts.cardCode = cardCode;
    facts.clientCode = clientCode;
    facts.clientName = clientName;
    facts.amount = typed_number::read(amount->text());
    facts.interest = interest ? typed_number::read(interest->text()) : 0.0;
    sent = Receipt{};
    sent.operation = labelOf(type);
    sent.amount = facts.amount;
    sent.referenceLabel = QStringLiteral("Carte");
    sent.reference = cardCode;
    co_return co_await desk.recordAndSend(std::move(facts));
}
