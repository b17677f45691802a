#include "receipt_dialog.h"

#include "receipts/receipt_page.h"
#include "ui/assets.h"
#include "ui/snack_bar.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// The preview's size: an A5 page, 148 by 210 millimetres.
constexpr int previewWidth = 340;
constexpr int previewHeight = 482;

}

ReceiptDialog::ReceiptDialog(QWidget* page, Receipt facts, FileOpener openFile)
    : ReceiptDialog(page, facts, receipt_page::document(facts), std::move(openFile))
{
}

ReceiptDialog::ReceiptDialog(QWidget* page, ReceiptDocument document, FileOpener openFile)
    : ReceiptDialog(page, Receipt{}, std::move(document), std::move(openFile))
{
}

ReceiptDialog::ReceiptDialog(QWidget* page, Receipt facts, ReceiptDocument document, FileOpener openFile)
    : dialogs::Frame(page, document.title, new QWidget, QStringLiteral("Enregistrer en PDF")), receipt(std::move(facts)),
      pages(std::move(document)), openFile(std::move(openFile)), preview(new QLabel(content()))
{
    cancelButton()->setText(QStringLiteral("Fermer"));
    print = addButton(QStringLiteral("Imprimer"));
    connect(print, &QPushButton::clicked, this, &ReceiptDialog::printReceipt);

    auto* layout = new QVBoxLayout(content());
    layout->setContentsMargins(0, 0, 0, 0);
    const qreal ratio = devicePixelRatioF();
    QImage sheet(QSize(previewWidth, previewHeight) * ratio, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(ratio);
    {
        QPainter painter(&sheet);
        pages.paint(painter, QRectF(0, 0, previewWidth, previewHeight), 0, logo());
        painter.setPen(QColor(0xFFD5E3EB));
        painter.drawRect(QRectF(0.5, 0.5, previewWidth - 1, previewHeight - 1));
    }
    preview->setPixmap(QPixmap::fromImage(sheet));
    preview->setAlignment(Qt::AlignCenter);
    // What a screen reader says of the picture: the receipt's own lines.
    preview->setAccessibleName(pages.spokenText);
    layout->addWidget(preview);
}

QImage ReceiptDialog::logo() const
{
    return QImage(assets::path(QStringLiteral("images/savo_vodariz_logo.png")));
}

QString ReceiptDialog::folder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

void ReceiptDialog::accept()
{
    if (isClosing())
        return;
    QWidget* page = parentWidget();
    const QString where = folder();
    const QString path = QDir(where).filePath(pages.fileName);
    if (!QDir().mkpath(where) || !receipt_document::savePdf(pages, logo(), path)) {
        snack_bar::show(page, QStringLiteral("Impossible d’enregistrer le reçu dans ") + QDir::toNativeSeparators(where)
                                  + QStringLiteral("."));
        return;
    }
    dialogs::Frame::accept();
    const QString saved = QStringLiteral("Reçu enregistré : ") + QDir::toNativeSeparators(path);
    if (openFile && openFile(QUrl::fromLocalFile(path)))
        snack_bar::show(page, saved);
    else
        snack_bar::show(page, saved + QStringLiteral(" (impossible de l’ouvrir)."));
}

void ReceiptDialog::printReceipt()
{
    if (isClosing())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(pages.pageSize));
    printer.setDocName(pages.fileName);
    QPointer<ReceiptDialog> self(this);
    QPrintDialog dialog(&printer, window());
    dialog.setWindowTitle(QStringLiteral("Imprimer le reçu"));
    if (dialog.exec() != QDialog::Accepted || !self)
        return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        snack_bar::show(this, QStringLiteral("Impossible d’imprimer le reçu."));
        return;
    }
    // The painter's origin is the printable area's corner.
    const QRectF printable(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    const int count = pages.pageCount(printable);
    for (int index = 0; index < count; ++index) {
        if (index > 0 && !printer.newPage())
            break;
        pages.paint(painter, printable, index, logo());
    }
    painter.end();
    dialogs::Frame::accept();
}
