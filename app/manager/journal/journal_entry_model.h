#pragma once

#include "journal/journal_entry.h"

#include <QAbstractListModel>

#include <optional>
#include <vector>

// A day's journal entries as rows for a list view: those "À vérifier" first, then the others, newest
// first; optionally only the entries of one state. Painting a row reads the entry itself.
class JournalEntryModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit JournalEntryModel(QObject* parent = nullptr);

    // Shows these entries (of one state only when `state` is given).
    void setEntries(std::vector<JournalEntry> entries, std::optional<JournalEntry::State> state = std::nullopt);
    const JournalEntry& entry(int row) const { return shown[size_t(row)]; }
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
    std::vector<JournalEntry> shown;
};
