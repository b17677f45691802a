/*
 * Checks the three forms of a day's cash close: an A4 PDF, an 80 mm roll PDF and a CSV file. The
 * tests start from closedDay(), whose figures agree with one another, and some alter their own
 * copy to get a draft, a long day or awkward text. PDFs go through saved() into a temporary folder
 * and are read back with pdftotext and pdfinfo, so those tools must be installed. The CSV is
 * checked straight from the bytes that close_sheet::csv() returns.
 */
#include "journal/cash_count.h"
#include "receipts/close_sheet.h"
#include "test_fixtures.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A closed day as the office gets it: a correction, one entry to check, a gap and its reason.
CloseSheet closedDay()
{
    CloseSheet sheet;
    sheet.companyName = QStringLiteral("Tontine Espoir de Tokoin SARL");
    sheet.workstation = QStringLiteral("CAISSE1");
    sheet.manager = QStringLiteral("Moussa Koné (admin)");
    sheet.day = QDate(2027, 1, 2);
    sheet.number = 41;
    sheet.closedAt = QDateTime(QDate(2027, 1, 2), QTime(18, 5, 0));
    sheet.checkValue = QStringLiteral("0123456789ABCDEF");
    sheet.lastReceipt = QStringLiteral("SV-CAISSE1-2027-000123");
    sheet.receipts = 3;
    sheet.openingCash = 25000;
    sheet.movements = {{QStringLiteral("Dépôts"), 3, 10000},
                       {QStringLiteral("Retraits"), 1, -1500},
                       {QStringLiteral("Prêts versés"), 2, -30000},
                       {QStringLiteral("Remboursements"), 1, 4000}};
    // A count of -1 means that the row has no count: the PDF line goes straight from the label to
    // "+ 7000 FCFA", and the CSV leaves the middle cell empty.
    sheet.corrections = {{QStringLiteral("Correction : Dépôt n° 8 du 01/01/2027 · Awa Diallo · A12"), -1, 7000}};
    // Opening cash plus movements plus corrections: 25000 + 10000 - 1500 - 30000 + 4000 + 7000 =
    // 14500. The entry still to check, 2500, stays out of this sum.
    sheet.expected = 14500;
    sheet.waiting = {{QStringLiteral("Dépôt n° 12 du 02/01/2027 · Awa Diallo · A12"), -1, 2500}};
    sheet.waitingSum = 2500;
    // Every note and coin of the franc CFA, as the count lists them: 10 000 and eight coins of 500.
    for (const Denomination& denomination : cash_denominations::francCfa()) {
        // The coin flag matters for 500, so that a note of the same value would stay at zero. One
        // note of 10 000 and eight coins make 10000 + 4000 = 14000, the counted total, which is
        // 500 short of the expected 14500.
        const int quantity = denomination.value == 10000 ? 1 : denomination.value == 500 && denomination.coin ? 8 : 0;
        sheet.count.append({denomination.label(), quantity, double(denomination.value) * quantity, denomination.coin});
    }
    sheet.counted = 14000;
    sheet.gap = -500;
    sheet.reason = QStringLiteral("Monnaie rendue en trop");
    return sheet;
}

// Returns the path written, or an empty string when the PDF could not be saved. The folder belongs
// to the caller and must outlive any use of the path, since QTemporaryDir deletes its files when
// it is destroyed.
QString saved(const CloseSheet& sheet, close_sheet::Paper paper, const QTemporaryDir& folder)
{
    const QString path = folder.filePath(close_sheet::fileName(sheet, QStringLiteral("pdf")));
    return receipt_document::savePdf(close_sheet::document(sheet, paper), QImage(), path) ? path : QString();
}

// "Pages:" and "Page size:" as pdfinfo gives them.
QString pdfInfo(const QString& path, const QString& field)
{
    QProcess run;
    run.start(QStringLiteral("pdfinfo"), {path});
    // If the tool can't start or prints nothing, the loop finds no field and the result is empty,
    // which then fails the caller's comparison.
    run.waitForFinished(30000);
    for (const QString& line : QString::fromUtf8(run.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(field + u':'))
            return line.mid(field.size() + 1).simplified();
    return QString();
}

}

class CloseSheetTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the other test functions, so a missing tool is
        // reported once and not as a series of puzzling mismatches.
        for (const char* tool : {"pdftotext", "pdfinfo"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QFAIL("pdftotext or pdfinfo is missing: scripts/setup installs poppler-utils");
    }
    void a4PageHoldsTheClose();
    void longDayRunsOnOverNumberedPages();
    void rollIsEightyMillimetresWide();
    void csvCells_data();
    void csvCells();
    void csvFileOpensInAFrenchSpreadsheet();
};

// One A4 page: the number, every figure, the gap and its reason, the proof and the signature lines.
void CloseSheetTest::a4PageHoldsTheClose()
{
    QTemporaryDir folder;
    const QString path = saved(closedDay(), close_sheet::Paper::A4, folder);
    QVERIFY(path.endsWith(QStringLiteral("Arrete_2027-01-02_n41.pdf")));
    QCOMPARE(pdfInfo(path, QStringLiteral("Pages")), QStringLiteral("1"));
    QVERIFY(pdfInfo(path, QStringLiteral("Page size")).contains(QStringLiteral("(A4)")));
    const QString text = pdfText(path);
    // clang-format off
    for (const QString& wanted : {
             // Movements, corrections and the gap print a sign, a space and then the amount, with
             // the typographic minus "−" and not the hyphen that the CSV uses. Totals and counted
             // cash have no sign. The search is for substrings, so the order of the rows on the
             // page is not checked.
             QStringLiteral("Tontine Espoir de Tokoin SARL Arrêté de caisse Clôture n° 41"),
             QStringLiteral("Journée du 02/01/2027"), QStringLiteral("Poste : CAISSE1"),
             QStringLiteral("Responsable : Moussa Koné (admin)"), QStringLiteral("Clôturé le 02/01/2027 à 18:05:00"),
             QStringLiteral("Fond de caisse au début de la journée 25000 FCFA"), QStringLiteral("Dépôts 3 + 10000 FCFA"),
             QStringLiteral("Retraits 1 − 1500 FCFA"), QStringLiteral("Prêts versés 2 − 30000 FCFA"),
             QStringLiteral("Remboursements 1 + 4000 FCFA"),
             QStringLiteral("Correction : Dépôt n° 8 du 01/01/2027 · Awa Diallo · A12 + 7000 FCFA"),
             QStringLiteral("Encaisse attendue 14500 FCFA"),
             QStringLiteral("Dépôt n° 12 du 02/01/2027 · Awa Diallo · A12 2500 FCFA"), QStringLiteral("Total à vérifier 1 2500 FCFA"),
             QStringLiteral("Billet de 10 000 1 10000 FCFA"), QStringLiteral("Pièce de 500 8 4000 FCFA"),
             QStringLiteral("Total compté 14000 FCFA"), QStringLiteral("Écart − 500 FCFA"),
             QStringLiteral("quatorze mille francs CFA"), QStringLiteral("Raison de l’écart : Monnaie rendue en trop"),
             QStringLiteral("Valeur de contrôle : 0123456789ABCDEF"), QStringLiteral("Dernier reçu du poste : SV-CAISSE1-2027-000123"),
             QStringLiteral("Signature du responsable"), QStringLiteral("Signature de la personne qui reçoit les fonds")})
        QVERIFY2(text.contains(wanted), qPrintable(wanted + QStringLiteral("\nnot in: ") + text));
    // clang-format on
    QVERIFY(!text.contains(QStringLiteral("Projet")));

    // A close not made yet says so on its page and in its name.
    CloseSheet draft = closedDay();
    // Number 0 stands for a day that is not closed. The copy still has its check value, so the
    // last check shows that a draft leaves it off the page even when it is set.
    draft.number = 0;
    const QString draftPath = saved(draft, close_sheet::Paper::A4, folder);
    QVERIFY(draftPath.endsWith(QStringLiteral("Arrete_2027-01-02_projet.pdf")));
    const QString draftText = pdfText(draftPath);
    QVERIFY(draftText.contains(QStringLiteral("Projet (journée non close)")));
    QVERIFY(!draftText.contains(QStringLiteral("Valeur de contrôle")));
}

