#pragma once

#include <QStyledItemDelegate>

// Paints the rows of the collection's choices: a section heading ("Groupes"), or a group or a
// periodicity with its count of cards and an arrow that says it opens. A row is a heading when its
// item cannot be selected.
class CollectionChoiceDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 60;
    // The item data role holding a choice's count text ("12 cartes").
    static constexpr int CountRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
