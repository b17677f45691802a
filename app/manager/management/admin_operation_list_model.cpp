/*
 * Turns a shared, read-only vector of JSON operation records into list rows, adding to each a
 * decision id, a busy mark and the tick and outcome held by the selection object. readIds()
 * computes the ids once per vector, and entry i of `ids` belongs to record i of `operations`, so
 * the two are replaced together inside a model reset. Whatever data() says about a decision goes
 * through that id: a row without one is not busy, not tickable and has no outcome. Later changes
 * reach the views as dataChanged signals, set off by the selection or by setDecidingId().
 */
#include "admin_operation_list_model.h"

#include "manager/management/operation_selection.h"
#include "values/answer_values.h"
#include "values/text_format.h"

#include <cmath>
#include <limits>

// Both fields must pass: a record with id 7 but the amount "500" written as text gets no decision
// id.
std::optional<qint64> AdminOperationListModel::decisionIdOf(const Json& operation)
{
    const Json& id = answer_values::at(operation, "id");
    const Json& amount = answer_values::at(operation, "amount");
    if (!amount.is_number() || !std::isfinite(amount.get<double>()))
        return std::nullopt;
    // The unsigned case comes first because is_number_integer() is true for unsigned values too:
    // 9223372036854775808, one past the qint64 maximum, would otherwise turn into a negative id.
    if (id.is_number_unsigned()) {
        if (id.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(id.get<quint64>());
    }
    if (id.is_number_integer())
        return id.get<qint64>();
    // A float such as 7.0 or a text such as "7" ends here; neither is converted into an id.
    return std::nullopt;
}

AdminOperationListModel::AdminOperationListModel(std::shared_ptr<const std::vector<Json>> operations, QObject* parent)
    : QAbstractListModel(parent), operations(std::move(operations))
{
    readIds();
}

void AdminOperationListModel::setSelection(OperationSelection* selection)
{
    // Without this, the previous selection would go on triggering repaints of rows that no longer
    // show its ticks.
    if (chosen)
        disconnect(chosen, nullptr, this, nullptr);
    chosen = selection;
    if (chosen)
        connect(chosen, &OperationSelection::changed, this, [this] {
            // With no rows, index(rowCount() - 1) would be an invalid index.
            if (rowCount() > 0)
                emit dataChanged(index(0), index(rowCount() - 1),
                                 {TickableRole, TickedRole, OutcomeRole, OutcomeKindRole, Qt::AccessibleTextRole});
        });
    // No role list here, which tells the views that any role may have changed.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1));
}

void AdminOperationListModel::setOperations(std::shared_ptr<const std::vector<Json>> records)
{
    beginResetModel();
    operations = std::move(records);
    // Has to run before endResetModel(): views may ask for rows as soon as the reset ends, and
    // would get the old records' ids.
    readIds();
    endResetModel();
}

void AdminOperationListModel::readIds()
{
    ids.clear();
    ids.reserve(size_t(rowCount()));
    for (int row = 0; row < rowCount(); ++row)
        ids.push_back(decisionIdOf((*operations)[size_t(row)]));
}

std::optional<qint64> AdminOperationListModel::decisionId(int row) const
{
    if (row < 0 || size_t(row) >= ids.size())
        return std::nullopt;
    return ids[size_t(row)];
}

// Hands out a copy, so the result outlives a later setOperations(). If two rows share the id, the
// first one is returned.
std::optional<Json> AdminOperationListModel::recordWithId(qint64 id) const
{
    const int row = rowOf(id);
    if (row < 0)
        return std::nullopt;
    return (*operations)[size_t(row)];
}

QString AdminOperationListModel::headline(const Json& operation)
{
    const Json& amount = answer_values::at(operation, "amount");
    // An amount that is not a number cannot be written as a sum: the line shows "-" in its place.
    QString sum = QStringLiteral("-");
    if (amount.is_number() && std::isfinite(amount.get<double>()))
        sum = text_format::amountText(amount);
    return text_format::plainText(answer_values::at(operation, "type")) + QStringLiteral(" · ") + sum;
}

QString AdminOperationListModel::statusText(const Json& operation)
{
    return QStringLiteral("État : ") + text_format::plainText(answer_values::at(operation, "status"));
}

void AdminOperationListModel::setDecidingId(std::optional<qint64> id)
{
    if (id == deciding)
        return;
    // Looked up while `deciding` still holds the old id, so that the row losing the mark is
    // repainted as well. Moving from an id on row 1 to one on row 3 signals both rows; clearing
    // gives -1 for `after`, which is skipped.
    const int before = rowOf(deciding);
    deciding = id;
    const int after = rowOf(deciding);
    for (int row : {before, after})
        if (row >= 0)
            emit dataChanged(index(row), index(row), {BusyRole});
}

int AdminOperationListModel::rowOf(std::optional<qint64> id) const
{
    // An empty id would otherwise equal the empty decisionId() of the first row that cannot be
    // decided, and that row would be taken for a match.
    if (!id)
        return -1;
    for (int row = 0; row < rowCount(); ++row)
        if (decisionId(row) == id)
            return row;
    return -1;
}

int AdminOperationListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(operations->size());
}

