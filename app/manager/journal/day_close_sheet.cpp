/*
 * Flattens a day's close into the labelled rows that its printed page and its CSV file show.
 * Totals such as the cash expected and the gap come from the close's own methods; only signs,
 * labels and the worth of each pile of notes or coins are worked out here. The close is read and
 * never changed.
 */
#include "day_close_sheet.h"

namespace day_close_sheet {

QString itemText(const DayClose::Item& item)
{
    QStringList parts;
    parts << JournalEntry::kindLabel(item.kind) + QStringLiteral(" n° %1 du ").arg(item.entry)
                 + item.day.toString(QStringLiteral("dd/MM/yyyy"));
    if (!item.client.isEmpty())
        parts << item.client;
    if (!item.reference.isEmpty())
        parts << item.reference;
    return parts.join(QStringLiteral(" · "));
}

CloseSheet of(const DayClose& close, const QString& companyName, const QString& managerName)
{
    CloseSheet sheet;
    sheet.companyName = companyName;
    sheet.workstation = close.workstation;
    sheet.manager = managerName.isEmpty() ? close.manager : managerName + QStringLiteral(" (") + close.manager + u')';
    sheet.day = close.day;
    sheet.number = close.number;
    sheet.closedAt = close.closedAt;
    sheet.checkValue = close.checkValue;
    sheet.receipts = int(close.receipts.size());
    if (close.lastReceipt)
        sheet.lastReceipt = close.lastReceipt->first;
    sheet.openingCash = close.openingCash;
    for (const DayClose::Line& line : close.lines) {
        // The heading gives the direction: deposits and repayments keep their sum, any other
        // heading has it negated, so 5000 becomes -5000.
        const int sign =
            line.heading == DayClose::Heading::Deposits || line.heading == DayClose::Heading::Repayments ? 1 : -1;
        sheet.movements.append({DayClose::headingLabel(line.heading), line.count, sign * line.sum});
    }
    // A correction is a single entry, so -1, which no real count can be, fills the place of the
    // count.
    for (const DayClose::Item& item : close.corrections)
        sheet.corrections.append({QStringLiteral("Correction : ") + itemText(item), -1, item.effect()});
    sheet.expected = close.expected();
    for (const DayClose::Item& item : close.waiting)
        sheet.waiting.append({itemText(item), -1, item.amount});
    sheet.waitingSum = close.waitingSum();
    // Quantities are matched to denominations by position, so both lists must keep the same order
    // and length. The product is taken as a double: 3 notes of 10000 give 30000.
    for (std::size_t k = 0; k < close.count.denominations.size(); ++k)
        sheet.count.append({close.count.denominations[k].label(), close.count.quantities[k],
                            double(close.count.denominations[k].value) * close.count.quantities[k],
                            close.count.denominations[k].coin});
    sheet.counted = close.count.total();
    sheet.gap = close.gap();
    sheet.reason = close.reason;
    return sheet;
}

}
