#pragma once

#include <QFrame>
#include <QPointer>

class BusyButton;
class OperationSelection;
class QLabel;
class QPushButton;

// The bar under the operation cards while some are ticked: how many and their totals per type, then
// how far their decision in one go has come and what it came to, and "Rejeter la sélection" and
// "Valider la sélection". The count is a notification: a screen reader says it as it changes.
class SelectionBar : public QFrame {
    Q_OBJECT
public:
    SelectionBar(OperationSelection& selection, QWidget* parent = nullptr);

    QLabel* countLabel() const { return count; }
    QLabel* noteLabel() const { return note; }
    QPushButton* rejectButton() const { return reject; }
    BusyButton* approveButton() const { return approve; }

signals:
    // "Valider la sélection" (true) or "Rejeter la sélection" (false).
    void decisionRequested(bool approve);

private:
    void update();

    QPointer<OperationSelection> selection;
    QLabel* count;
    QLabel* note;
    QPushButton* reject;
    BusyButton* approve;
    bool approving = true;
};
