/*
 * Keeps which operations are ticked for a decision in one go, and how each decision ended.
 * setOperations() rebuilds the items from the server's records, while outcomes are kept by id and
 * outlive the list, so a stale list cannot offer an operation already decided here. isTickable()
 * combines both, and the ticks stay within what it allows: whatever makes an operation untickable
 * also drops its tick. Changes are announced through changed(), after the state is consistent.
 */
#include "operation_selection.h"

#include "manager/management/admin_operation_list_model.h"
#include "values/answer_values.h"
#include "values/text_format.h"

#include <QStringList>

OperationSelection::OperationSelection(QObject* parent) : QObject(parent) {}

// Judges the record alone, without the outcomes known here. A record with no readable status
// passes; one without a decision id never does.
bool OperationSelection::tickable(const Json& record)
{
    if (!AdminOperationListModel::decisionIdOf(record))
        return false;
    const QString status = answer_values::tryText(record, "status").value_or(QString());
    return status != QStringLiteral("VALIDEE") && status != QStringLiteral("REJETEE");
}

void OperationSelection::setOperations(const std::vector<Json>& records)
{
    // `rowOf` holds positions in `items`, so both are emptied and refilled together.
    items.clear();
    rowOf.clear();
    for (const Json& record : records) {
        if (!tickable(record))
            continue;
        Item item;
        item.id = *AdminOperationListModel::decisionIdOf(record);
        // Listed twice: decided once.
        if (rowOf.contains(item.id))
            continue;
        item.type = text_format::plainText(answer_values::at(record, "type"));
        item.amount = answer_values::tryNumber(record, "amount").value_or(0.0);
        item.client = answer_values::tryText(record, "client").value_or(QString());
        item.cardCode = answer_values::tryText(record, "card_code").value_or(QString());
        // Taken before the push, the size is the index the item is about to get.
        rowOf[item.id] = items.size();
        items.push_back(std::move(item));
    }
    // Must follow the rebuild, since isTickable() looks ids up in `rowOf`. Ticks on operations
    // still listed survive a refresh.
    std::erase_if(ticks, [this](qint64 id) { return !isTickable(id); });
    emit changed();
}

bool OperationSelection::isTickable(qint64 id) const
{
    // Decided here already, or perhaps (until the journal's read-back says otherwise): whatever the
    // list, shown from the offline copy perhaps, still says of it.
    const Outcome known = outcome(id);
    // Refused and NotRecorded are not excluded, so those can be tried again. Sending is not
    // either: during a run it is the lock that stops ticking.
    return rowOf.contains(id) && known != Outcome::Approved && known != Outcome::Rejected && known != Outcome::ToCheck;
}

int OperationSelection::tickableCount() const
{
    int count = 0;
    for (const Item& item : items)
        count += isTickable(item.id);
    return count;
}

std::optional<OperationSelection::Item> OperationSelection::item(qint64 id) const
{
    const auto found = rowOf.find(id);
    if (found == rowOf.end())
        return std::nullopt;
    return items[found->second];
}

void OperationSelection::setTicked(qint64 id, bool ticked)
{
    // A call that changes nothing returns early, so it neither clears the note nor emits
    // changed().
    if (locked || !isTickable(id) || isTicked(id) == ticked)
        return;
    if (ticked)
        ticks.insert(id);
    else
        ticks.erase(id);
    noteText.clear();
    emit changed();
}

void OperationSelection::setAllTicked(bool ticked)
{
    if (locked)
        return;
    const std::size_t before = ticks.size();
    ticks.clear();
    if (ticked)
        for (const Item& item : items)
            if (isTickable(item.id))
                ticks.insert(item.id);
    // Unticking when nothing was ticked stays silent; ticking all always clears the note and
    // signals, even if all were ticked before.
    if (ticks.size() != before || ticked) {
        noteText.clear();
        emit changed();
    }
}

bool OperationSelection::allTicked() const
{
    // Comparing the sizes is enough because `ticks` holds only tickable ids. With nothing ticked
    // the answer is false, even for an empty list.
    return !ticks.empty() && int(ticks.size()) == tickableCount();
}

std::vector<OperationSelection::Item> OperationSelection::ticked() const
{
    // Walks the items rather than the ticks, so the result follows the list's order. They are
    // copies, unaffected by a later setOperations().
    std::vector<Item> chosen;
    for (const Item& item : items)
        if (ticks.contains(item.id))
            chosen.push_back(item);
    return chosen;
}

QString OperationSelection::totalsText() const
{
    // The types in the order they first come in the list, each with its count and its exact sum.
    QStringList types;
    // The map sorts by name, so `types` keeps the order of appearance. Amounts are collected and
    // summed in one call: two ticked operations of type T give "T (2) : " and their sum.
    std::map<QString, std::vector<double>> amounts;
    for (const Item& item : ticked()) {
        if (!amounts.contains(item.type))
            types << item.type;
        amounts[item.type].push_back(item.amount);
    }
    QStringList parts;
    for (const QString& type : types) {
        const std::vector<double>& sums = amounts[type];
        parts << QStringLiteral("%1 (%2) : %3").arg(type).arg(sums.size()).arg(text_format::exactAmountSum(sums));
    }
    return parts.join(QStringLiteral(" · "));
}

QString OperationSelection::countText() const
{
    if (ticks.empty())
        return QStringLiteral("Aucune opération cochée");
    const QString count = ticks.size() == 1 ? QStringLiteral("1 opération cochée")
                                            : QStringLiteral("%1 opérations cochées").arg(ticks.size());
    return count + QStringLiteral(" · ") + totalsText();
}

// Holds back setTicked() and setAllTicked() only; setOutcome() still works, so results can come in
// and drop ticks while locked.
void OperationSelection::setLocked(bool lock)
{
    if (locked == lock)
        return;
    locked = lock;
    emit changed();
}

void OperationSelection::setOutcome(qint64 id, Outcome outcome, const QString& message)
{
    // None is stored as an absent entry, which makes the operation tickable again if it is listed.
    // The message is shown only for Refused.
    if (outcome == Outcome::None)
        outcomes.erase(id);
    else
        outcomes[id] = {outcome, message};
    // Once its decision has ended it is no longer chosen: a second "Valider la sélection" does not
    // send it again. One that never left stays ticked.
    if (outcome != Outcome::None && outcome != Outcome::Sending)
        ticks.erase(id);
    emit changed();
}

OperationSelection::Outcome OperationSelection::outcome(qint64 id) const
{
    const auto found = outcomes.find(id);
    return found == outcomes.end() ? Outcome::None : found->second.first;
}

QString OperationSelection::outcomeText(qint64 id) const
{
    const auto found = outcomes.find(id);
    if (found == outcomes.end())
        return QString();
    switch (found->second.first) {
    case Outcome::None: break;
    case Outcome::Sending: return QStringLiteral("Envoi…");
    case Outcome::Approved: return QStringLiteral("Validée");
    case Outcome::Rejected: return QStringLiteral("Rejetée");
    case Outcome::Refused: return QStringLiteral("Refusée : ") + found->second.second;
    case Outcome::ToCheck: return QStringLiteral("À vérifier");
    case Outcome::NotRecorded: return QStringLiteral("Non enregistrée : vous pouvez la décider à nouveau");
    }
    return QString();
}

// Ticking or unticking clears the note, so one meant to stay must be set after such changes.
// setOutcome() leaves it alone.
void OperationSelection::setNote(const QString& text)
{
    if (noteText == text)
        return;
    noteText = text;
    emit changed();
}
