#pragma once

#include "receipts/receipt.h"
#include "ui/dialogs.h"

class QLabel;

// A receipt on screen as it will print, with its two ways out: "Enregistrer en PDF" writes it into the
// user's Documents folder and opens it; "Imprimer" asks the system's print dialog for a printer.
// "Fermer" closes it. The snack bar says what became of the file.
class ReceiptDialog : public dialogs::Frame {
    Q_OBJECT
public:
    ReceiptDialog(QWidget* page, Receipt facts);

    const Receipt& facts() const { return receipt; }
    QPushButton* printButton() const { return print; }
    // Where "Enregistrer en PDF" writes: the Documents folder, or the home folder without one.
    static QString folder();

public slots:
    // "Enregistrer en PDF".
    void accept() override;
    // "Imprimer": the print dialog, then the page on the printer chosen.
    void printReceipt();

private:
    QImage logo() const;

    Receipt receipt;
    QLabel* preview;
    QPushButton* print;
};
