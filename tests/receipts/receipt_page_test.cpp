/*
 * Checks the printed receipts for a single operation and for a whole collection round by writing
 * PDFs and reading them back. pdftotext gives the text, pdfinfo the page sizes and counts, and the
 * QR codes are decoded and compared with the expected facts. deposit() gives a receipt without a
 * number, and numbered() adds the number, copy, status and check value to it. That difference
 * decides the file name and whether there is a QR code. The collection tests build their rounds
 * line by line and save them through receipt_document.
 */
#include "receipts/collection_receipt_page.h"
#include "receipts/receipt_facts.h"
#include "receipts/receipt_page.h"
#include "test_fixtures.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

namespace {

Receipt deposit()
{
    Receipt receipt;
    receipt.operation = QStringLiteral("Dépôt");
    // A fraction of a franc is kept, not rounded: the page must show "5000.4 FCFA", and in words
    // "Cinq mille virgule quatre francs CFA".
    receipt.amount = 5000.4;
    receipt.referenceLabel = QStringLiteral("Carte");
    receipt.reference = QStringLiteral("A12");
    receipt.clientName = QStringLiteral("Awa Traoré");
    receipt.clientCode = QStringLiteral("C-001");
    // Hour, minute and second have one digit each, so the expected texts 09:05:07 and 09-05-07
    // also check the padding with zeros.
    receipt.recordedAt = QDateTime(QDate(2026, 12, 16), QTime(9, 5, 7));
    receipt.managerName = QStringLiteral("Moussa Koné");
    return receipt;
}

}

class ReceiptPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("pdftotext is missing: scripts/setup installs poppler-utils");
        if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
            QFAIL("zbarimg is missing: scripts/setup installs zbar-tools");
    }
    void pdfHoldsEveryFact_data();
    void pdfHoldsEveryFact();
    void numberedFileNames();
    void unknownFactsAreLeftOut();
    void fileNames_data();
    void fileNames();
    void unwritableFileIsReported();
    void collectionRunsOnOverPages();
    void previewAndFileHaveTheSamePages_data();
    void previewAndFileHaveTheSamePages();
};

namespace {

// A receipt as the journal numbers it.
Receipt numbered(Receipt::Copy copy)
{
    // The fields set here show up as "(heure du serveur)" after the time, "En attente de
    // validation" for the status code, the ORIGINAL or DUPLICATA mark, and the check value, which
    // the QR code carries as well.
    Receipt receipt = deposit();
    receipt.companyName = QStringLiteral("Tontine Espoir de Tokoin SARL");
    receipt.number = QStringLiteral("SV-CAISSE1-2027-000123");
    receipt.copy = copy;
    receipt.serverTime = true;
    receipt.status = QStringLiteral("EN_ATTENTE");
    receipt.checkValue = QStringLiteral("0123456789ABCDEF");
    return receipt;
}

// The page's width and height in points, as pdfinfo reads them, and its page count.
std::tuple<double, double, int> pageOf(const QString& path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    info.waitForFinished(30000);
    const QString said = QString::fromLatin1(info.readAllStandardOutput());
    // When pdfinfo gives no output neither pattern matches, the captures are empty and the result
    // is three zeros, which the callers' page count check rejects.
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(said);
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(said);
    return {size.captured(1).toDouble(), size.captured(2).toDouble(), pages.captured(1).toInt()};
}

}

void ReceiptPageTest::pdfHoldsEveryFact_data()
{
    QTest::addColumn<int>("layoutValue");
    QTest::addColumn<double>("widthPoints");
    // The layout travels as an int, which a Qt Test column holds without a type of its own being
    // registered, and the test casts it back. The widths are in points, millimetres / 25.4 × 72:
    // 148 mm for A5 gives 419.5 and 58 mm gives 164.4.
    QTest::newRow("A5") << int(ReceiptLayout::A5) << 419.5;
    QTest::newRow("80 mm roll") << int(ReceiptLayout::Roll80) << 226.8;
    QTest::newRow("58 mm roll") << int(ReceiptLayout::Roll58) << 164.4;
}

