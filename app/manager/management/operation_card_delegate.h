#pragma once

#include "ui/elision_tips.h"

#include <QAbstractItemDelegate>
#include <QFont>

// Paints one operation card: a tick for a decision in one go, the type and amount, the client, the
// state, and for an operation that can be decided the buttons "Rejeter" (outlined) and "Valider"
// (filled), with the outcome of its decision in one go beside them. While the operation's
// decision is under way both are greyed and "Valider" shows a spinning arc instead of its text. The
// card the keyboard is on has a ring, and so has the button that Enter would press.
class OperationCardDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    enum class Button { None, Reject, Approve };

    static constexpr int gap = 12;

    explicit OperationCardDelegate(QObject* parent = nullptr);

    // The height of a card with or without its buttons, gap included.
    static int rowHeight(bool decidable);
    // Where the buttons of the card drawn in `row` (the item's rectangle) are.
    static QRect buttonRect(const QRect& row, Button button);
    static Button buttonAt(const QRect& row, const QPoint& point);
    // Where the tick of the card drawn in `row` is.
    static QRect tickRect(const QRect& row);

    // Turns the busy arc; the owner calls it from its animation timer.
    void setSpinnerAngle(int degrees) { spinnerAngle = degrees; }
    // The button of the card with the keyboard's focus that Enter presses, ringed when painted.
    void setKeyboardButton(Button button) { keyboardButton = button; }
    Button keyboardChoice() const { return keyboardButton; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The texts of a row that were cut short to fit, whole in a tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    QFont headlineFont;
    QFont textFont;
    QFont buttonFont;
    QFont outcomeFont;
    int spinnerAngle = 0;
    Button keyboardButton = Button::None;
    ElisionTips tips;
};
