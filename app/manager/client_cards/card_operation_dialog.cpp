#include "card_operation_dialog.h"

#include "manager/typed_number.h"
#include "tontine_api/tontine_api.h"
#include "ui/text_field.h"
#include "values/answer_values.h"
#include "values/text_format.h"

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
    : ActionDialog(page, titleFor(card, type), parts.content, QStringLiteral("Valider")), api(api),
      clientId(answer_values::tryId(client)), cardId(answer_values::tryId(card)), type(type),
      cardCode(answer_values::tryText(card, "code").value_or(QString())), amount(parts.amount), interest(parts.interest)
{
}

bool CardOperationDialog::ready() const
{
    return typed_number::read(amount->text()) > 0;
}

QCoro::Task<> CardOperationDialog::send()
{
    // A deposit or a withdrawal has no interest field: its interest is the "0" it would have held.
    const double value = typed_number::read(amount->text());
    const double interestValue = interest ? typed_number::read(interest->text()) : 0.0;
    const qint64 cardNumber = answer_values::requireId(cardId);
    const qint64 clientNumber = answer_values::requireId(clientId);
    sent = Receipt{};
    sent.operation = labelOf(type);
    sent.amount = value;
    sent.referenceLabel = QStringLiteral("Carte");
    sent.reference = cardCode;
    co_await api.createAdminOperation(cardNumber, clientNumber, type, value, interestValue);
}