// Each layout holds every fact, the copy it is, and a QR code that reads back as the facts it carries.
void ReceiptPageTest::pdfHoldsEveryFact()
{
    QFETCH(int, layoutValue);
    QFETCH(double, widthPoints);
    const auto layout = ReceiptLayout(layoutValue);
    QTemporaryDir folder;
    // SAVO_VODARIZ_KEEP_RECEIPTS=1 keeps the files, to look at them.
    folder.setAutoRemove(qEnvironmentVariableIsEmpty("SAVO_VODARIZ_KEEP_RECEIPTS"));
    QImage logo(64, 64, QImage::Format_ARGB32);
    logo.fill(Qt::darkBlue);
    for (const Receipt::Copy copy : {Receipt::Copy::Original, Receipt::Copy::Duplicate}) {
        const Receipt receipt = numbered(copy);
        // The duplicate's name ends in _DUPLICATA, so the second pass doesn't overwrite the
        // original's file in the same folder.
        const QString path = folder.filePath(receipt_page::fileName(receipt));
        QVERIFY(receipt_page::savePdf(receipt, logo, path, layout));
        const QString text = pdfText(path);
        const bool original = copy == Receipt::Copy::Original;
        for (const char* expected :
             {"Tontine Espoir de Tokoin SARL", original ? "ORIGINAL" : "DUPLICATA", "N° SV-CAISSE1-2027-000123",
              "Dépôt 5000.4 FCFA Cinq mille virgule quatre francs CFA", "Carte A12", "Client Awa Traoré",
              "Code client C-001", "Enregistrée le 16/12/2026 à 09:05:07 (heure du serveur)", "Responsable Moussa Koné",
              "Statut En attente de validation", "Contrôle : 0123456789ABCDEF", "Signature du client",
              "Signature du collecteur",
              "Reçu établi par le programme du responsable, et non par le service de la tontine."})
            QVERIFY2(text.contains(QString::fromUtf8(expected)),
                     qPrintable(QString::fromUtf8(expected) + QStringLiteral(" not in: ") + text));
        // The other copy's mark must be absent, or a reader couldn't tell which of the two a
        // printed page is.
        QVERIFY(!text.contains(original ? u"DUPLICATA" : u"ORIGINAL"));
        QVERIFY(text.contains(receipt_page::title, Qt::CaseInsensitive));
        const auto [width, height, pages] = pageOf(path);
        QCOMPARE(pages, 1);
        QVERIFY2(qAbs(width - widthPoints) < 1, qPrintable(QString::number(width)));
        // A roll is as long as the receipt, no longer than a hand's length of paper per fact.
        if (layout != ReceiptLayout::A5)
            QVERIFY2(height > 2 * width && height < 7 * width, qPrintable(QString::number(height)));
        // The QR code reads back as its facts, at 300 dpi and at a receipt printer's 203 dpi.
        const QString carried = QString::fromLatin1(receipt_facts::qrText(receipt));
        // The date goes into the code with its offset from UTC, for example
        // 2026-12-16T09:05:07+01:00 on a machine one hour ahead. Qt's ISO format leaves the offset
        // out for a plain local time, so the expected text converts the time first.
        QCOMPARE(carried,
                 QStringLiteral("SV-RECU;N=SV-CAISSE1-2027-000123;R=A12;M=5000.4;D=")
                     + receipt.recordedAt.toOffsetFromUtc(receipt.recordedAt.offsetFromUtc()).toString(Qt::ISODate)
                     + QStringLiteral(";K=0123456789ABCDEF"));
        // Comparing whole lists also requires that the page has exactly one code.
        QCOMPARE(pdfQrCodes(path), QStringList{carried});
        QCOMPARE(pdfQrCodes(path, 203), QStringList{carried});
    }
}

// A receipt without a number (none from the journal) has no QR code.
void ReceiptPageTest::unknownFactsAreLeftOut()
{
    Receipt receipt = deposit();
    receipt.clientName.clear();
    // Spaces alone count as an unknown code, so no "Code client" line may appear.
    receipt.clientCode = QStringLiteral("  ");
    receipt.reference.clear();
    // A label without its reference prints nothing: "Prêt" must be missing from the lines and from
    // the page.
    receipt.referenceLabel = QStringLiteral("Prêt");
    QStringList labels;
    for (const auto& line : receipt_page::lines(receipt))
        labels << line.first;
    // The comparison fixes the order of the lines as well as which ones remain.
    QCOMPARE(labels, QStringList({"Opération", "Montant", "En lettres", "Enregistrée le", "Responsable"}));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("r.pdf"));
    QVERIFY(receipt_page::savePdf(receipt, QImage(), path));
    const QString text = pdfText(path);
    QVERIFY(text.contains(u"Dépôt 5000.4 FCFA"));
    // The search is case-sensitive, so the small "client" of a signature line would not match it.
    QVERIFY(!text.contains(u"Client"));
    QVERIFY(!text.contains(u"Prêt"));
    QVERIFY(!text.contains(u"Statut"));
    QVERIFY(!text.contains(u"Contrôle"));
    QVERIFY(pdfQrCodes(path).isEmpty());
}

