/*
 * Sends the ticked operations one after another through the journal desk and writes each result
 * back into the selection. run() copies the ticked items, locks the selection and awaits each
 * recordAndSend() before moving on; the kind of the outcome picks the counter, the card's new
 * state and, through stopsTheBatch(), whether the loop continues. Entries with an unknown outcome
 * wait in `waiting` until the desk's settled signal brings a verdict, possibly after run() has
 * returned. reportText() words the final counts for the user.
 */
#include "decision_batch.h"

#include "journal/journal_desk.h"
#include "manager/management/operation_selection.h"

#include <vector>

using Outcome = OperationSelection::Outcome;

namespace {

// Only exactly 1 takes the singular, so zero reads "0 opérations validées".
QString plural(int count, const QString& one, const QString& many)
{
    return (count == 1 ? one : many).arg(count);
}

}

DecisionBatch::DecisionBatch(JournalDesk& desk, OperationSelection& selection, QObject* parent)
    : QObject(parent), desk(desk), selection(&selection)
{
    // An unknown decision that the journal's read-back settles shows its verdict on its card.
    connect(&desk, &JournalDesk::settled, this, [this](qint64 entry, JournalEntry::State state) {
        // The desk also reports entries this object is not waiting for; they are not in the map
        // and are ignored.
        const auto found = waiting.find(entry);
        if (found == waiting.end() || !this->selection)
            return;
        // Copied out before the erase, which invalidates `found`.
        const auto [id, approve] = found->second;
        waiting.erase(found);
        if (state == JournalEntry::State::Verified)
            this->selection->setOutcome(id, approve ? Outcome::Approved : Outcome::Rejected);
        else if (state == JournalEntry::State::NotRecorded)
            this->selection->setOutcome(id, Outcome::NotRecorded);
    });
}

bool DecisionBatch::stopsTheBatch(const WriteOutcome& outcome)
{
    switch (outcome.kind) {
    // Other refusals concern one operation only: after a 422, say, the next one is still sent.
    case WriteOutcome::Kind::Refused: return outcome.status == 401 || outcome.status == 403;
    case WriteOutcome::Kind::NotSent:
    case WriteOutcome::Kind::JournalUnavailable: return true;
    // An unknown outcome stops the batch only when it carries an exception; otherwise the next
    // operation goes ahead.
    case WriteOutcome::Kind::Unknown: return bool(outcome.failure);
    case WriteOutcome::Kind::Recorded: break;
    }
    return false;
}

