#include "journal_entry_model.h"

#include "values/text_format.h"

#include <algorithm>

JournalEntryModel::JournalEntryModel(QObject* parent) : QAbstractListModel(parent) {}

void JournalEntryModel::setEntries(std::vector<JournalEntry> entries, std::optional<JournalEntry::State> state)
{
    beginResetModel();
    shown.clear();
    shown.reserve(entries.size());
    for (JournalEntry& entry : entries)
        if (!state || entry.state == *state)
            shown.push_back(std::move(entry));
    // What waits for a check comes first: it is what the manager has to act on.
    std::stable_sort(shown.begin(), shown.end(), [](const JournalEntry& a, const JournalEntry& b) {
        const bool aWaits = a.state == JournalEntry::State::ToCheck;
        const bool bWaits = b.state == JournalEntry::State::ToCheck;
        if (aWaits != bWaits)
            return aWaits;
        return a.number > b.number;
    });
    endResetModel();
}

int JournalEntryModel::rowOf(qint64 number) const
{
    for (size_t row = 0; row < shown.size(); ++row)
        if (shown[row].number == number)
            return int(row);
    return -1;
}

QString JournalEntryModel::headline(const JournalEntry& entry)
{
    QString text = JournalEntry::kindLabel(entry.kind);
    if ((entry.kind == JournalEntry::Kind::Approval || entry.kind == JournalEntry::Kind::Rejection)
        && !entry.operationType.isEmpty())
        text += QStringLiteral(" · ") + entry.operationType;
    if (entry.amount != 0 || entry.kind != JournalEntry::Kind::Approval && entry.kind != JournalEntry::Kind::Rejection)
        text += QStringLiteral(" · ") + text_format::amountText(entry.amount);
    return text;
}

QString JournalEntryModel::subject(const JournalEntry& entry)
{
    QStringList parts;
    if (!entry.clientName.isEmpty())
        parts << entry.clientName;
    if (!entry.cardCode.isEmpty())
        parts << QStringLiteral("Carte ") + entry.cardCode;
    if (entry.kind == JournalEntry::Kind::Repayment || entry.kind == JournalEntry::Kind::DirectLoan) {
        if (!entry.loanCode.isEmpty())
            parts << QStringLiteral("Prêt ") + entry.loanCode;
        else if (entry.loanId)
            parts << QStringLiteral("Prêt n° ") + QString::number(*entry.loanId);
    }
    if (entry.operationId)
        parts << QStringLiteral("Opération n° ") + QString::number(*entry.operationId);
    if (parts.isEmpty() && entry.clientId)
        parts << QStringLiteral("Client n° ") + QString::number(*entry.clientId);
    return parts.join(QStringLiteral(" · "));
}

QString JournalEntryModel::numberAndTime(const JournalEntry& entry)
{
    return QStringLiteral("N° ") + QString::number(entry.number) + QStringLiteral(" · ")
           + entry.sentAt.toLocalTime().time().toString(QStringLiteral("HH:mm:ss"));
}

int JournalEntryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shown.size());
}

QVariant JournalEntryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(shown.size()))
        return {};
    const JournalEntry& shownEntry = shown[size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QStringList({numberAndTime(shownEntry), headline(shownEntry), subject(shownEntry), shownEntry.stateText()})
            .join(QStringLiteral(", "));
    return {};
}
