#pragma once

#include <QHash>
#include <QPersistentModelIndex>
#include <QStringList>

class QAbstractItemView;
class QFontMetrics;
class QHelpEvent;

// For a delegate that paints texts cut short with "…": remembers, row by row, the texts it cut while
// painting, and shows them whole in a tooltip over that row. A row whose texts all fit shows none.
class ElisionTips {
public:
    // Before a row is painted: it has cut nothing yet.
    void startRow(const QModelIndex& index) const;
    // `text` fitted to `width`, remembered whole for the row when it had to be cut.
    QString elided(const QModelIndex& index, const QFontMetrics& metrics, const QString& text, int width) const;
    // The texts of the row that were cut, in the order painted.
    QStringList cutTexts(const QModelIndex& index) const { return cut.value(index); }
    // For the delegate's helpEvent: shows the row's cut texts, or hides the tooltip. True when handled.
    bool showFor(QHelpEvent* event, QAbstractItemView* view, const QModelIndex& index) const;

private:
    mutable QHash<QPersistentModelIndex, QStringList> cut;
};
