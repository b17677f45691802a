#pragma once

#include "ui/elision_tips.h"

#include <QAbstractItemDelegate>
#include <QFont>

// Paints one line of a collection sheet, as a row of a table: the "payé" tick, the holder's name
// above the codes of the holder and the card, the expected amount, the amount box, and under them
// the line's outcome or why its amount cannot be ticked. The line the keyboard is on is tinted; its
// amount box is covered by the sheet's one amount editor.
class CollectionLineDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 76;
    static constexpr int sidePadding = 16;
    static constexpr int tickSize = 24;
    static constexpr int tickColumn = 36; // the tick, centred under its column title
    static constexpr int expectedWidth = 120;
    static constexpr int amountWidth = 150;
    static constexpr int columnGap = 16;

    explicit CollectionLineDelegate(QObject* parent = nullptr);

    // Where the tick and the amount box of the line drawn in `row` (the item's rectangle) are.
    static QRect tickRect(const QRect& row);
    static QRect amountRect(const QRect& row);
    static QRect expectedRect(const QRect& row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    QFont nameFont;
    QFont detailFont;
    QFont amountFont;
    QFont statusFont;
    ElisionTips tips;
};
