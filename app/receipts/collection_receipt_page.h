#pragma once

#include "receipts/collection_receipt.h"
#include "receipts/receipt_document.h"

#include <QString>
#include <QStringList>

// The receipt of a collector's round on A4 pages: the program's name and logo, the title, the sheet,
// the date and time, the manager; a table of every deposit sent with its holder, card, amount and
// outcome, the unknown ones marked so that the cash can be counted against them; the totals; the
// lines for the signatures. A long round runs on over further pages, each numbered.
namespace collection_receipt_page {

inline const QString title = QStringLiteral("Reçu de collecte");

// A line's outcome as printed.
QString outcomeText(const CollectionReceipt::Line& line);
// The totals under the table, one sentence each.
QStringList totals(const CollectionReceipt& receipt);

// "Collecte_2026-12-16_11-57-03.pdf".
QString fileName(const CollectionReceipt& receipt);

ReceiptDocument document(const CollectionReceipt& receipt);

}
