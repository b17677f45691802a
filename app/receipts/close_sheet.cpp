#include "close_sheet.h"

#include "receipts/page_ink.h"
#include "values/french_words.h"
#include "values/text_format.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace close_sheet {

namespace {

using namespace page_ink;

struct Style {
    qreal width, height; // the paper, in layout units; a roll's height follows what it holds
    qreal margin;
    bool roll;
    qreal body, small, heading, title;
};

Style styleOf(Paper paper)
{
    if (paper == Paper::Roll80)
        return {80 * perMillimetre, 0, 4 * perMillimetre, true, 8, 6.5, 9, 12};
    return {210 * perMillimetre, 297 * perMillimetre, 15 * perMillimetre, false, 9.5, 7.5, 11, 17};
}

QFont font(qreal points, QFont::Weight weight = QFont::Normal)
{
    QFont result(QStringLiteral("Noto Sans"));
    result.setPixelSize(qMax(1, qRound(points * perPoint)));
    result.setWeight(weight);
    return result;
}

QString amount(double value)
{
    return text_format::amountText(value);
}

// An amount that moves the cash, with its sign: "+ 5000 FCFA", "− 1500 FCFA".
QString signedAmount(double value)
{
    if (std::round(value) == 0)
        return amount(0);
    return (value > 0 ? QStringLiteral("+\u00a0") : QStringLiteral("\u2212\u00a0")) + amount(std::abs(value));
}

QString dayText(const QDate& day)
{
    return day.toString(QStringLiteral("dd/MM/yyyy"));
}

// One block of the page: its height for a width, and how it is drawn at a place.
struct Block {
    std::function<qreal(qreal width)> height;
    std::function<void(QPainter& painter, const QRectF& box)> paint;
    // A heading stays on the page of the block after it.
    bool keepWithNext = false;
};

qreal textHeight(const QFont& face, qreal width, const QString& text, int flags = Qt::TextWordWrap)
{
    return QFontMetricsF(face).boundingRect(QRectF(0, 0, width, 1e6), flags | Qt::AlignLeft, text).height();
}

class Sheet {
public:
    Sheet(const CloseSheet& sheet, Paper paper) : sheet(sheet), style(styleOf(paper)) { build(); }

    qreal innerWidth() const { return style.width - 2 * style.margin; }

    // The blocks each page holds, laid out on pages `style.height` high (one page on a roll).
    std::vector<std::vector<std::size_t>> pages() const
    {
        std::vector<std::vector<std::size_t>> result(1);
        if (style.roll) {
            for (std::size_t k = 0; k < blocks.size(); ++k)
                result[0].push_back(k);
            return result;
        }
        const qreal room = style.height - 2 * style.margin - footHeight();
        qreal y = 0;
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            qreal needed = blocks[k].height(innerWidth());
            if (blocks[k].keepWithNext && k + 1 < blocks.size())
                needed += blocks[k + 1].height(innerWidth());
            if (y + needed > room && !result.back().empty()) {
                result.emplace_back();
                y = 0;
            }
            result.back().push_back(k);
            y += blocks[k].height(innerWidth());
        }
        return result;
    }

    qreal rollHeight() const
    {
        qreal y = 2 * style.margin + footHeight();
        for (const Block& block : blocks)
            y += block.height(innerWidth());
        return y;
    }

