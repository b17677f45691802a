/*
 * Lays out a receipt on an A5 sheet or a printer roll, and builds the document that is shown,
 * saved and printed. A Style holds what differs between papers, and Layout walks down the page
 * with a running y: each block takes its top and returns where the next one starts. The same walk
 * without a painter only measures, which is how a roll's length is found before its page exists.
 * paint() scales these layout units to the target area, and document() wraps the result in
 * callbacks together with a spoken text.
 */
#include "receipt_page.h"

#include "receipts/page_ink.h"
#include "receipts/qr_code.h"
#include "receipts/receipt_facts.h"
#include "values/french_words.h"
#include "values/text_format.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace receipt_page {

namespace {

using namespace page_ink;

// For the duplicate's mark on the sheet; rolls print both marks in black.
const QColor duplicateInk(0xFF9A2B1E);

// What differs between the sheet and the rolls, in points unless said otherwise.
struct Style {
    qreal width;  // the paper's width, in layout units
    qreal margin; // on every side, in layout units
    bool roll;    // a receipt printer: black only, centred heading, as long as it needs
    qreal body, small, title, company, amount;
    qreal labelShare; // of the width, for the labels of the facts
    qreal qrSide;
    int signatureColumns;
};

// The values follow the order of the fields in Style, so inserting a field there means changing
// all three rows. On A5 the text is 148 - 2 * 12 = 124 mm wide, and the labels take 0.30 of that,
// 37.2 mm.
Style styleOf(ReceiptLayout layout)
{
    switch (layout) {
    case ReceiptLayout::A5: return {148 * perMillimetre, 12 * perMillimetre, false, 10.5, 8, 15, 15, 21, 0.30, 92, 2};
    // Roll printers print 72 mm of an 80 mm roll, and 48 mm of a 58 mm one.
    case ReceiptLayout::Roll80: return {80 * perMillimetre, 4 * perMillimetre, true, 8.5, 7, 11, 11.5, 16, 0.36, 96, 2};
    case ReceiptLayout::Roll58:
        return {58 * perMillimetre, 5 * perMillimetre, true, 7.5, 6.5, 9.5, 10, 13.5, 0.40, 88, 1};
    }
    // Reached for a value outside the enum; the call ends at once, since A5 has its own case.
    return styleOf(ReceiptLayout::A5);
}

// The size is set in pixels, which here are layout units. A size in points would depend on the
// device's resolution, and the text would no longer fit the measured boxes once paint() scales the
// page. Qt refuses a pixel size of 0, hence the lower bound.
QFont font(qreal points, QFont::Weight weight, bool italic = false)
{
    QFont result(QStringLiteral("Noto Sans"));
    result.setPixelSize(qMax(1, qRound(points * perPoint)));
    result.setWeight(weight);
    result.setItalic(italic);
    return result;
}

// Lays the receipt out from the top of a page `style.width` wide; draws it when `painter` is given.
// `pageHeight` (layout units) puts the foot at the bottom of a sheet; 0 lets it follow. Returns the
// bottom of what it laid out, the bottom margin included.
class Layout {
public:
    // The receipt and the logo are kept by reference, so both must outlive the call to run(). The
    // inner box has no height: its left, right, top and width are what the blocks use.
    Layout(QPainter* painter, const Style& style, const Receipt& receipt, const QImage& logo, qreal pageHeight)
        : painter(painter), style(style), receipt(receipt), logo(logo), pageHeight(pageHeight),
          inner(style.margin, style.margin, style.width - 2 * style.margin, 0),
          ink(style.roll ? QColor(Qt::black) : blueInk), grey(style.roll ? QColor(Qt::black) : blueGrey)
    {
    }

