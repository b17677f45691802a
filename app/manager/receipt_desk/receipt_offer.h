#pragma once

#include "receipts/receipt.h"
#include "tontine_api/json.h"

#include <QString>
#include <QUrl>

#include <functional>

class MoneyJournal;
class QWidget;
struct JournalEntry;

// Who records, and how a saved receipt opens: made where the manager signs in and handed down to
// every page that offers a receipt.
struct ReceiptDesk {
    // The manager signed in, named on receipts.
    QString managerName;
    // Opens a saved receipt (the program's URL launcher); false when it could not. None: not opened.
    std::function<bool(const QUrl&)> openFile;
};

// The receipt a manager may ask for once an operation is recorded: the snack bar that tells it offers
// "Reçu", which numbers the receipt in the journal (once) and opens the receipt dialog. Nothing here
// runs for a refused operation or one whose outcome is unknown: the pages call it on a recorded one
// only, and the journal numbers only an entry it holds as recorded.
namespace receipt_offer {

inline const QString actionText = QStringLiteral("Reçu");

// `facts` with the client's name and code, as the client record gives them.
Receipt forClient(Receipt facts, const Json& client);

// Shows `message` with the action "Reçu" for the journal's entry `entry`. The receipt names the
// desk's manager.
void show(QWidget* page, const QString& message, Receipt facts, const ReceiptDesk& desk, MoneyJournal& journal,
          qint64 entry);

// Opens the receipt dialog of `entry`, numbering it the first time: with `facts` over the journal's,
// the desk's manager when `entry` is theirs. False when the entry may have no receipt or the journal
// could not number it (the manager is told on `page`).
bool open(QWidget* page, const JournalEntry& entry, Receipt facts, const ReceiptDesk& desk, MoneyJournal& journal);

}
