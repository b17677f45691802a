#pragma once

#include <QAbstractListModel>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// Rows of a client list, ready to paint: each row's texts are worked out once, when the answer
// arrives or when the row is first asked for, so drawing costs only the rows on screen however long
// the list.
class RowListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        SubtitleRole = Qt::UserRole + 1, // the lines under the title, joined by line breaks
        TrailingRole,                    // the text at the row's end (an amount), or empty
        IconRole,                        // the leading icon's name
        LineCountRole,                   // how many lines the subtitle takes
    };

    struct Row {
        QString icon;
        QString title;
        QStringList lines;
        QString trailing;
    };

    explicit RowListModel(std::vector<Row> rows, QObject* parent = nullptr);
    // `count` rows, row `i` made by `make(i)` the first time it is asked for; `make` must not fail.
    RowListModel(int count, std::function<Row(int)> make, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const Row& rowAt(int row) const;
    // What a screen reader says of a row: every text it shows, joined by commas.
    static QString accessibleText(const Row& row);

    std::function<Row(int)> make;
    mutable std::vector<std::optional<Row>> rows;
};
