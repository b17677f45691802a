#pragma once

#include "journal/day_close.h"
#include "receipts/close_sheet.h"

// A day's close as its page and its CSV file show it, every line in French.
namespace day_close_sheet {

// `managerName`: the manager as the program names them (their identifier when empty).
CloseSheet of(const DayClose& close, const QString& companyName, const QString& managerName);
// "Dépôt n° 12 du 31/12/2026 · Awa Diallo · A12".
QString itemText(const DayClose::Item& item);

}
