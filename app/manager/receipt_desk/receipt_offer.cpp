#include "receipt_offer.h"

#include "journal/journal_entry.h"
#include "journal/journal_unavailable.h"
#include "journal/money_journal.h"
#include "manager/receipt_desk/receipt_dialog.h"
#include "manager/receipt_desk/receipt_numbering.h"
#include "ui/snack_bar.h"
#include "values/answer_values.h"
#include "values/display_name.h"

#include <QPointer>

namespace receipt_offer {

Receipt forClient(Receipt facts, const Json& client)
{
    facts.clientName = display_name::fullName(client);
    facts.clientCode = answer_values::tryText(client, "code").value_or(QString());
    return facts;
}

bool open(QWidget* page, const JournalEntry& entry, Receipt facts, const ReceiptDesk& desk, MoneyJournal& journal)
{
    if (facts.managerName.isEmpty())
        facts.managerName = desk.managerName;
    std::optional<Receipt> numbered;
    try {
        numbered = receipt_numbering::numbered(journal, entry, facts);
    } catch (const JournalUnavailable& unavailable) {
        snack_bar::show(page, unavailable.message());
        return false;
    }
    if (!numbered) {
        snack_bar::show(page, QStringLiteral("Pas de reçu : l’opération n’est pas enregistrée."));
        return false;
    }
    (new ReceiptDialog(page, *numbered, journal, receipt_numbering::subjectOf(entry.number), desk.openFile))->open();
    return true;
}

void show(QWidget* page, const QString& message, Receipt facts, const ReceiptDesk& desk, MoneyJournal& journal,
          qint64 entry)
{
    facts.managerName = desk.managerName;
    QPointer<QWidget> shown(page);
    QPointer<MoneyJournal> kept(&journal);
    snack_bar::show(page, message, actionText, [shown, kept, facts, desk, entry] {
        if (!shown || !kept)
            return;
        // Read when asked: the journal holds the server's time and status by then.
        const std::optional<JournalEntry> recorded = kept->entry(entry);
        if (!recorded) {
            snack_bar::show(shown, QStringLiteral("Pas de reçu : l’opération n’est pas dans le journal."));
            return;
        }
        open(shown, *recorded, facts, desk, *kept);
    });
}

}
