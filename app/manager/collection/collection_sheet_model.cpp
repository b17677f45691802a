#include "collection_sheet_model.h"

#include "manager/typed_number.h"
#include "values/text_format.h"

#include <algorithm>

using Outcome = CollectionLine::Outcome;

CollectionSheetModel::CollectionSheetModel(std::vector<CollectionLine> lines, QObject* parent)
    : QAbstractListModel(parent), lines(std::move(lines))
{
}

bool CollectionSheetModel::isEditable(int row) const
{
    const CollectionLine& at = line(row);
    return !sending && at.cardId && at.clientId && !at.isRecorded() && at.outcome != Outcome::Sending;
}

QString CollectionSheetModel::problem(int row) const
{
    const CollectionLine& at = line(row);
    if (!at.cardId || !at.clientId)
        return QStringLiteral("Carte ou titulaire sans identifiant : dépôt impossible.");
    return typed_number::whyNotAnAmount(at.amountText);
}

bool CollectionSheetModel::setAmountText(int row, const QString& text)
{
    if (!isEditable(row))
        return false;
    CollectionLine& at = lines[size_t(row)];
    at.amountText = text;
    at.touched = true;
    // Typing is paying, but a line whose last request may have been recorded is ticked by hand
    // only, once the manager has checked it.
    if (!problem(row).isEmpty())
        at.ticked = false;
    else if (at.outcome != Outcome::Unknown)
        at.ticked = true;
    changed(row);
    return true;
}

bool CollectionSheetModel::toggleTick(int row)
{
    if (!isEditable(row))
        return false;
    CollectionLine& at = lines[size_t(row)];
    at.touched = true;
    if (!at.ticked && !problem(row).isEmpty()) {
        changed(row); // says why
        return false;
    }
    at.ticked = !at.ticked;
    at.wasUnknown = at.ticked && at.outcome == Outcome::Unknown;
    changed(row);
    return true;
}

std::vector<int> CollectionSheetModel::rowsToSend() const
{
    std::vector<int> rows;
    for (int row = 0; row < rowCount(); ++row) {
        const CollectionLine& at = line(row);
        if (at.ticked && !at.isRecorded() && at.outcome != Outcome::Sending && problem(row).isEmpty())
            rows.push_back(row);
    }
    return rows;
}

double CollectionSheetModel::amountOf(int row) const
{
    return typed_number::read(line(row).amountText);
}

QString CollectionSheetModel::tickedSumText() const
{
    std::vector<double> amounts;
    for (const int row : rowsToSend())
        amounts.push_back(amountOf(row));
    return text_format::exactAmountSum(amounts);
}

QString CollectionSheetModel::recordedSumText() const
{
    std::vector<double> amounts;
    for (const CollectionLine& at : lines)
        for (const CollectionLine::Send& send : at.sends)
            if (send.isRecorded())
                amounts.push_back(send.amount);
    return text_format::exactAmountSum(amounts);
}

int CollectionSheetModel::recordedCount() const
{
    int count = 0;
    for (const CollectionLine& at : lines)
        count += at.recordings();
    return count;
}

int CollectionSheetModel::countOf(Outcome outcome) const
{
    return int(std::count_if(lines.begin(), lines.end(),
                             [outcome](const CollectionLine& at) { return at.outcome == outcome; }));
}

bool CollectionSheetModel::anySent() const
{
    return std::any_of(lines.begin(), lines.end(), [](const CollectionLine& at) { return at.outcome != Outcome::None; });
}

void CollectionSheetModel::setSending(bool on)
{
    sending = on;
    if (!lines.empty())
        emit dataChanged(index(0), index(rowCount() - 1));
}

void CollectionSheetModel::setOutcome(int row, Outcome outcome, const QString& refusal, qint64 entry)
{
    CollectionLine& at = lines[size_t(row)];
    if (outcome == Outcome::Sending)
        at.sentAmount = amountOf(row);
    at.outcome = outcome;
    at.refusal = outcome == Outcome::Refused || outcome == Outcome::NotSent ? refusal : QString();
    if (outcome == Outcome::Recorded || outcome == Outcome::Refused || outcome == Outcome::Unknown)
        at.sends.push_back({at.sentAmount, outcome, at.refusal, entry});
    // An unknown line goes again only when the manager, having checked, ticks it again. A refused
    // line, or one that never left, stays ticked as typed.
    if (outcome == Outcome::Unknown)
        at.ticked = false;
    if (outcome != Outcome::Sending)
        at.wasUnknown = false;
    changed(row);
}

QString CollectionSheetModel::outcomeText(const CollectionLine& at)
{
    switch (at.outcome) {
    case Outcome::None: return QString();
    case Outcome::Sending: return QStringLiteral("Envoi en cours…");
    case Outcome::Recorded: return QStringLiteral("Enregistré");
    case Outcome::Refused: return QStringLiteral("Refusé : ") + at.refusal;
    case Outcome::Unknown: return QStringLiteral("Résultat inconnu : vérifiez avant de recommencer.");
    case Outcome::NotSent:
        return at.refusal.isEmpty() ? QStringLiteral("Non envoyé : le serveur est injoignable.")
                                    : QStringLiteral("Non envoyé. ") + at.refusal;
    case Outcome::Verified: return QStringLiteral("Enregistré (vérifié)");
    case Outcome::NotRecorded: return QStringLiteral("Non enregistré : vous pouvez le renvoyer.");
    }
    return QString();
}

bool CollectionSheetModel::settle(qint64 entry, bool recorded)
{
    for (int row = 0; row < rowCount(); ++row) {
        CollectionLine& at = lines[size_t(row)];
        for (CollectionLine::Send& send : at.sends) {
            if (send.entry != entry || send.outcome != Outcome::Unknown)
                continue;
            send.outcome = recorded ? Outcome::Verified : Outcome::NotRecorded;
            // The line itself shows the verdict while that sending is its last word.
            if (at.outcome == Outcome::Unknown && &send == &at.sends.back()) {
                at.outcome = send.outcome;
                at.ticked = false;
                at.wasUnknown = false;
            }
            changed(row);
            return true;
        }
    }
    return false;
}

int CollectionSheetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(lines.size());
}

QVariant CollectionSheetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const CollectionLine& at = line(row);
    switch (role) {
    case Qt::DisplayRole: return at.holderName;
    case CurrentProblemRole: return at.touched && !at.ticked && isEditable(row) ? problem(row) : QString();
    case Qt::AccessibleTextRole: {
        // What the eye reads along the line, in the same order.
        QStringList said{at.holderName,
                         QStringLiteral("code ") + at.holderCode,
                         QStringLiteral("carte ") + (at.cardCode + u' ' + at.cardName).trimmed(),
                         QStringLiteral("attendu ") + text_format::amountText(at.expected),
                         QStringLiteral("montant ") + at.amountText,
                         at.ticked ? QStringLiteral("payé") : QStringLiteral("non payé")};
        const QString problemText = data(index, CurrentProblemRole).toString();
        if (!problemText.isEmpty())
            said << problemText;
        if (at.outcome != Outcome::None)
            said << outcomeText(at);
        return said.join(QStringLiteral(", "));
    }
    default: return {};
    }
}

void CollectionSheetModel::changed(int row)
{
    emit dataChanged(index(row), index(row));
    emit totalsChanged();
}