    void paint(QPainter& painter, const QRectF& area, int index) const
    {
        const auto laid = pages();
        if (index < 0 || index >= int(laid.size()))
            return;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.fillRect(area, Qt::white);
        const qreal scale = area.width() / style.width;
        painter.translate(area.topLeft());
        painter.scale(scale, scale);
        qreal y = style.margin;
        for (const std::size_t k : laid[std::size_t(index)]) {
            const qreal height = blocks[k].height(innerWidth());
            blocks[k].paint(painter, QRectF(style.margin, y, innerWidth(), height));
            y += height;
        }
        // The foot: what the page is, and where it is among the pages.
        const qreal pageHeight = style.roll ? rollHeight() : style.height;
        const QString foot =
            title + QStringLiteral(" · ") + numberText(sheet) + QStringLiteral(" · ") + dayText(sheet.day)
            + (laid.size() > 1 ? QStringLiteral(" · page %1/%2").arg(index + 1).arg(laid.size()) : QString());
        painter.setFont(font(style.small));
        painter.setPen(ink(blueGrey));
        painter.drawText(QRectF(style.margin, pageHeight - style.margin - footHeight() + pt(4), innerWidth(),
                                footHeight()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, foot);
        painter.restore();
    }

private:
    qreal pt(qreal points) const { return points * perPoint; }
    QColor ink(const QColor& colour) const { return style.roll ? QColor(Qt::black) : colour; }
    qreal footHeight() const { return pt(4) + textHeight(font(style.small), innerWidth(), QStringLiteral("X")) * 2; }

    void add(Block block) { blocks.push_back(std::move(block)); }

    void space(qreal points)
    {
        add({[this, points](qreal) { return pt(points); }, [](QPainter&, const QRectF&) {}});
    }

    void paragraph(const QString& text, const QFont& face, const QColor& colour, Qt::Alignment alignment = Qt::AlignLeft)
    {
        add({[face, text](qreal width) { return textHeight(face, width, text); },
             [this, face, text, colour, alignment](QPainter& painter, const QRectF& box) {
                 painter.setFont(face);
                 painter.setPen(ink(colour));
                 painter.drawText(box, int(alignment | Qt::AlignTop) | Qt::TextWordWrap, text);
             }});
    }

    void heading(const QString& text)
    {
        const QFont face = font(style.heading, QFont::Bold);
        add({[this, face, text](qreal width) { return pt(7) + textHeight(face, width, text) + pt(4); },
             [this, face, text](QPainter& painter, const QRectF& box) {
                 painter.setFont(face);
                 painter.setPen(ink(brand));
                 const qreal top = box.top() + pt(7);
                 painter.drawText(QRectF(box.left(), top, box.width(), box.height()), Qt::AlignLeft | Qt::AlignTop, text);
                 painter.fillRect(QRectF(box.left(), box.bottom() - pt(1.5), box.width(), pt(0.8)),
                                  ink(style.roll ? Qt::black : rule));
             },
             true});
    }

    // A row of three columns: the label, the count, the amount; `strong` for a total, over a rule.
    // The count's and the amount's columns, for a table `width` wide.
    qreal countWidth(qreal width) const { return style.roll ? pt(26) : qMin(pt(60), width * 0.16); }
    qreal valueWidth(qreal width) const { return style.roll ? pt(60) : qMin(pt(110), width * 0.3); }
    qreal labelWidth(qreal width) const { return width - countWidth(width) - valueWidth(width); }

    // "Nombre", "Nbre" on a roll's narrow column.
    QString countHead() const { return style.roll ? QStringLiteral("Nbre") : QStringLiteral("Nombre"); }

    void row(const QString& label, const QString& count, const QString& value, bool strong = false, bool shaded = false)
    {
        const QFont face = font(style.body, strong ? QFont::Bold : QFont::Normal);
        add({[this, face, label](qreal width) { return textHeight(face, labelWidth(width) - pt(8), label) + pt(3); },
             [this, face, label, count, value, strong, shaded](QPainter& painter, const QRectF& box) {
                 if (shaded && !style.roll)
                     painter.fillRect(box, tint);
                 if (strong)
                     painter.fillRect(QRectF(box.left(), box.top(), box.width(), pt(0.8)), ink(blueInk));
                 painter.setFont(face);
                 painter.setPen(ink(blueInk));
                 const qreal top = box.top() + pt(1.5);
                 const qreal inset = style.roll ? 0 : pt(4);
                 painter.drawText(QRectF(box.left() + inset, top, labelWidth(box.width()) - pt(8), box.height()),
                                  Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label);
                 const qreal countLeft = box.left() + labelWidth(box.width());
                 painter.drawText(QRectF(countLeft, top, countWidth(box.width()), box.height()),
                                  Qt::AlignRight | Qt::AlignTop, count);
                 painter.drawText(QRectF(countLeft + countWidth(box.width()), top, valueWidth(box.width()) - inset,
                                         box.height()),
                                  Qt::AlignRight | Qt::AlignTop, value);
             }});
    }

    void columnsHead(const QString& first, const QString& second, const QString& third)
    {
        const QFont face = font(style.small, QFont::Bold);
        add({[this, face](qreal width) { return textHeight(face, width, QStringLiteral("X")) + pt(3); },
             [this, face, first, second, third](QPainter& painter, const QRectF& box) {
                 painter.setFont(face);
                 painter.setPen(ink(blueGrey));
                 const qreal inset = style.roll ? 0 : pt(4);
                 const qreal countLeft = box.left() + labelWidth(box.width());
                 painter.drawText(QRectF(box.left() + inset, box.top(), countLeft - box.left(), box.height()),
                                  Qt::AlignLeft | Qt::AlignTop, first);
                 painter.drawText(QRectF(countLeft, box.top(), countWidth(box.width()), box.height()),
                                  Qt::AlignRight | Qt::AlignTop, second);
                 painter.drawText(QRectF(countLeft + countWidth(box.width()), box.top(),
                                         valueWidth(box.width()) - inset, box.height()),
                                  Qt::AlignRight | Qt::AlignTop, third);
             },
             true});
    }

    // The count's rows: one table on a roll; on a sheet, the notes and the coins side by side.
    void countTable()
    {
        const auto table = [this](const QList<CloseSheet::Row>& rows) {
            columnsHead(QStringLiteral("Coupure"), countHead(), QStringLiteral("Montant"));
            bool shaded = false;
            for (const CloseSheet::Row& line : rows) {
                row(line.label, QString::number(line.count), amount(line.amount), false, shaded);
                shaded = !shaded;
            }
        };
        if (style.roll) {
            table(sheet.count);
            return;
        }
        QList<CloseSheet::Row> notes, coins;
        for (const CloseSheet::Row& line : sheet.count)
            (line.coin ? coins : notes).append(line);
        std::vector<Block> kept;
        kept.swap(blocks);
        table(notes);
        std::vector<Block> left;
        left.swap(blocks);
        table(coins);
        std::vector<Block> right;
        right.swap(blocks);
        blocks.swap(kept);
        const qreal gap = pt(16);
        const auto heightOf = [](const std::vector<Block>& side, qreal width) {
            qreal height = 0;
            for (const Block& block : side)
                height += block.height(width);
            return height;
        };
        add({[heightOf, left, right, gap](qreal width) {
                 const qreal half = (width - gap) / 2;
                 return qMax(heightOf(left, half), heightOf(right, half));
             },
             [left, right, gap](QPainter& painter, const QRectF& box) {
                 const qreal half = (box.width() - gap) / 2;
                 for (int side = 0; side < 2; ++side) {
                     qreal y = box.top();
                     for (const Block& block : side == 0 ? left : right) {
                         const qreal height = block.height(half);
                         block.paint(painter, QRectF(box.left() + side * (half + gap), y, half, height));
                         y += height;
                     }
                 }
             }});
    }

    void signatures()
    {
        const QFont caption = font(style.small);
        const QString captions[] = {QStringLiteral("Signature du responsable"),
                                    QStringLiteral("Signature de la personne qui reçoit les fonds")};
        const int columns = style.roll ? 1 : 2;
        add({[this, caption, columns](qreal width) {
                 const qreal one = pt(style.roll ? 34 : 44) + textHeight(caption, width / 2, QStringLiteral("X"));
                 return pt(12) + one * (columns == 1 ? 2 : 1);
             },
             [this, caption, captions, columns](QPainter& painter, const QRectF& box) {
                 const qreal gap = pt(24);
                 const qreal width = columns == 1 ? box.width() : (box.width() - gap) / 2;
                 const qreal room = pt(style.roll ? 34 : 44);
                 const qreal captionHeight = textHeight(caption, width, QStringLiteral("X"));
                 painter.setFont(caption);
                 for (int side = 0; side < 2; ++side) {
                     const qreal left = box.left() + (columns == 1 ? 0 : side * (width + gap));
                     const qreal top = box.top() + pt(12) + (columns == 1 ? side * (room + captionHeight) : 0);
                     painter.fillRect(QRectF(left, top + room - pt(6), width, pt(0.8)), ink(blueInk));
                     painter.setPen(ink(blueGrey));
                     painter.drawText(QRectF(left, top + room - pt(4), width, captionHeight),
                                      Qt::AlignLeft | Qt::AlignTop, captions[side]);
                 }
             }});
    }

    void build()
    {
        paragraph(sheet.companyName, font(style.heading, QFont::Bold), brand,
                  style.roll ? Qt::AlignHCenter : Qt::AlignLeft);
        paragraph(title, font(style.title, QFont::Bold), blueInk, style.roll ? Qt::AlignHCenter : Qt::AlignLeft);
        paragraph(numberText(sheet), font(style.heading, QFont::Bold), sheet.number > 0 ? brand : QColor(0xFF9A2B1E),
                  style.roll ? Qt::AlignHCenter : Qt::AlignLeft);
        space(6);
        QStringList facts;
        facts << QStringLiteral("Journée du ") + dayText(sheet.day);
        facts << QStringLiteral("Poste : ") + sheet.workstation;
        facts << QStringLiteral("Responsable : ") + sheet.manager;
        if (sheet.number > 0)
            facts << QStringLiteral("Clôturé le ")
                         + sheet.closedAt.toLocalTime().toString(QStringLiteral("dd/MM/yyyy à HH:mm:ss"));
        paragraph(facts.join(u'\n'), font(style.body), blueInk);

        heading(QStringLiteral("Mouvements de la journée"));
        columnsHead(QStringLiteral("Rubrique"), countHead(), QStringLiteral("Montant"));
        row(QStringLiteral("Fond de caisse au début de la journée"), QString(), amount(sheet.openingCash));
        for (const CloseSheet::Row& line : sheet.movements)
            row(line.label, QString::number(line.count), signedAmount(line.amount));
        for (const CloseSheet::Row& line : sheet.corrections)
            row(line.label, QString(), signedAmount(line.amount), false, true);
        row(QStringLiteral("Encaisse attendue"), QString(), amount(sheet.expected), true);

        heading(QStringLiteral("À vérifier (hors des totaux)"));
        if (sheet.waiting.isEmpty()) {
            paragraph(QStringLiteral("Aucune opération à vérifier."), font(style.body), blueGrey);
        } else {
            for (const CloseSheet::Row& line : sheet.waiting)
                row(line.label, QString(), amount(line.amount));
            row(QStringLiteral("Total à vérifier"), QString::number(sheet.waiting.size()), amount(sheet.waitingSum),
                true);
        }

        heading(QStringLiteral("Billetage"));
        countTable();
        row(QStringLiteral("Total compté"), QString(), amount(sheet.counted), true);
        row(QStringLiteral("Encaisse attendue"), QString(), amount(sheet.expected));
        row(QStringLiteral("Écart"), QString(), signedAmount(sheet.gap), true);
        paragraph(QStringLiteral("Total compté en lettres : ") + french_words::amount(sheet.counted), font(style.small),
                  blueGrey);
        if (!sheet.reason.isEmpty()) {
            space(4);
            paragraph(QStringLiteral("Raison de l’écart : ") + sheet.reason, font(style.body), blueInk);
        }

        if (sheet.number > 0) {
            space(8);
            QStringList proof;
            proof << QStringLiteral("Valeur de contrôle : ") + sheet.checkValue
                         + QStringLiteral(" (chaînée à la clôture précédente de ce poste et aux reçus couverts)");
            proof << QStringLiteral("Reçus couverts : %1").arg(sheet.receipts)
                         + (sheet.lastReceipt.isEmpty()
                                ? QString()
                                : QStringLiteral(" · Dernier reçu du poste : ") + sheet.lastReceipt);
            paragraph(proof.join(u'\n'), font(style.small), blueGrey);
        } else {
            space(8);
            paragraph(QStringLiteral("Projet : la journée n’est pas close, ces chiffres peuvent encore changer."),
                      font(style.small, QFont::Bold), QColor(0xFF9A2B1E));
        }
        signatures();
    }

    // Its own copy: the document draws long after the close it came from is gone.
    const CloseSheet sheet;
    const Style style;
    std::vector<Block> blocks;
};

}

