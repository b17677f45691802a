/*
 * Shows a shared JSON array of operations as list rows. Texts are made from the JSON at each
 * request, while the ids that can be decided on are extracted once at construction and kept by row
 * number, so the array must keep its length and order. That id list then answers whether a row is
 * decidable, whether it is busy and which rows to announce when the id being decided changes.
 */
#include "admin_operation_list_model.h"

#include "ui/text_format.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace {

// The result points into the record, or to a shared null when the key is absent or the record is
// not an object, so the record must outlive it.
const Json& field(const Json& record, const char* key)
{
    static const Json none;
    if (!record.is_object())
        return none;
    const auto found = record.find(key);
    return found == record.end() ? none : *found;
}

std::optional<qint64> idOf(const Json& operation)
{
    const Json& id = field(operation, "id");
    const Json& amount = field(operation, "amount");
    if (!amount.is_number() || !std::isfinite(amount.get<double>()))
        return std::nullopt;
    // Tested first because is_number_integer also holds for unsigned values. The range check
    // precedes the cast: 9223372036854775808 is one too large and gives no id.
    if (id.is_number_unsigned()) {
        if (id.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(id.get<quint64>());
    }
    if (id.is_number_integer())
        return id.get<qint64>();
    return std::nullopt;
}

}

AdminOperationListModel::AdminOperationListModel(std::shared_ptr<const Json> operations, QObject* parent)
    : QAbstractListModel(parent), operations(std::move(operations))
{
    // The parameter has been moved from by now, so the rows are read through the member.
    ids.reserve(size_t(rowCount()));
    for (int row = 0; row < rowCount(); ++row)
        ids.push_back(idOf((*this->operations)[size_t(row)]));
}

std::optional<qint64> AdminOperationListModel::decisionId(int row) const
{
    if (row < 0 || size_t(row) >= ids.size())
        return std::nullopt;
    return ids[size_t(row)];
}

QString AdminOperationListModel::headline(const Json& operation)
{
    const Json& amount = field(operation, "amount");
    // An amount that is not a number cannot be written as a sum: the line shows "-" in its place.
    QString sum = QStringLiteral("-");
    if (amount.is_number() && std::isfinite(amount.get<double>()))
        sum = text_format::amountText(amount);
    return text_format::plainText(field(operation, "type")) + QStringLiteral(" · ") + sum;
}

void AdminOperationListModel::setDecidingId(std::optional<qint64> id)
{
    if (id == deciding)
        return;
    // The old row must be found before the id is overwritten. Going from an id in row 0 to one in
    // row 3 announces both rows; -1 is skipped.
    const int before = rowOf(deciding);
    deciding = id;
    const int after = rowOf(deciding);
    for (int row : {before, after})
        if (row >= 0)
            emit dataChanged(index(row), index(row), {BusyRole});
}

int AdminOperationListModel::rowOf(std::optional<qint64> id) const
{
    // Two empty optionals compare equal, so without this an empty id would match the first row
    // that has no id.
    if (!id)
        return -1;
    for (int row = 0; row < rowCount(); ++row)
        if (decisionId(row) == id)
            return row;
    return -1;
}

int AdminOperationListModel::rowCount(const QModelIndex& parent) const
{
    // Anything but an array counts as no rows, which keeps the lookups by position valid.
    return parent.isValid() || !operations->is_array() ? 0 : int(operations->size());
}

QVariant AdminOperationListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Json& operation = (*operations)[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case HeadlineRole:
        return headline(operation);
    case ClientRole:
        return text_format::textOr(operation, "client", QStringLiteral("Client non renseigné"));
    case StatusRole:
        return QStringLiteral("État : ") + text_format::plainText(field(operation, "status"));
    case DecidableRole:
        return decisionId(index.row()).has_value();
    case BusyRole: {
        const auto id = decisionId(index.row());
        // The has_value test keeps rows without an id from looking busy while nothing is being
        // decided.
        return id.has_value() && id == deciding;
    }
    default:
        return {};
    }
}
