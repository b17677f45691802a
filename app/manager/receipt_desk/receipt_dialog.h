#pragma once

#include "receipts/receipt.h"
#include "receipts/receipt_document.h"
#include "ui/dialogs.h"

#include <QUrl>

#include <functional>
#include <optional>

class MoneyJournal;
class QComboBox;
class QLabel;
class QScrollArea;

// A receipt on screen as it will print (its first page), with its two ways out: "Enregistrer en PDF"
// writes it into the user's Documents folder and opens it; "Imprimer" asks the system's print dialog
// for a printer. "Fermer" closes it. The snack bar says what became of the file.
//
// A numbered receipt (one the journal keeps) offers its layouts, an A5 sheet or a receipt printer's
// roll of 80 or 58 mm, and the choice is kept for this workstation. Each time it goes out the journal
// notes it first: the first is the ORIGINAL, every later one a DUPLICATA with the same number.
class ReceiptDialog : public dialogs::Frame {
    Q_OBJECT
public:
    // Opens a saved receipt; false when it could not. None: the receipt is saved and not opened.
    using FileOpener = std::function<bool(const QUrl&)>;

    // The receipt of one recorded operation, numbered in `journal` under `subject`.
    ReceiptDialog(QWidget* page, Receipt facts, MoneyJournal& journal, QString subject, FileOpener openFile);
    // The receipt of one operation, not numbered.
    ReceiptDialog(QWidget* page, Receipt facts, FileOpener openFile);
    // Any receipt: the round of a collection.
    ReceiptDialog(QWidget* page, ReceiptDocument document, FileOpener openFile);
    // A receipt of one layout numbered in `journal` under `subject`, made as each copy: a collector's
    // round.
    using Copies = std::function<ReceiptDocument(Receipt::Copy copy)>;
    ReceiptDialog(QWidget* page, Copies copies, Receipt::Copy first, MoneyJournal& journal, QString subject,
                  FileOpener openFile);

    // The facts of a single operation's receipt as first shown; empty for another.
    const Receipt& facts() const { return receipt; }
    // What goes out next: the original until it went out once, then a duplicate.
    const ReceiptDocument& document() const { return pages; }
    QPushButton* printButton() const { return print; }
    // The layouts' choice; none for a receipt of one layout only.
    QComboBox* layoutBox() const { return layoutChoice; }
    ReceiptLayout layout() const { return chosenLayout; }
    void setLayout(ReceiptLayout layout);
    // Where "Enregistrer en PDF" writes: the Documents folder, or the home folder without one.
    static QString folder();
    // The layout this workstation's journal keeps; A5 when none.
    static ReceiptLayout keptLayout(MoneyJournal& journal);

public slots:
    // "Enregistrer en PDF".
    void accept() override;
    // "Imprimer": the print dialog, then the pages on the printer chosen.
    void printReceipt();

private:
    ReceiptDialog(QWidget* page, Receipt facts, std::optional<ReceiptDocument> document, MoneyJournal* journal,
                  QString subject, FileOpener openFile, Copies copies = {});
    ReceiptDocument made(Receipt::Copy copy) const;
    QImage logo() const;
    void showPreview();
    // Notes that the receipt goes out and makes its pages as that copy; false when the journal could
    // not note it (the manager is told).
    bool goingOut();
    void wentOut();

    Receipt receipt;
    ReceiptDocument pages;
    MoneyJournal* journal;
    const QString subject;
    ReceiptLayout chosenLayout = ReceiptLayout::A5;
    // A single operation's receipt, laid out from its facts in each layout.
    bool ofFacts;
    Receipt::Copy nextCopy;
    Copies copies;
    FileOpener openFile;
    QComboBox* layoutChoice = nullptr;
    QScrollArea* scroller;
    QLabel* preview;
    QPushButton* print;
};
