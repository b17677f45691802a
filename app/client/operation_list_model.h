#pragma once

#include "tontine_api/json.h"

#include <QAbstractListModel>
#include <QStringList>

#include <vector>

// The client's operations as rows ready to paint: the texts are worked out once, when the answer
// arrives, so drawing a row costs only what is on screen.
class OperationListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        SubtitleRole = Qt::UserRole + 1, // the lines under the title, joined by line breaks
        AmountRole,                      // the amount text at the row's end
        IconRole,                        // the leading arrow's icon name
    };

    struct Row {
        QString title;
        QStringList lines;
        QString amount;
        bool withdrawal = false;
    };

    explicit OperationListModel(QObject* parent = nullptr);

    // The rows of an answer's list, in its order. An element that cannot be shown is a TypeFailure.
    static std::vector<Row> rowsFrom(const Json& operations);
    static Row rowFrom(const Json& operation);
    void setRows(std::vector<Row> rows);
    const Row& row(int index) const { return rows.at(index); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<Row> rows;
};