QCoro::Task<DecisionBatch::Report> DecisionBatch::run(bool approve)
{
    Report report;
    // The empty report returned here has `chosen` at 0.
    if (running || !selection)
        co_return report;
    // Both pointers live in the coroutine's frame, so they can still be tested after an await
    // during which this object or the selection was destroyed.
    QPointer<DecisionBatch> self(this);
    QPointer<OperationSelection> chosen = selection;
    // A copy of its own, so the outcomes written during the loop do not disturb the iteration.
    const std::vector<OperationSelection::Item> items = chosen->ticked();
    report.chosen = int(items.size());
    running = true;
    chosen->setLocked(true);
    std::set<qint64> sent;
    int done = 0;
    for (const OperationSelection::Item& item : items) {
        if (!self || !chosen || !report.stopReason.isEmpty())
            break;
        // The list reloaded meanwhile may show it decided already; and one operation goes once.
        if (sent.contains(item.id) || !chosen->isTickable(item.id)) {
            // A skipped item still advances the progress, so that `done` can reach the total.
            ++report.skipped;
            emit progressed(++done, report.chosen);
            continue;
        }
        sent.insert(item.id);
        JournalEntry facts;
        facts.kind = approve ? JournalEntry::Kind::Approval : JournalEntry::Kind::Rejection;
        facts.operationId = item.id;
        facts.operationType = item.type;
        facts.amount = item.amount;
        facts.clientName = item.client;
        facts.cardCode = item.cardCode;
        // Set before the await, so that the card shows as busy while its request is out.
        chosen->setOutcome(item.id, Outcome::Sending);
        const WriteOutcome outcome = co_await desk.recordAndSend(std::move(facts));
        // Must come before any use of a member such as `waiting`: this object may have gone during
        // the await.
        if (!self || !chosen)
            break;
        switch (outcome.kind) {
        case WriteOutcome::Kind::Recorded:
            ++report.decided;
            chosen->setOutcome(item.id, approve ? Outcome::Approved : Outcome::Rejected);
            break;
        case WriteOutcome::Kind::Refused:
            ++report.refused;
            chosen->setOutcome(item.id, Outcome::Refused, outcome.message);
            break;
        case WriteOutcome::Kind::Unknown:
            ++report.toCheck;
            // Keeps the direction of the decision too, since the settled signal carries only the
            // entry and its state.
            waiting[outcome.entry] = {item.id, approve};
            chosen->setOutcome(item.id, Outcome::ToCheck);
            if (outcome.failure)
                report.unexpected = outcome.failure;
            break;
        case WriteOutcome::Kind::NotSent:
        case WriteOutcome::Kind::JournalUnavailable:
            // Nothing of it left: it stays ticked, as the ones after it.
            chosen->setOutcome(item.id, Outcome::None);
            sent.erase(item.id);
            break;
        }
        // Checked after the switch, so the operation that stops the batch is already counted and
        // its card updated. The reason set here is what ends the loop at its next turn.
        if (stopsTheBatch(outcome)) {
            if (outcome.kind == WriteOutcome::Kind::NotSent)
                report.stopReason = QStringLiteral("Serveur injoignable");
            else if (outcome.kind == WriteOutcome::Kind::Unknown)
                report.stopReason = QStringLiteral("Erreur inattendue");
            else
                report.stopReason = outcome.message;
        }
        emit progressed(++done, report.chosen);
    }
    // Depends on the selection alone: it is unlocked even if the batch object was destroyed
    // meanwhile.
    if (chosen) {
        chosen->setLocked(false);
        // Counts the ticks that remain instead of the loop's position, which covers both the items
        // never reached and the one put back to None.
        for (const OperationSelection::Item& item : items)
            report.notSent += chosen->isTicked(item.id);
    }
    if (self)
        running = false;
    co_return report;
}

QString DecisionBatch::reportText(const Report& report, bool approve)
{
    QStringList parts;
    // Zero decided is mentioned only when nothing was refused or left to check: 0 decided and 2
    // refused gives just "2 refusées.", while an empty run gives "0 opérations validées."
    if (report.decided > 0 || (report.refused == 0 && report.toCheck == 0))
        parts << (approve ? plural(report.decided, QStringLiteral("%1 opération validée"),
                                   QStringLiteral("%1 opérations validées"))
                          : plural(report.decided, QStringLiteral("%1 opération rejetée"),
                                   QStringLiteral("%1 opérations rejetées")));
    if (report.refused > 0)
        parts << plural(report.refused, QStringLiteral("%1 refusée"), QStringLiteral("%1 refusées"));
    if (report.toCheck > 0)
        parts << plural(report.toCheck, QStringLiteral("%1 à vérifier"), QStringLiteral("%1 à vérifier"));
    if (report.skipped > 0)
        parts << plural(report.skipped, QStringLiteral("%1 déjà décidée, non renvoyée"),
                        QStringLiteral("%1 déjà décidées, non renvoyées"));
    QString text = parts.join(QStringLiteral(", ")) + u'.';
    if (!report.stopReason.isEmpty()) {
        // The reason goes inside parentheses, so its closing full stops are dropped: "Session
        // expirée." becomes "Envoi arrêté (Session expirée) : ".
        QString reason = report.stopReason.trimmed();
        while (reason.endsWith(u'.'))
            reason.chop(1);
        // plural() fills in its own text before the joining, so a "%1" inside the reason stays as
        // it is.
        text += QStringLiteral(" Envoi arrêté (") + reason + QStringLiteral(") : ")
                + plural(report.notSent, QStringLiteral("%1 opération non envoyée, restée cochée."),
                         QStringLiteral("%1 opérations non envoyées, restées cochées."));
    }
    return text;
}