// clang-format off
void ReceiptPageTest::fileNames_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("card") << "A12" << "Recu_2026-12-16_09-05-07_A12.pdf";
    // Without a code the underscore before it goes too.
    QTest::newRow("none") << "" << "Recu_2026-12-16_09-05-07.pdf";
    // One dash replaces one character, and neighbouring dashes are not merged. The slash, colon,
    // star, quotes, space and é are replaced, so the last three characters, quote, space and é,
    // become "---".
    QTest::newRow("unsafe characters") << "P/1:2*\"x\" é" << "Recu_2026-12-16_09-05-07_P-1-2--x---.pdf";
    // A code of 60 letters is cut to 40 in the name.
    QTest::newRow("long") << QString(60, u'Z') << "Recu_2026-12-16_09-05-07_" + QString(40, u'Z') + ".pdf";
}

void ReceiptPageTest::numberedFileNames()
{
    // Once a receipt has a number, the number takes the place of both the date and the card code
    // in the name.
    Receipt receipt = numbered(Receipt::Copy::Original);
    QCOMPARE(receipt_page::fileName(receipt), QStringLiteral("Recu_SV-CAISSE1-2027-000123.pdf"));
    receipt.copy = Receipt::Copy::Duplicate;
    QCOMPARE(receipt_page::fileName(receipt), QStringLiteral("Recu_SV-CAISSE1-2027-000123_DUPLICATA.pdf"));
}
// clang-format on

void ReceiptPageTest::fileNames()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    Receipt receipt = deposit();
    receipt.reference = code;
    QCOMPARE(receipt_page::fileName(receipt), name);
}

void ReceiptPageTest::unwritableFileIsReported()
{
    QTemporaryDir folder;
    // The subfolder "missing" doesn't exist, so the file can't be opened, and savePdf() must
    // return false and not create the folder or claim success.
    QVERIFY(!receipt_page::savePdf(deposit(), QImage(), folder.filePath(QStringLiteral("missing/r.pdf"))));
}

// A long round: every deposit is printed once, over as many numbered pages as it takes, the unknown
// ones marked, then the totals and the signatures on the last page.
void ReceiptPageTest::collectionRunsOnOverPages()
{
    using Outcome = CollectionReceipt::Line::Outcome;
    CollectionReceipt round;
    round.sheetName = QStringLiteral("Groupe : Tontine Espoir de Tokoin");
    round.recordedAt = QDateTime(QDate(2026, 12, 16), QTime(17, 30, 0));
    round.managerName = QStringLiteral("Moussa Koné");
    for (int k = 1; k <= 70; ++k) {
        CollectionReceipt::Line line;
        line.holderName = QStringLiteral("Client %1").arg(k);
        // Codes are padded to four digits, CL-0007 for example, so the printed row for client 7
        // can't be found inside the one for client 70.
        line.holderCode = QStringLiteral("CL-%1").arg(k, 4, 10, QLatin1Char('0'));
        line.cardCode = QStringLiteral("CG-%1").arg(k, 4, 10, QLatin1Char('0'));
        line.amount = 100 * k;
        line.outcome = k % 10 == 0 ? Outcome::Unknown : (k == 7 ? Outcome::Refused : Outcome::Recorded);
        line.refusal = QStringLiteral("Carte introuvable.");
        round.lines.append(line);
    }
    QTemporaryDir folder;
    folder.setAutoRemove(qEnvironmentVariableIsEmpty("SAVO_VODARIZ_KEEP_RECEIPTS"));
    // Must run before the number is set below. An unnumbered round is named after its date and
    // time, a numbered one after its number.
    QCOMPARE(collection_receipt_page::fileName(round), QStringLiteral("Collecte_2026-12-16_17-30-00.pdf"));
    round.companyName = QStringLiteral("Tontine Espoir de Tokoin SARL");
    round.number = QStringLiteral("SV-CAISSE1-2027-000124");
    round.checkValue = QStringLiteral("FEDCBA9876543210");
    const QString path = folder.filePath(collection_receipt_page::fileName(round));
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("Collecte_SV-CAISSE1-2027-000124.pdf"));
    QVERIFY(receipt_document::savePdf(collection_receipt_page::document(round), QImage(), path));
    const QString text = pdfText(path);
    for (const CollectionReceipt::Line& line : round.lines) {
        const QString printed = line.holderName + u' ' + line.holderCode + u' ' + line.cardCode + u' '
                                + QString::number(line.amount) + QStringLiteral(" FCFA ")
                                + collection_receipt_page::outcomeText(line);
        // Counting one match, and not just looking for the row, catches a line printed again after
        // a page break as well as one that was lost.
        QVERIFY2(text.count(printed) == 1, qPrintable(printed + QStringLiteral(" not once in: ") + text));
    }
    QCOMPARE(text.count(QStringLiteral("INCONNU : à vérifier")), 7);
    QVERIFY(text.contains(QStringLiteral("Collecte Groupe : Tontine Espoir de Tokoin")));
    QVERIFY(text.contains(QStringLiteral("Envoyée le 16/12/2026 à 17:30:00")));
    // 1..70 is 248500; the unknown tenths 28000; the refused seventh 700.
    QVERIFY(text.contains(QStringLiteral("Total enregistré : 62 dépôts, 219800 FCFA")));
    // Seven unknown lines: 100 × (10 + 20 + … + 70) = 28000. That leaves 248500 - 28000 - 700 =
    // 219800 for the recorded total.
    QVERIFY(text.contains(
        QStringLiteral("À vérifier avant de compter la caisse : 7 dépôts au résultat inconnu, 28000 FCFA")));
    QVERIFY(text.contains(QStringLiteral("Refusé, non enregistré : 1 dépôt, 700 FCFA")));
    // 2480 × 3508 is an A4 page at 300 dots per inch. The count has to agree with the "Page … sur
    // …" text that the saved file carries.
    const int pages = collection_receipt_page::document(round).pageCount(QRectF(0, 0, 2480, 3508));
    QVERIFY(pages >= 3);
    QVERIFY(text.contains(QStringLiteral("Page %1 sur %1").arg(pages)));
    // indexOf() gives -1 for a missing text, so this also fails when the signature line is not
    // there at all.
    QVERIFY(text.indexOf(QStringLiteral("Signature du collecteur")) > text.indexOf(QStringLiteral("CG-0070")));
    // Numbered: the company, the original, the number, the total in words and a QR code that reads back.
    for (const char* expected :
         {"Tontine Espoir de Tokoin SARL", "ORIGINAL", "Reçu n° SV-CAISSE1-2027-000124", "Contrôle : FEDCBA9876543210",
          "Total enregistré en lettres : deux cent dix-neuf mille huit cents francs CFA"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected)));
    // L and M cover the recorded lines alone, 62 deposits and 219800 francs, and leave out the
    // unknown and refused ones. The whole file has a single code, however many pages it runs to.
    QCOMPARE(pdfQrCodes(path),
             QStringList{
                 QStringLiteral("SV-COLLECTE;N=SV-CAISSE1-2027-000124;L=62;M=219800;D=%1;K=FEDCBA9876543210")
                     .arg(round.recordedAt.toOffsetFromUtc(round.recordedAt.offsetFromUtc()).toString(Qt::ISODate))});
    // The name is worked out again after the copy changes, so the duplicate gets a file of its
    // own.
    round.copy = Receipt::Copy::Duplicate;
    const QString again = folder.filePath(collection_receipt_page::fileName(round));
    QVERIFY(again.endsWith(u"_DUPLICATA.pdf"));
    QVERIFY(receipt_document::savePdf(collection_receipt_page::document(round), QImage(), again));
    const QString duplicate = pdfText(again);
    QVERIFY(duplicate.contains(u"DUPLICATA") && !duplicate.contains(u"ORIGINAL"));
}

