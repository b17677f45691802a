#include "receipts/receipt_page.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

Receipt deposit()
{
    Receipt receipt;
    receipt.operation = QStringLiteral("Dépôt");
    receipt.amount = 5000.4;
    receipt.referenceLabel = QStringLiteral("Carte");
    receipt.reference = QStringLiteral("A12");
    receipt.clientName = QStringLiteral("Awa Traoré");
    receipt.clientCode = QStringLiteral("C-001");
    receipt.recordedAt = QDateTime(QDate(2026, 12, 16), QTime(9, 5, 7));
    receipt.managerName = QStringLiteral("Moussa Koné");
    return receipt;
}

// The text of a PDF file, white space run together, as a reader's copy of the page gives it.
QString pdfText(const QString& path)
{
    QProcess extract;
    extract.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!extract.waitForFinished(30000) || extract.exitCode() != 0)
        return QString();
    return QString::fromUtf8(extract.readAllStandardOutput()).simplified();
}

}

class ReceiptPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("pdftotext is missing: scripts/setup installs poppler-utils");
    }
    void pdfHoldsEveryFact();
    void unknownFactsAreLeftOut();
    void fileNames_data();
    void fileNames();
    void unwritableFileIsReported();
};

void ReceiptPageTest::pdfHoldsEveryFact()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("reçu.pdf"));
    QImage logo(64, 64, QImage::Format_ARGB32);
    logo.fill(Qt::darkBlue);
    QVERIFY(receipt_page::savePdf(deposit(), logo, path));
    const QString text = pdfText(path);
    for (const char* expected :
         {"SAVO-VODARIZ", "Reçu d’opération", "Opération Dépôt", "Montant 5000 FCFA", "Carte A12", "Client Awa Traoré",
          "Code client C-001", "Enregistrée le 16/12/2026 à 09:05:07", "Responsable Moussa Koné",
          "Reçu établi par le programme du responsable, et non par le service de la tontine."})
        QVERIFY2(text.contains(QString::fromUtf8(expected)),
                 qPrintable(QString::fromUtf8(expected) + QStringLiteral(" not in: ") + text));
}

void ReceiptPageTest::unknownFactsAreLeftOut()
{
    Receipt receipt = deposit();
    receipt.clientName.clear();
    receipt.clientCode = QStringLiteral("  ");
    receipt.reference.clear();
    receipt.referenceLabel = QStringLiteral("Prêt");
    QStringList labels;
    for (const auto& line : receipt_page::lines(receipt))
        labels << line.first;
    QCOMPARE(labels, QStringList({"Opération", "Montant", "Enregistrée le", "Responsable"}));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("r.pdf"));
    QVERIFY(receipt_page::savePdf(receipt, QImage(), path));
    const QString text = pdfText(path);
    QVERIFY(text.contains(u"Montant 5000 FCFA"));
    QVERIFY(!text.contains(u"Client"));
    QVERIFY(!text.contains(u"Prêt"));
}

// clang-format off
void ReceiptPageTest::fileNames_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("card") << "A12" << "Recu_2026-12-16_09-05-07_A12.pdf";
    QTest::newRow("none") << "" << "Recu_2026-12-16_09-05-07.pdf";
    QTest::newRow("unsafe characters") << "P/1:2*\"x\" é" << "Recu_2026-12-16_09-05-07_P-1-2--x---.pdf";
    QTest::newRow("long") << QString(60, u'Z') << "Recu_2026-12-16_09-05-07_" + QString(40, u'Z') + ".pdf";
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
    QVERIFY(!receipt_page::savePdf(deposit(), QImage(), folder.filePath(QStringLiteral("missing/r.pdf"))));
}

QTEST_MAIN(ReceiptPageTest)
#include "receipt_page_test.moc"
