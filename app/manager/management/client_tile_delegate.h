#pragma once

#include "ui/elision_tips.h"

#include <QAbstractItemDelegate>
#include <QFont>

// Paints one client tile: a white rounded card with a round person avatar, the client's name, the
// code and alias line, and a card icon at the end. Every tile has the same height.
class ClientTileDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    // Height of a tile and of the gap under it.
    static constexpr int tileHeight = 72;
    static constexpr int gap = 10;
    static constexpr int rowHeight = tileHeight + gap;

    explicit ClientTileDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The texts of a row that were cut short to fit, whole in a tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    QFont titleFont;
    QFont detailFont;
    QFont iconFont;
    QFont avatarFont;
    ElisionTips tips;
};
