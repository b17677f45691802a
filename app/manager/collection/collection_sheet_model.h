#pragma once

#include "manager/collection/collection_line.h"

#include <QAbstractListModel>

#include <vector>

// The lines of a collection sheet, one per card, painted by CollectionLineDelegate. It keeps the
// rules of a line: an amount that is not one cannot be ticked and says why; typing an amount ticks
// the line, except one whose last outcome is unknown, which goes again only when the manager ticks
// it himself; a recorded line, or one being sent, no longer changes; the whole sheet is read-only
// while a round is being sent.
class CollectionSheetModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { LineRole = Qt::UserRole + 1, CurrentProblemRole };

    explicit CollectionSheetModel(std::vector<CollectionLine> lines, QObject* parent = nullptr);

    const CollectionLine& line(int row) const { return lines.at(size_t(row)); }

    // The typed text of the amount; false when the line cannot change.
    bool setAmountText(int row, const QString& text);
    // Space or a click on the tick; false when the line cannot change.
    bool toggleTick(int row);
    bool isEditable(int row) const;

    // Why the line cannot be ticked as it stands, or empty.
    QString problem(int row) const;
    // The text of a line's outcome as the sheet shows it, or empty.
    static QString outcomeText(const CollectionLine& line);

    // The lines "Enregistrer" sends: ticked, not recorded, with an amount that may be sent.
    std::vector<int> rowsToSend() const;
    double amountOf(int row) const;
    int tickedCount() const { return int(rowsToSend().size()); }
    // The sum of the ticked amounts exactly as they will be sent ("8500.5 FCFA"), never rounded.
    QString tickedSumText() const;
    // The deposits recorded by this sheet so far, every sending counted, and their exact sum.
    int recordedCount() const;
    QString recordedSumText() const;
    int countOf(CollectionLine::Outcome outcome) const;
    // The lines sent by this sheet so far (with an outcome other than none).
    bool anySent() const;

    void setSending(bool sending);
    bool isSending() const { return sending; }
    // `refusal`: the server's message for a refused line, why nothing was sent for a line not sent.
    // `entry`: the sending's number in the journal.
    void setOutcome(int row, CollectionLine::Outcome outcome, const QString& refusal = QString(), qint64 entry = 0);
    // The journal settled the unknown sending `entry`: the server holds it (`recorded`) or not. False
    // when no sending of this sheet is that entry.
    bool settle(qint64 entry, bool recorded);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

signals:
    // The ticked lines, their sum or an outcome changed.
    void totalsChanged();

private:
    void changed(int row);

    std::vector<CollectionLine> lines;
    bool sending = false;
};