QVariant AdminOperationListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Json& operation = (*operations)[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case HeadlineRole: return headline(operation);
    case ClientRole:
        return answer_values::tryText(operation, "client").value_or(QStringLiteral("Client non renseigné"));
    case StatusRole: return statusText(operation);
    case Qt::AccessibleTextRole: {
        // The card's texts, its outcome in one go, its tick, then its buttons while they can be pressed.
        QStringList said{headline(operation), data(index, ClientRole).toString(), statusText(operation)};
        if (const QString outcome = data(index, OutcomeRole).toString(); !outcome.isEmpty())
            said << outcome;
        // The tick is spoken for a row that can be ticked or already is; other rows say nothing
        // about it, rather than "Non cochée".
        if (data(index, TickableRole).toBool() || data(index, TickedRole).toBool())
            said << (data(index, TickedRole).toBool() ? QStringLiteral("Cochée") : QStringLiteral("Non cochée"));
        const bool busy = data(index, BusyRole).toBool();
        if (decisionId(index.row()) && !busy)
            said << QStringLiteral("Rejeter") << QStringLiteral("Valider");
        return said.join(QStringLiteral(", "));
    }
    case Qt::AccessibleDescriptionRole:
        if (!decisionId(index.row()))
            return QString();
        if (data(index, BusyRole).toBool())
            return QStringLiteral("Décision en cours");
        return data(index, TickableRole).toBool() ? QStringLiteral("Espace : cocher, flèche gauche : Rejeter, flèche "
                                                                   "droite : Valider, puis Entrée")
                                                  : QStringLiteral("Flèche gauche : Rejeter, flèche droite : Valider, "
                                                                   "puis Entrée");
    case DecidableRole: return decisionId(index.row()).has_value();
    case BusyRole: {
        const auto id = decisionId(index.row());
        // Two sources make a row busy: the single decision in `deciding`, or its turn in a batch,
        // seen as Sending. The has_value() test keeps rows without an id from matching an empty
        // `deciding`.
        return id.has_value()
               && (id == deciding || (chosen && chosen->outcome(*id) == OperationSelection::Outcome::Sending));
    }
    case TickableRole: {
        const auto id = decisionId(index.row());
        return id.has_value() && chosen && chosen->isTickable(*id);
    }
    case TickedRole: {
        const auto id = decisionId(index.row());
        return id.has_value() && chosen && chosen->isTicked(*id);
    }
    case OutcomeRole: {
        const auto id = decisionId(index.row());
        return id && chosen ? chosen->outcomeText(*id) : QString();
    }
    case OutcomeKindRole: {
        const auto id = decisionId(index.row());
        return int(id && chosen ? chosen->outcome(*id) : OperationSelection::Outcome::None);
    }
    default: return {};
    }
}