QString numberText(const CloseSheet& sheet)
{
    return sheet.number > 0 ? QStringLiteral("Clôture n° %1").arg(sheet.number)
                            : QStringLiteral("Projet (journée non close)");
}

QString fileName(const CloseSheet& sheet, const QString& extension)
{
    return QStringLiteral("Arrete_") + sheet.day.toString(Qt::ISODate)
           + (sheet.number > 0 ? QStringLiteral("_n%1").arg(sheet.number) : QStringLiteral("_projet")) + u'.' + extension;
}

QStringList lines(const CloseSheet& sheet)
{
    QStringList said{title, numberText(sheet), QStringLiteral("Journée du ") + dayText(sheet.day)};
    said << QStringLiteral("Fond de caisse : ") + amount(sheet.openingCash);
    for (const CloseSheet::Row& line : sheet.movements + sheet.corrections)
        said << line.label + QStringLiteral(" : ") + signedAmount(line.amount);
    said << QStringLiteral("Encaisse attendue : ") + amount(sheet.expected);
    said << QStringLiteral("À vérifier : ") + amount(sheet.waitingSum);
    said << QStringLiteral("Total compté : ") + amount(sheet.counted);
    said << QStringLiteral("Écart : ") + signedAmount(sheet.gap);
    return said;
}

