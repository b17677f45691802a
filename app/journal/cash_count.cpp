/*
 * Builds the list of notes and coins a count is made of, from the built-in franc CFA list or a
 * setting's text, and adds up the counted cash. A list is fixed when a CashCount is made, and its
 * quantities follow it position by position.
 */
#include "cash_count.h"

#include <QStringList>

#include <algorithm>

QString Denomination::label() const
{
    // Thousands apart with a no-break space, as amounts are written.
    QString figures = QString::number(value);
    // Going from the right keeps the positions still to come valid: 1000000 becomes 1000 000, then
    // 1 000 000.
    for (qsizetype at = figures.size() - 3; at > 0; at -= 3)
        figures.insert(at, QChar(0x00A0));
    return (coin ? QStringLiteral("Pièce de ") : QStringLiteral("Billet de ")) + figures;
}

namespace cash_denominations {

const std::vector<Denomination>& francCfa()
{
    static const std::vector<Denomination> list{{10000, false}, {5000, false}, {2000, false}, {1000, false},
                                                {500, false},   {500, true},   {250, true},   {200, true},
                                                {100, true},    {50, true},    {25, true},    {10, true},
                                                {5, true}};
    return list;
}

std::vector<Denomination> fromSetting(const QString& setting)
{
    std::vector<Denomination> list;
    for (const QString& part : setting.split(u',', Qt::SkipEmptyParts)) {
        const QString item = part.trimmed();
        bool number = false;
        const int value = item.mid(1).toInt(&number);
        // One bad part drops the whole setting, so a count never runs on half a list.
        if (item.size() < 2 || (item[0] != u'B' && item[0] != u'P') || !number || value <= 0)
            return francCfa();
        const Denomination denomination{value, item[0] == u'P'};
        // Equality covers the coin flag too: B500 and P500 may stand together, B500 twice may not.
        if (std::find(list.begin(), list.end(), denomination) != list.end())
            return francCfa();
        list.push_back(denomination);
    }
    return list.empty() ? francCfa() : list;
}

QString settingOf(const std::vector<Denomination>& denominations)
{
    QStringList parts;
    for (const Denomination& denomination : denominations)
        parts << (denomination.coin ? u'P' : u'B') + QString::number(denomination.value);
    return parts.join(u',');
}

}

// The quantities are sized from the member, as the parameter has been moved from by then.
CashCount::CashCount(std::vector<Denomination> denominations)
    : denominations(std::move(denominations)), quantities(this->denominations.size(), 0)
{
}

void CashCount::set(std::size_t index, int quantity)
{
    // An index outside the list is ignored, and a negative quantity becomes 0.
    if (index < quantities.size())
        quantities[index] = std::max(0, quantity);
}

double CashCount::total() const
{
    double total = 0;
    // The product is made in double, so a large quantity cannot overflow an int.
    for (std::size_t k = 0; k < denominations.size(); ++k)
        total += double(denominations[k].value) * quantities[k];
    return total;
}
