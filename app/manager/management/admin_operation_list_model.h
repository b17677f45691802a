#pragma once

#include "manager/management/operation_selection.h"
#include "tontine_api/json.h"

#include <QAbstractListModel>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

// The operation records as the server listed them, as rows for a list view, with the one operation
// whose decision is under way marked busy, and each operation's tick and outcome as `selection` holds
// them.
class AdminOperationListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        HeadlineRole = Qt::UserRole + 1, // "TYPE · N FCFA"
        ClientRole,                      // the client's name, or "Client non renseigné"
        StatusRole,                      // "État : …"
        DecidableRole,                   // bool: the record has what a decision needs
        BusyRole,                        // bool: its decision is under way
        TickableRole,                    // bool: it can be ticked for a decision in one go
        TickedRole,                      // bool: it is ticked
        OutcomeRole,                     // its decision's outcome in one go: "Validée", "Refusée : …", …
        OutcomeKindRole,                 // the same as an OperationSelection::Outcome
    };

    explicit AdminOperationListModel(std::shared_ptr<const std::vector<Json>> operations, QObject* parent = nullptr);

    // Shows the ticks and outcomes of `selection` (none: no ticks).
    void setSelection(OperationSelection* selection);
    OperationSelection* selection() const { return chosen; }
    // The id a decision on this record is sent with: an integer "id" beside a numeric "amount".
    static std::optional<qint64> decisionIdOf(const Json& operation);

    // Shows these records instead; the busy mark stays with its "id".
    void setOperations(std::shared_ptr<const std::vector<Json>> records);
    // The "id" of a row when the operation can be decided: an integer "id" and a numeric "amount".
    std::optional<qint64> decisionId(int row) const;
    // The record of the operation with this decision "id", if the list holds it.
    std::optional<Json> recordWithId(qint64 id) const;
    // Moves the busy mark to the operation with this "id" (none clears it).
    void setDecidingId(std::optional<qint64> id);
    std::optional<qint64> decidingId() const { return deciding; }

    static QString headline(const Json& operation);
    // "État : …"
    static QString statusText(const Json& operation);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    int rowOf(std::optional<qint64> id) const;
    void readIds();

    std::shared_ptr<const std::vector<Json>> operations;
    // The decision id of each row, read once: painting and layout ask for it often.
    std::vector<std::optional<qint64>> ids;
    std::optional<qint64> deciding;
    QPointer<OperationSelection> chosen;
};