    // The blocks must run in this order, as each starts where the one before ended.
    qreal run()
    {
        qreal y = inner.top();
        y = style.roll ? rollHeading(y) : sheetHeading(y);
        y = amountBlock(y);
        y = facts(y);
        // Started at 0 without drawing, the foot returns its bottom, which is then its height.
        const qreal footHeight = foot(0, false);
        // On a sheet 210 high with a margin of 12 and a foot of 60, the foot starts at 210 - 12 -
        // 60 = 138. If the facts end lower, at 150 say, it starts there instead of covering them.
        if (pageHeight > 0)
            y = qMax(y, pageHeight - style.margin - footHeight);
        y = foot(y, true);
        return y + style.margin;
    }

private:
    qreal pt(qreal points) const { return points * perPoint; }

    // Draws `text` from the top of `box` (wrapped to its width) and returns the height it took.
    qreal text(const QRectF& box, const QFont& font, const QColor& colour, const QString& text,
               Qt::Alignment alignment = Qt::AlignLeft, bool draw = true)
    {
        // The height of `box` is ignored: the very tall area lets wrapped text grow as far as it
        // needs. Measuring and drawing use the same area and flags, so both break the lines at the
        // same places.
        const int flags = int(alignment | Qt::AlignTop) | Qt::TextWordWrap;
        const QRectF area(box.left(), box.top(), box.width(), 1e6);
        const qreal height = QFontMetricsF(font).boundingRect(area, flags, text).height();
        // Two ways to measure without drawing: no painter at all, or `draw` false for a single
        // call.
        if (painter && draw) {
            painter->setFont(font);
            painter->setPen(colour);
            painter->drawText(area, flags, text);
        }
        return height;
    }

    void line(qreal y, const QColor& colour, qreal thickness, bool dashed = false)
    {
        if (!painter)
            return;
        if (!dashed) {
            painter->fillRect(QRectF(inner.left(), y, inner.width(), thickness), colour);
            return;
        }
        // Dashes of 3.5 points every 6, the last one cut at the right edge so that it does not run
        // into the margin.
        for (qreal x = inner.left(); x < inner.right(); x += pt(6))
            painter->fillRect(QRectF(x, y, qMin(pt(3.5), inner.right() - x), thickness), colour);
    }

    // The qualified name is needed, since this method hides the free function of the same name.
    QString copyText() const { return receipt_page::copyText(receipt.copy); }

    // The copy's mark: filled for the original, outlined for a duplicate. Returns its size.
    QSizeF badge(qreal right, qreal top, bool centred)
    {
        // The size is worked out with or without a painter, because both headings place other
        // things by it.
        const QFont face = font(style.roll ? style.body + 1 : 10, QFont::Bold);
        const QFontMetricsF metrics(face);
        const QSizeF size(metrics.horizontalAdvance(copyText()) + pt(12), metrics.height() + pt(5));
        const qreal left = centred ? inner.left() + (inner.width() - size.width()) / 2 : right - size.width();
        const QRectF box(QPointF(left, top), size);
        if (painter) {
            const QColor colour =
                style.roll ? QColor(Qt::black) : (receipt.copy == Receipt::Copy::Original ? brand : duplicateInk);
            painter->save();
            // On a roll both marks are black, so the filled or outlined box has to tell the copies
            // apart along with the word.
            if (receipt.copy == Receipt::Copy::Original) {
                painter->fillRect(box, colour);
                painter->setPen(Qt::white);
            } else {
                painter->setPen(QPen(colour, pt(1.2)));
                painter->setBrush(Qt::NoBrush);
                // The pen is centred on the outline. Moving it in by 0.6, half its width of 1.2,
                // keeps the stroke inside the size returned.
                painter->drawRect(box.adjusted(pt(0.6), pt(0.6), -pt(0.6), -pt(0.6)));
                painter->setPen(colour);
            }
            painter->setFont(face);
            painter->drawText(box, Qt::AlignCenter, copyText());
            painter->restore();
        }
        return size;
    }