// A day of many entries to check runs on over pages, each with its foot; nothing is lost between them.
void CloseSheetTest::longDayRunsOnOverNumberedPages()
{
    CloseSheet sheet = closedDay();
    // 120 entries with three-digit numbers, 100 to 219, so no entry's number is the beginning of
    // another's and a lost row can't be hidden by a longer match.
    for (int k = 100; k < 220; ++k)
        sheet.waiting.append({QStringLiteral("Dépôt n° %1 du 02/01/2027 · Client %1").arg(k), -1, double(k)});
    QTemporaryDir folder;
    const QString path = saved(sheet, close_sheet::Paper::A4, folder);
    const int pages = pdfInfo(path, QStringLiteral("Pages")).toInt();
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    const QString text = pdfText(path);
    for (int k = 100; k < 220; ++k)
        QVERIFY2(text.contains(QStringLiteral("Dépôt n° %1 du 02/01/2027 · Client %1 %1 FCFA").arg(k)),
                 qPrintable(QString::number(k)));
    // One argument fills both places, so with three pages this looks for "page 3/3", the foot of
    // the last page.
    QVERIFY(text.contains(QStringLiteral("Clôture n° 41 · 02/01/2027 · page %1/%1").arg(pages)));
    QCOMPARE(text.count(QStringLiteral("Signature du responsable")), 1);
}

void CloseSheetTest::rollIsEightyMillimetresWide()
{
    QTemporaryDir folder;
    const QString path = saved(closedDay(), close_sheet::Paper::Roll80, folder);
    QCOMPARE(pdfInfo(path, QStringLiteral("Pages")), QStringLiteral("1"));
    // 80 mm are 226.77 points; the roll is as long as the close.
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("^([0-9.]+) x ([0-9.]+) pts")).match(pdfInfo(path, QStringLiteral("Page size")));
    QVERIFY(size.hasMatch());
    // One point is about a third of a millimetre, which leaves room for rounding of the page
    // width.
    QVERIFY(qAbs(size.captured(1).toDouble() - 226.77) < 1);
    QVERIFY(size.captured(2).toDouble() > 500);
    const QString text = pdfText(path);
    for (const QString& wanted : {QStringLiteral("Clôture n° 41"), QStringLiteral("Encaisse attendue 14500 FCFA"),
                                  QStringLiteral("Écart − 500 FCFA"), QStringLiteral("Signature du responsable")})
        QVERIFY2(text.contains(wanted), qPrintable(wanted + QStringLiteral("\nnot in: ") + text));
}

void CloseSheetTest::csvCells_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("cell");
    // clang-format off
    QTest::newRow("plain") << QStringLiteral("Dépôts") << QByteArray("Dépôts");
    // Text that starts with =, +, -, @ or a tab gets an apostrophe in front, so that a spreadsheet
    // shows it as text and doesn't evaluate it.
    QTest::newRow("formula") << QStringLiteral("=1+1") << QByteArray("'=1+1");
    QTest::newRow("plus") << QStringLiteral("+33 6 12") << QByteArray("'+33 6 12");
    QTest::newRow("minus") << QStringLiteral("-2+3") << QByteArray("'-2+3");
    QTest::newRow("at") << QStringLiteral("@SUM(A1)") << QByteArray("'@SUM(A1)");
    QTest::newRow("tab") << QStringLiteral("\t=1") << QByteArray("'\t=1");
    QTest::newRow("semicolon") << QStringLiteral("a;b") << QByteArray("\"a;b\"");
    QTest::newRow("quote") << QStringLiteral("dit \"oui\"") << QByteArray("\"dit \"\"oui\"\"\"");
    // The apostrophe goes inside the quotes: the cell is first marked as text, then quoted for its
    // semicolon.
    QTest::newRow("formula and semicolon") << QStringLiteral("=A1;B1") << QByteArray("\"'=A1;B1\"");
    QTest::newRow("line break") << QStringLiteral("a\nb") << QByteArray("\"a\nb\"");
    // An equals sign further along the text needs no apostrophe.
    QTest::newRow("inside") << QStringLiteral("a=b") << QByteArray("a=b");
    // clang-format on
}

