#pragma once

#include <QFont>
#include <QStyledItemDelegate>

// Paints one operation as a white rounded card: the arrow in a tinted circle, the title in bold,
// the lines under it in grey (room for three at least) and the amount at the end.
class OperationRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit OperationRowDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QFont titleFont;
    QFont lineFont;
    QFont amountFont;
    QFont iconFont;
};
