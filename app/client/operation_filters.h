#pragma once

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

// The filters of the client's operations list: one card and a period; none means no bound.
struct OperationFilters {
    std::optional<qint64> cardId;
    std::optional<QDate> startDate;
    std::optional<QDate> endDate;

    bool any() const { return cardId || startDate || endDate; }
};

// One card the list can be narrowed to, as the drop-down offers it.
struct FilterCard {
    qint64 id;
    QString text; // "code — name"
};