void CloseSheetTest::csvCells()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, cell);
    QCOMPARE(close_sheet::csvText(text), cell);
}

// UTF-8 with its byte-order mark, semicolons, decimal commas, negative amounts as numbers, a reason
// that looks like a formula as text.
void CloseSheetTest::csvFileOpensInAFrenchSpreadsheet()
{
    CloseSheet sheet = closedDay();
    // Starts like a formula and also holds quotes and a semicolon, so the cell needs the
    // apostrophe, the outer quotes and the doubled inner ones together.
    sheet.reason = QStringLiteral("=HYPERLINK(\"http://x\";\"ici\")");
    sheet.waiting.append({QStringLiteral("Retrait n° 13"), -1, 1250.5});
    // Set by hand to match the added entry: 2500 + 1250.5 = 3750.5. It must come out as "3750,50",
    // while whole amounts such as 14500 have no decimals.
    sheet.waitingSum = 3750.5;
    const QByteArray file = close_sheet::csv(sheet);
    QVERIFY(file.startsWith("\xEF\xBB\xBF"));
    // Skips the three bytes of the mark. The last loop cuts these rows at semicolons, even inside
    // quotes, so the reason falls into pieces that begin with a quote. Its list of forbidden first
    // characters has no minus, because amounts such as -1500 begin with one.
    const QStringList rows = QString::fromUtf8(file.mid(3)).split(QStringLiteral("\r\n"));
    // clang-format off
    for (const QString& wanted : {
             // QStringList::contains() compares whole rows, so an extra cell or a space at the end
             // of a row would fail here.
             QStringLiteral("Arrêté de caisse;Tontine Espoir de Tokoin SARL"), QStringLiteral("Clôture;41"),
             QStringLiteral("Journée;02/01/2027"), QStringLiteral("Valeur de contrôle;0123456789ABCDEF"),
             QStringLiteral("Rubrique;Nombre;Montant (FCFA)"), QStringLiteral("Fond de caisse;;25000"),
             QStringLiteral("Retraits;1;-1500"), QStringLiteral("Prêts versés;2;-30000"),
             QStringLiteral("Correction : Dépôt n° 8 du 01/01/2027 · Awa Diallo · A12;;7000"),
             QStringLiteral("Encaisse attendue;;14500"), QStringLiteral("Retrait n° 13;;1250,50"),
             QStringLiteral("Total à vérifier;2;3750,50"), QStringLiteral("Billet de 10\u00a0000;1;10000"), QStringLiteral("Pièce de 500;8;4000"),
             QStringLiteral("Total compté;;14000"), QStringLiteral("Écart;;-500"),
             QStringLiteral("Raison de l’écart;\"'=HYPERLINK(\"\"http://x\"\";\"\"ici\"\")\"")})
        QVERIFY2(rows.contains(wanted), qPrintable(wanted));
    // clang-format on
    // No cell of the file starts a formula.
    for (const QString& row : rows)
        for (const QString& cell : row.split(u';'))
            QVERIFY2(cell.isEmpty() || !QStringLiteral("=+@").contains(cell[0]), qPrintable(row));
}

QTEST_MAIN(CloseSheetTest)
#include "close_sheet_test.moc"
