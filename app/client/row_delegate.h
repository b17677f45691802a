#pragma once

#include "ui/elision_tips.h"

#include <QFont>
#include <QStyledItemDelegate>

class QListView;

// Paints one row of a client list as a white rounded card: the icon in a tinted circle, the title in
// bold, the lines under it in grey (with room for `minimumLines` at least) and the trailing text at
// the end.
class RowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    RowDelegate(int minimumLines, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The texts of a row that were cut short to fit, whole in a tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // A list view over `model` painted by this delegate, transparent over the page, read-only.
    static QListView* listView(QAbstractItemModel* model, int minimumLines, QWidget* parent = nullptr);

private:
    int minimumLines;
    QFont titleFont;
    QFont lineFont;
    QFont trailingFont;
    QFont iconFont;
    // Measured once: the list asks every row's size on each layout.
    int titleHeight;
    int lineSpacing;
    ElisionTips tips;
};