ReceiptDocument document(const CloseSheet& sheet, Paper paper)
{
    ReceiptDocument result;
    result.title = title;
    result.fileName = fileName(sheet, QStringLiteral("pdf"));
    // Shared by the document's copies: its blocks draw from the sheet they were built on.
    const auto laid = std::make_shared<const Sheet>(sheet, paper);
    const Style style = styleOf(paper);
    if (style.roll)
        result.pageSize = QPageSize(QSizeF(80, std::ceil(laid->rollHeight() / perMillimetre)), QPageSize::Millimeter,
                                    QStringLiteral("Rouleau 80 mm"), QPageSize::ExactMatch);
    else
        result.pageSize = QPageSize(QPageSize::A4);
    const int count = int(laid->pages().size());
    result.pageCount = [count](const QRectF&) { return count; };
    result.paint = [laid](QPainter& painter, const QRectF& page, int index, const QImage&) {
        laid->paint(painter, page, index);
    };
    result.spokenText = lines(sheet).join(QStringLiteral(", "));
    result.what = QStringLiteral("l’arrêté de caisse");
    result.saved = QStringLiteral("Arrêté de caisse enregistré");
    return result;
}

QByteArray csvNumber(double value)
{
    // Whole francs as digits; cents with a decimal comma, as a French spreadsheet reads them.
    const double rounded = std::round(value * 100) / 100;
    QString text = rounded == std::round(rounded) ? QString::number(qint64(std::round(rounded)))
                                                  : QString::number(rounded, 'f', 2);
    return text.replace(u'.', u',').toUtf8();
}