void ReceiptPageTest::previewAndFileHaveTheSamePages_data()
{
    QTest::addColumn<int>("deposits");
    // The counts 24 to 26 and 299 to 301 move by one line at a time, so a page break that falls
    // differently in the preview and in the file would show up as different page counts.
    for (const int deposits : {1, 24, 25, 26, 60, 120, 299, 300, 301, 333})
        QTest::addRow("%d deposits", deposits) << deposits;
}

// The receipt dialog's preview (340 × 482 pixels) counts the pages the written file has.
void ReceiptPageTest::previewAndFileHaveTheSamePages()
{
    QFETCH(int, deposits);
    CollectionReceipt round;
    round.sheetName = QStringLiteral("Groupe : Marché central");
    round.recordedAt = QDateTime(QDate(2026, 12, 16), QTime(17, 30, 0));
    for (int k = 1; k <= deposits; ++k) {
        CollectionReceipt::Line line;
        line.holderName = QStringLiteral("Client %1").arg(k);
        line.cardCode = QStringLiteral("K-%1").arg(k);
        line.amount = 500;
        line.outcome =
            k % 7 == 0 ? CollectionReceipt::Line::Outcome::Unknown : CollectionReceipt::Line::Outcome::Recorded;
        round.lines.append(line);
    }
    // One document serves both the file and the preview count, so a difference can come only from
    // the page size used to lay it out.
    const ReceiptDocument document = collection_receipt_page::document(round);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("collecte.pdf"));
    QVERIFY(receipt_document::savePdf(document, QImage(), path));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    QVERIFY(info.waitForFinished(30000));
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromLatin1(info.readAllStandardOutput()));
    // Without this check, output that doesn't match would read as zero pages and look like a
    // paging error.
    QVERIFY(pages.hasMatch());
    // The preview is far smaller than the file's page but has nearly A4's proportions. Page breaks
    // must therefore follow the shape of the page and not its size in pixels.
    QCOMPARE(document.pageCount(QRectF(0, 0, 340, 482)), pages.captured(1).toInt());
}

QTEST_MAIN(ReceiptPageTest)
#include "receipt_page_test.moc"