    // The space for the logo is kept even when there is no image, so the heading looks the same
    // with or without one.
    qreal sheetHeading(qreal y)
    {
        const qreal logoSide = pt(40);
        if (painter && !logo.isNull())
            painter->drawImage(QRectF(inner.left(), y, logoSide, logoSide), logo);
        const QSizeF mark = badge(inner.right(), y, false);
        const qreal left = inner.left() + logoSide + pt(10);
        // The names stop 8 points before the copy's mark, so a long company name wraps instead of
        // running under it.
        const QRectF names(left, y, inner.right() - mark.width() - pt(8) - left, 0);
        qreal used = text(names, font(style.company, QFont::Bold), brand, receipt.companyName);
        used += pt(2);
        used += text(names.translated(0, used), font(style.small, QFont::Normal), grey,
                     QStringLiteral("Reçu du programme SAVO-VODARIZ"));
        // The title goes below the taller of the logo and the names, whichever that is.
        y += qMax(logoSide, used) + pt(14);
        y += text(QRectF(inner.left(), y, inner.width(), 0), font(style.title, QFont::Bold), ink, title);
        y += pt(3);
        if (!receipt.number.isEmpty())
            y += text(QRectF(inner.left(), y, inner.width(), 0), font(style.body + 0.5, QFont::DemiBold), ink,
                      QStringLiteral("N° ") + receipt.number);
        y += pt(8);
        line(y, rule, pt(0.8));
        return y + pt(10);
    }

    // A roll stacks everything in the centre and leaves the logo out.
    qreal rollHeading(qreal y)
    {
        const QRectF full(inner.left(), y, inner.width(), 0);
        y += text(full.translated(0, 0), font(style.company, QFont::Bold), ink, receipt.companyName, Qt::AlignHCenter);
        y += pt(6);
        y += text(QRectF(inner.left(), y, inner.width(), 0), font(style.title, QFont::Bold), ink, title.toUpper(),
                  Qt::AlignHCenter);
        y += pt(5);
        // The right edge is passed as 0 because a centred mark does not use it.
        y += badge(0, y, true).height() + pt(5);
        if (!receipt.number.isEmpty())
            y += text(QRectF(inner.left(), y, inner.width(), 0), font(style.body, QFont::Bold), ink,
                      QStringLiteral("N° ") + receipt.number, Qt::AlignHCenter);
        y += pt(6);
        line(y, ink, pt(0.7), true);
        return y + pt(7);
    }

    // The amount in figures, large, and in words under it.
    qreal amountBlock(qreal y)
    {
        // The padding belongs to the tinted panel; a roll has no panel, so its text uses the full
        // width.
        const qreal pad = style.roll ? 0 : pt(8);
        const QRectF box(inner.left() + pad, y + pad, inner.width() - 2 * pad, 0);
        const Qt::Alignment alignment = style.roll ? Qt::AlignHCenter : Qt::AlignLeft;
        const QString words = french_words::amount(receipt.amount);
        // Measured first, for the tint behind it.
        qreal height = 0;
        // One lambda measures and draws, so the panel's height cannot drift from the text it
        // holds. An empty operation or empty words take no space.
        const auto parts = [&](bool draw) {
            qreal used = 0;
            if (!receipt.operation.isEmpty())
                used += text(box.translated(0, used), font(style.body, QFont::Normal), grey, receipt.operation,
                             alignment, draw)
                        + pt(1);
            used += text(box.translated(0, used), font(style.amount, QFont::Bold), ink,
                         text_format::exactAmountSum({receipt.amount}), alignment, draw);
            if (!words.isEmpty())
                used += pt(1)
                        + text(box.translated(0, used), font(style.body, QFont::Normal, true), ink, capitalised(words),
                               alignment, draw);
            return used;
        };
        height = parts(false);
        // The tint has to be filled between the two passes: after the second it would cover the
        // text.
        if (painter && !style.roll)
            painter->fillRect(QRectF(inner.left(), y, inner.width(), height + 2 * pad), tint);
        parts(true);
        y += height + 2 * pad + pt(style.roll ? 6 : 10);
        if (style.roll) {
            // The dashes lie 4 points under the text, as y has already moved down 6, and the facts
            // then start 7 points below them.
            line(y - pt(2), ink, pt(0.7), true);
            y += pt(5);
        }
        return y;
    }

