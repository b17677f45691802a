#include "open_direct_loan_dialog.h"

#include "journal/journal_desk.h"
#include "manager/typed_number.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/widget_kind.h"
#include "values/answer_values.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

struct OpenDirectLoanDialog::Parts {
    QWidget* content;
    TextField* principal;
    TextField* fee;
    QComboBox* mode;
    TextField* interest;
    TextField* contractDate;
    TextField* dueDate;
};

namespace {

QString interestLabel(const QString& mode)
{
    return mode == u"FIXE" ? QStringLiteral("Intérêt (FCFA)") : QStringLiteral("Intérêt (%)");
}

// The first ten characters of the local date and time in ISO 8601 form.
QString localDay(const QDateTime& moment)
{
    return moment.toString(Qt::ISODate).left(10);
}

}

OpenDirectLoanDialog::OpenDirectLoanDialog(QWidget* page, TontineApi& api, std::optional<qint64> clientId)
    : OpenDirectLoanDialog(page, api, clientId, [] {
          Parts parts;
          // The fields scroll when the window is too short for them.
          auto* scroll = new QScrollArea;
          scroll->setWidgetResizable(true);
          scroll->setFrameShape(QFrame::NoFrame);
          scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
          // Every field takes the focus and scrolls into view: the area itself is no stop for Tab.
          scroll->setFocusPolicy(Qt::NoFocus);
          auto* inner = new QWidget;
          scroll->setWidget(inner);
          auto* layout = new QVBoxLayout(inner);
          layout->setContentsMargins(0, 0, 4, 0);
          layout->setSpacing(12);
          const QDateTime now = QDateTime::currentDateTime();
          parts.principal =
              numberField(QStringLiteral("Montant du prêt (FCFA)"), QStringLiteral("payments"), QString(), inner);
          parts.fee = numberField(QStringLiteral("Frais d’ouverture (FCFA)"), QStringLiteral("receipt"),
                                  QStringLiteral("5000"), inner);

          auto* modeHolder = new QWidget(inner);
          auto* modeLayout = new QVBoxLayout(modeHolder);
          modeLayout->setContentsMargins(0, 0, 0, 0);
          modeLayout->setSpacing(6);
          auto* modeLabel = new QLabel(QStringLiteral("Mode d’intérêt"), modeHolder);
          modeLabel->setFont(theme::font(9.5, QFont::DemiBold));
          theme::setKind(modeLabel, theme::Kind::MutedText);
          parts.mode = new QComboBox(modeHolder);
          parts.mode->addItem(QStringLiteral("Montant fixe"), QStringLiteral("FIXE"));
          parts.mode->addItem(QStringLiteral("Pourcentage"), QStringLiteral("POURCENTAGE"));
          parts.mode->setAccessibleName(modeLabel->text());
          parts.mode->setMinimumHeight(46);
          modeLabel->setBuddy(parts.mode);
          modeLayout->addWidget(modeLabel);
          modeLayout->addWidget(parts.mode);

          parts.interest =
              numberField(interestLabel(QStringLiteral("FIXE")), QStringLiteral("percent"), QString(), inner);
          parts.contractDate =
              new TextField(QStringLiteral("Date du contrat (AAAA-MM-JJ)"), QStringLiteral("event"), inner);
          parts.contractDate->edit()->setText(localDay(now));
          // Thirty days (2,592,000 seconds) from now.
          parts.dueDate =
              new TextField(QStringLiteral("Échéance (AAAA-MM-JJ)"), QStringLiteral("event_available"), inner);
          parts.dueDate->edit()->setText(localDay(now.addSecs(2592000)));
          for (QWidget* field : {static_cast<QWidget*>(parts.principal), static_cast<QWidget*>(parts.fee), modeHolder,
                                 static_cast<QWidget*>(parts.interest), static_cast<QWidget*>(parts.contractDate),
                                 static_cast<QWidget*>(parts.dueDate)})
              layout->addWidget(field);
          layout->addStretch(1);
          parts.content = scroll;
          return parts;
      }())
{
}

OpenDirectLoanDialog::OpenDirectLoanDialog(QWidget* page, TontineApi& api, std::optional<qint64> clientId, Parts parts)
    : ActionDialog(page, JournalDesk::of(api), QStringLiteral("Ouvrir un compte prêt"), parts.content,
                   QStringLiteral("Créer")),
      clientId(clientId), principal(parts.principal), fee(parts.fee), mode(parts.mode), interest(parts.interest),
      contractDate(parts.contractDate), dueDate(parts.dueDate)
{
    // The label follows the mode at once; what was typed stays.
    connect(mode, &QComboBox::currentIndexChanged, this, [this] { interest->setLabel(interestLabel(interestMode())); });
}

QString OpenDirectLoanDialog::interestMode() const
{
    return mode->currentData().toString();
}

bool OpenDirectLoanDialog::ready() const
{
    return typed_number::read(principal->text()) > 0 && typed_number::read(interest->text()) >= 0
           && !dueDate->text().trimmed().isEmpty();
}

QCoro::Task<WriteOutcome> OpenDirectLoanDialog::send()
{
    // The contract date and the fee are the server's to judge: an empty date and a fee of 0 or less
    // go as they are.
    JournalEntry facts;
    facts.kind = JournalEntry::Kind::DirectLoan;
    facts.clientId = clientId;
    facts.clientName = clientName;
    facts.clientCode = clientCode;
    facts.contractDate = contractDate->text().trimmed();
    facts.dueDate = dueDate->text().trimmed();
    facts.interestMode = interestMode();
    facts.interest = typed_number::read(interest->text());
    facts.openingFee = typed_number::read(fee->text());
    facts.amount = typed_number::read(principal->text());
    sent = Receipt{};
    sent.operation = QStringLiteral("Ouverture d’un prêt direct");
    sent.amount = facts.amount;
    sent.referenceLabel = QStringLiteral("Prêt");
    QPointer<OpenDirectLoanDialog> self(this);
    WriteOutcome outcome = co_await desk.recordAndSend(std::move(facts));
    // The loan's code comes with the answer; the dialog may have gone meanwhile.
    if (self && outcome.kind == WriteOutcome::Kind::Recorded)
        self->sent.reference = answer_values::tryText(outcome.answer, "code").value_or(QString());
    co_return outcome;
}
