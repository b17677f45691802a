#pragma once

#include <QFont>
#include <QStyledItemDelegate>

// Paints one journal entry as a card: its number and time, what was written and for whom, and its
// state in the state's colour.
class JournalEntryDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit JournalEntryDelegate(QObject* parent = nullptr);

    static constexpr int rowHeight = 92;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QFont smallFont;
    QFont headlineFont;
    QFont textFont;
    QFont stateFont;
};