    static QString capitalised(QString words)
    {
        if (!words.isEmpty())
            words[0] = words[0].toUpper();
        return words;
    }

    qreal facts(qreal y)
    {
        const qreal labelWidth = inner.width() * style.labelShare;
        const QFont label = font(style.body, QFont::Normal);
        const QFont value = font(style.body, QFont::DemiBold);
        // Taken by value, since the text is altered below for a roll.
        for (auto [name, said] : factLines(receipt)) {
            // On a roll, the time's source goes under it rather than wrapped anywhere.
            if (style.roll)
                said.replace(QStringLiteral(" (heure"), QStringLiteral("\n(heure"));
            const QRectF valueBox(inner.left() + labelWidth, y, inner.width() - labelWidth, 0);
            const qreal used = text(valueBox, value, ink, said);
            // The label wraps 4 points short of the value column, so the two do not touch.
            text(QRectF(inner.left(), y, labelWidth - pt(4), 0), label, grey, name);
            y += used + pt(style.roll ? 2.5 : 4.5);
        }
        return y + pt(style.roll ? 4 : 8);
    }

    // The QR code and its check value, the signatures and the note.
    qreal foot(qreal y, bool draw)
    {
        // For a measuring pass the painter is put aside, which silences every helper called from
        // here, signatures() included. It is put back at the end, so a return added in between
        // would leave the rest of the layout without a painter.
        QPainter* const kept = painter;
        if (!draw)
            painter = nullptr;
        if (style.roll) {
            line(y, ink, pt(0.7), true);
            y += pt(8);
        }
        // A receipt without a number gets no code. The check line and its note depend on the code,
        // so they are left out with it, as they are when encoding fails.
        const std::optional<qr_code::Matrix> code =
            receipt.number.isEmpty() ? std::nullopt : qr_code::encode(receipt_facts::qrText(receipt));
        if (code) {
            const qreal side = pt(style.qrSide);
            const QFont small = font(style.small, QFont::Normal);
            const QFont check = font(style.small + 0.5, QFont::Bold);
            const QString checkLine = QStringLiteral("Contrôle : ") + receipt.checkValue;
            if (style.roll) {
                if (painter)
                    qr_code::paint(*painter, QRectF(inner.left() + (inner.width() - side) / 2, y, side, side), *code);
                y += side + pt(2);
                y += text(QRectF(inner.left(), y, inner.width(), 0), check, ink, checkLine, Qt::AlignHCenter);
                y += pt(2);
                y += text(QRectF(inner.left(), y, inner.width(), 0), small, grey, checkNote, Qt::AlignHCenter);
            } else {
                // The code's own white border lies in the margin: its squares line up with the text.
                const qreal border = side * 4 / (code->width + 8);
                if (painter)
                    qr_code::paint(*painter, QRectF(inner.left() - border, y, side, side), *code);
                // The text beside the code moves left by the same border, and its width grows by
                // as much, so it still ends at the right margin.
                const QRectF beside(inner.left() + side - border + pt(4), y + pt(8),
                                    inner.width() - side + border - pt(4), 0);
                qreal used = text(beside, check, ink, checkLine) + pt(3);
                used += text(beside.translated(0, used), small, grey, checkNote);
                // The text beside starts 8 points lower than the code, so those 8 count when it
                // turns out the taller.
                y += qMax(side, used + pt(8));
            }
            y += pt(style.roll ? 8 : 6);
        }
        y = signatures(y);
        y += pt(style.roll ? 8 : 10);
        if (!style.roll) {
            line(y, rule, pt(0.8));
            y += pt(6);
        }
        y += text(QRectF(inner.left(), y, inner.width(), 0), font(style.small, QFont::Normal), grey, madeBy,
                  style.roll ? Qt::AlignHCenter : Qt::AlignLeft);
        painter = kept;
        return y;
    }

