#pragma once

#include "receipts/receipt.h"
#include "receipts/receipt_document.h"
#include "ui/dialogs.h"

#include <QUrl>

#include <functional>
#include <optional>

class QLabel;

// A receipt on screen as it will print (its first page), with its two ways out: "Enregistrer en PDF"
// writes it into the user's Documents folder and opens it; "Imprimer" asks the system's print dialog
// for a printer. "Fermer" closes it. The snack bar says what became of the file.
class ReceiptDialog : public dialogs::Frame {
    Q_OBJECT
public:
    // Opens a saved receipt; false when it could not. None: the receipt is saved and not opened.
    using FileOpener = std::function<bool(const QUrl&)>;

    // The receipt of one recorded operation.
    ReceiptDialog(QWidget* page, Receipt facts, FileOpener openFile);
    // Any receipt: the round of a collection.
    ReceiptDialog(QWidget* page, ReceiptDocument document, FileOpener openFile);

    // The facts of a single operation's receipt; empty for another.
    const Receipt& facts() const { return receipt; }
    const ReceiptDocument& document() const { return pages; }
    QPushButton* printButton() const { return print; }
    // Where "Enregistrer en PDF" writes: the Documents folder, or the home folder without one.
    static QString folder();

public slots:
    // "Enregistrer en PDF".
    void accept() override;
    // "Imprimer": the print dialog, then the pages on the printer chosen.
    void printReceipt();

private:
    ReceiptDialog(QWidget* page, Receipt facts, ReceiptDocument document, FileOpener openFile);
    QImage logo() const;

    Receipt receipt;
    ReceiptDocument pages;
    FileOpener openFile;
    QLabel* preview;
    QPushButton* print;
};