QByteArray csvText(const QString& text)
{
    QString cell = text;
    // A spreadsheet runs a cell that starts with one of these as a formula: it is written as text.
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!cell.isEmpty() && formulaStarts.contains(cell[0]))
        cell.prepend(u'\'');
    if (cell.contains(u';') || cell.contains(u'"') || cell.contains(u'\n') || cell.contains(u'\r'))
        cell = u'"' + QString(cell).replace(u'"', QStringLiteral("\"\"")) + u'"';
    return cell.toUtf8();
}

QByteArray csv(const CloseSheet& sheet)
{
    QByteArray out("\xEF\xBB\xBF");
    const auto line = [&out](std::initializer_list<QByteArray> cells) {
        QByteArrayList row(cells);
        out += row.join(';') + "\r\n";
    };
    const auto fact = [&line](const QString& label, const QString& value) { line({csvText(label), csvText(value)}); };
    fact(title, sheet.companyName);
    fact(QStringLiteral("Clôture"), sheet.number > 0 ? QString::number(sheet.number) : QStringLiteral("projet"));
    fact(QStringLiteral("Journée"), dayText(sheet.day));
    fact(QStringLiteral("Poste"), sheet.workstation);
    fact(QStringLiteral("Responsable"), sheet.manager);
    if (sheet.number > 0) {
        fact(QStringLiteral("Clôturé le"), sheet.closedAt.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        fact(QStringLiteral("Valeur de contrôle"), sheet.checkValue);
        fact(QStringLiteral("Dernier reçu du poste"), sheet.lastReceipt);
    }
    out += "\r\n";
    line({csvText(QStringLiteral("Rubrique")), csvText(QStringLiteral("Nombre")),
          csvText(QStringLiteral("Montant (FCFA)"))});
    line({csvText(QStringLiteral("Fond de caisse")), QByteArray(), csvNumber(sheet.openingCash)});
    for (const CloseSheet::Row& row : sheet.movements)
        line({csvText(row.label), QByteArray::number(row.count), csvNumber(row.amount)});
    for (const CloseSheet::Row& row : sheet.corrections)
        line({csvText(row.label), QByteArray(), csvNumber(row.amount)});
    line({csvText(QStringLiteral("Encaisse attendue")), QByteArray(), csvNumber(sheet.expected)});
    out += "\r\n";
    line({csvText(QStringLiteral("À vérifier (hors des totaux)")), csvText(QStringLiteral("Nombre")),
          csvText(QStringLiteral("Montant (FCFA)"))});
    for (const CloseSheet::Row& row : sheet.waiting)
        line({csvText(row.label), QByteArray(), csvNumber(row.amount)});
    line({csvText(QStringLiteral("Total à vérifier")), QByteArray::number(sheet.waiting.size()),
          csvNumber(sheet.waitingSum)});
    out += "\r\n";
    line({csvText(QStringLiteral("Coupure")), csvText(QStringLiteral("Nombre")),
          csvText(QStringLiteral("Montant (FCFA)"))});
    for (const CloseSheet::Row& row : sheet.count)
        line({csvText(row.label), QByteArray::number(row.count), csvNumber(row.amount)});
    line({csvText(QStringLiteral("Total compté")), QByteArray(), csvNumber(sheet.counted)});
    line({csvText(QStringLiteral("Écart")), QByteArray(), csvNumber(sheet.gap)});
    line({csvText(QStringLiteral("Raison de l’écart")), csvText(sheet.reason)});
    return out;
}

}