    // Two columns put the signatures side by side, while one column stacks them at full width, as
    // on the 58 mm roll. Without a painter it still returns the same bottom, which the measuring
    // pass of foot() needs.
    qreal signatures(qreal y)
    {
        const qreal room = pt(style.roll ? 34 : 42);
        const qreal gap = pt(16);
        const int columns = style.signatureColumns;
        // With one column there is no gap to subtract; with two, one gap is taken off before
        // halving.
        const qreal width = (inner.width() - gap * (columns - 1)) / columns;
        const QFont caption = font(style.small, QFont::Normal);
        const QString captions[] = {QStringLiteral("Signature du client"), QStringLiteral("Signature du collecteur")};
        qreal top = y;
        qreal bottom = y;
        for (int side = 0; side < 2; ++side) {
            const int column = side % columns;
            const qreal left = inner.left() + column * (width + gap);
            if (painter)
                painter->fillRect(QRectF(left, top + room, width, pt(0.8)), ink);
            const qreal used = text(QRectF(left, top + room + pt(3), width, 0), caption, grey, captions[side]);
            bottom = top + room + pt(3) + used;
            // The top moves down once a row is full: after each signature in one column, but after
            // the second in two, so that both start level.
            if (column == columns - 1)
                top = bottom + pt(4);
        }
        return bottom;
    }

    QPainter* painter;
    const Style style;
    const Receipt& receipt;
    const QImage& logo;
    const qreal pageHeight;
    const QRectF inner;
    const QColor ink;
    const QColor grey;
};

// The height a roll takes for `receipt`, in layout units.
qreal rollHeight(const Style& style, const Receipt& receipt)
{
    // A page height of 0 lets the foot follow the facts, so the result is the natural length. The
    // temporary logo lives until run() has returned, which the reference in Layout needs.
    return Layout(nullptr, style, receipt, QImage(), 0).run();
}

}

QString copyText(Receipt::Copy copy)
{
    return copy == Receipt::Copy::Original ? QStringLiteral("ORIGINAL") : QStringLiteral("DUPLICATA");
}

// The page prints these lines, and lines() appends them to the spoken text, so a fact added here
// appears in both. Blank values, spaces alone included, are dropped with their label.
QList<QPair<QString, QString>> factLines(const Receipt& receipt)
{
    QList<QPair<QString, QString>> result;
    const auto add = [&](const QString& label, const QString& value) {
        if (!value.trimmed().isEmpty())
            result.append({label, value});
    };
    add(receipt.referenceLabel, receipt.reference);
    add(QStringLiteral("Client"), receipt.clientName);
    add(QStringLiteral("Code client"), receipt.clientCode);
    const QString when = receipt_facts::dateTimeText(receipt.recordedAt);
    // An invalid time stays empty here, so the line is dropped instead of showing a source with no
    // time before it.
    add(QStringLiteral("Enregistrée le"),
        when.isEmpty()
            ? when
            : when + (receipt.serverTime ? QStringLiteral(" (heure du serveur)") : QStringLiteral(" (heure du poste)")));
    add(QStringLiteral("Responsable"), receipt.managerName);
    add(QStringLiteral("Statut"), receipt.status.isEmpty() ? QString() : receipt_facts::statusText(receipt.status));
    return result;
}

// Puts first what the page shows in its amount block, then the facts in the page's own order.
QList<QPair<QString, QString>> lines(const Receipt& receipt)
{
    QList<QPair<QString, QString>> result;
    const auto add = [&](const QString& label, const QString& value) {
        if (!value.trimmed().isEmpty())
            result.append({label, value});
    };
    add(QStringLiteral("Opération"), receipt.operation);
    add(QStringLiteral("Montant"), text_format::exactAmountSum({receipt.amount}));
    add(QStringLiteral("En lettres"), french_words::amount(receipt.amount));
    result.append(factLines(receipt));
    return result;
}

