/*
 * Serves one day's journal entries as list rows, reading them in blocks of 200 when a row is first
 * asked for. show() fixes the journal, the day, the state filter and the row count; entry() then
 * finds or loads the block behind a row, and data() reads through it. The journal is kept as a
 * plain pointer and must outlive its use here. The count stays as it was until the next show().
 */
#include "journal_entry_model.h"

#include "journal/money_journal.h"
#include "values/text_format.h"

#include <algorithm>
#include <cstdlib>

JournalEntryModel::JournalEntryModel(QObject* parent) : QAbstractListModel(parent) {}

void JournalEntryModel::show(const MoneyJournal& from, const QDate& shownDay, std::optional<JournalEntry::State> only)
{
    // Cached blocks belong to the former day and filter, so they are dropped within the reset. The
    // reset also makes views forget their current row, which callers must set again.
    beginResetModel();
    journal = &from;
    day = shownDay;
    state = only;
    blocks.clear();
    count = from.countOn(day, state);
    endResetModel();
}

const JournalEntry& JournalEntryModel::entry(int row) const
{
    // Gives rows out of range an empty entry to refer to, so the method can return a reference in
    // every case.
    static const JournalEntry none;
    if (!journal || row < 0 || row >= count)
        return none;
    // Row 450 lies in block 2, at place 50; that block is read from offset 400.
    const int block = row / blockSize;
    auto found = blocks.find(block);
    if (found == blocks.end()) {
        // Room is made before loading, so the map never exceeds its limit: with blocks 0 to 11
        // held, reading block 12 drops block 0. References to entries of a dropped block dangle,
        // so a caller that keeps an entry must copy it.
        if (blocks.size() >= keptBlocks) {
            const auto farthest = std::max_element(blocks.begin(), blocks.end(), [block](const auto& a, const auto& b) {
                return std::abs(a.first - block) < std::abs(b.first - block);
            });
            blocks.erase(farthest);
        }
        found = blocks.emplace(block, journal->entriesOn(day, state, block * blockSize, blockSize)).first;
    }
    const size_t inBlock = size_t(row % blockSize);
    // The journal changed under the model (another window of the day): the page reads it again soon.
    if (inBlock >= found->second.size())
        return none;
    return found->second[inBlock];
}

int JournalEntryModel::rowOf(qint64 number) const
{
    // Loaded blocks are searched first, which spares a journal query; place 50 of block 2 gives
    // row 450.
    for (const auto& [block, entries] : blocks)
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].number == number)
                return block * blockSize + int(i);
    return journal ? journal->positionOn(day, state, number) : -1;
}

QString JournalEntryModel::headline(const JournalEntry& entry)
{
    QString text = JournalEntry::kindLabel(entry.kind);
    if ((entry.kind == JournalEntry::Kind::Approval || entry.kind == JournalEntry::Kind::Rejection)
        && !entry.operationType.isEmpty())
        text += QStringLiteral(" · ") + entry.operationType;
    // A zero amount is left out only for approvals and rejections; a deposit of 0 still shows its
    // amount.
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
    // The client's number is a last resort, used when nothing above could name the entry.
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
    return parent.isValid() ? 0 : count;
}

QVariant JournalEntryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count)
        return {};
    const JournalEntry& shownEntry = entry(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QStringList({numberAndTime(shownEntry), headline(shownEntry), subject(shownEntry), shownEntry.stateText()})
            .join(QStringLiteral(", "));
    return {};
}
