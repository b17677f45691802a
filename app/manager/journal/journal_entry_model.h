#pragma once

#include "journal/journal_entry.h"

#include <QAbstractListModel>
#include <QDate>

#include <map>
#include <optional>
#include <vector>

class MoneyJournal;

// A day's journal entries as rows for a list view: those "À vérifier" first, then the others, newest
// first; optionally only the entries of one state. The rows are read from the journal a block at a
// time, as they are painted, so a day of 10,000 entries costs what is on screen.
class JournalEntryModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit JournalEntryModel(QObject* parent = nullptr);

    // Shows the entries of `day` in `journal` (of one state only when `state` is given), read again.
    void show(const MoneyJournal& journal, const QDate& day, std::optional<JournalEntry::State> state = std::nullopt);
    const JournalEntry& entry(int row) const;
    // The row of the entry with this number, or -1.
    int rowOf(qint64 number) const;

    // "Dépôt · 5000 FCFA", "Validation · DEPOT · 5000 FCFA".
    static QString headline(const JournalEntry& entry);
    // The client and the card, loan or operation: "Awa Diallo · Carte A12".
    static QString subject(const JournalEntry& entry);
    // "N° 12 · 08:02:13"
    static QString numberAndTime(const JournalEntry& entry);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    static constexpr int blockSize = 200;
    // At most this many blocks are kept; the one farthest from the block read is let go first.
    static constexpr size_t keptBlocks = 12;

    const MoneyJournal* journal = nullptr;
    QDate day;
    std::optional<JournalEntry::State> state;
    int count = 0;
    mutable std::map<int, std::vector<JournalEntry>> blocks;
};