void paint(QPainter& painter, const QRectF& area, const Receipt& receipt, const QImage& logo, ReceiptLayout layout)
{
    const Style style = styleOf(layout);
    // Nothing can be drawn in an area without width, and the scale would be 0, by which the height
    // is divided below.
    if (area.width() <= 0)
        return;
    // Were the paper 600 units wide, an area 1200 pixels wide would give a scale of 2, and a
    // height of 1700 pixels would become 850 units for Layout. The width sets the scale in both
    // directions, so letters keep their proportions.
    const qreal scale = area.width() / style.width;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(area, Qt::white);
    painter.translate(area.topLeft());
    painter.scale(scale, scale);
    // Layout draws from the origin in its own units; the translation and scaling above must
    // already be set.
    Layout(&painter, style, receipt, logo, style.roll ? 0 : area.height() / scale).run();
    painter.restore();
}

// A receipt without a number is named by its time and reference: "AB/12" recorded on 3 January
// 2027 at 14:05:57 gives "Recu_2027-01-03_14-05-57_AB-12.pdf".
QString fileName(const Receipt& receipt)
{
    // Plain ASCII without spaces: the name travels in a file address to the system's launcher, which
    // on Windows does not read every encoded character back. Anything else in the code becomes "-".
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    // The reference is cut to 40 characters to bound the name's length.
    QString code = receipt.reference.trimmed().left(40);
    code.replace(unsafe, QStringLiteral("-"));
    QString name = QStringLiteral("Recu_") + receipt.recordedAt.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    if (!code.isEmpty())
        name += QLatin1Char('_') + code;
    // A numbered receipt is named by its number, and each copy by what it is.
    QString number = receipt.number;
    number.replace(unsafe, QStringLiteral("-"));
    // The number replaces both time and reference, as in
    // "Recu_SV-POSTE-2027-000123_DUPLICATA.pdf". The suffix keeps a duplicate from taking the
    // original's name.
    if (!number.isEmpty())
        name = QStringLiteral("Recu_") + number
               + (receipt.copy == Receipt::Copy::Duplicate ? QStringLiteral("_DUPLICATA") : QString());
    return name + QStringLiteral(".pdf");
}

bool savePdf(const Receipt& receipt, const QImage& logo, const QString& path, ReceiptLayout layout)
{
    return receipt_document::savePdf(document(receipt, layout), logo, path);
}

ReceiptDocument document(const Receipt& receipt, ReceiptLayout layout)
{
    ReceiptDocument result;
    result.title = title;
    result.fileName = fileName(receipt);
    const Style style = styleOf(layout);
    if (style.roll) {
        // A roll's page size must be known before anything is drawn, so the receipt is laid out
        // once just to measure it. The height is rounded up to whole millimetres, 143.2 becoming
        // 144, so that the foot is not cut off.
        const qreal height = rollHeight(style, receipt) / perMillimetre;
        // ExactMatch keeps Qt from replacing this custom size with a standard one close to it.
        result.pageSize = QPageSize(QSizeF(style.width / perMillimetre, std::ceil(height)), QPageSize::Millimeter,
                                    receipt_document::layoutName(layout), QPageSize::ExactMatch);
    } else {
        result.pageSize = QPageSize(QPageSize::A5);
    }
    // The receipt is one page whatever the area: a roll is made long enough for it, and a sheet is
    // not continued.
    result.pageCount = [](const QRectF&) { return 1; };
    // The receipt is copied into the callback, which can be called long after the caller's own has
    // gone. The logo is handed in with each call instead.
    result.paint = [receipt, layout](QPainter& painter, const QRectF& page, int, const QImage& logo) {
        paint(painter, page, receipt, logo, layout);
    };
    // Title, copy and number come first, then each line as "label : value", all joined by commas
    // into one sentence.
    QStringList said{title, copyText(receipt.copy)};
    if (!receipt.number.isEmpty())
        said << QStringLiteral("N° ") + receipt.number;
    for (const auto& [label, value] : lines(receipt))
        said << label + QStringLiteral(" : ") + value;
    result.spokenText = said.join(QStringLiteral(", "));
    return result;
}

}
