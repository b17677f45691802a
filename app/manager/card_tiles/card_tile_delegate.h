#pragma once

#include "ui/elision_tips.h"

#include <QStyledItemDelegate>

struct CardTile;

// Paints a CardTile row as a white rounded card: header (avatar, title, subtitle, amount), a divider,
// three facts in equal shares and the optional footer line. Only the rows on screen are painted.
class CardTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CardTileDelegate(bool clickable, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The texts of a row that were cut short to fit, whole in a tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The height of a tile with or without its footer line, gap below included.
    int tileHeight(bool withFooter) const;
    // Space left between two tiles.
    static constexpr int gap = 16;

private:
    bool clickable;
    ElisionTips tips;
};
