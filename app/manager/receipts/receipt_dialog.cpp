#include "receipt_dialog.h"

#include "manager/receipts/receipt_offer.h"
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

ReceiptDialog::ReceiptDialog(QWidget* page, Receipt facts)
    : dialogs::Frame(page, receipt_page::title, new QWidget, QStringLiteral("Enregistrer en PDF")),
      receipt(std::move(facts)), preview(new QLabel(content()))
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
        receipt_page::paint(painter, QRectF(0, 0, previewWidth, previewHeight), receipt, logo());
        painter.setPen(QColor(0xFFD5E3EB));
        painter.drawRect(QRectF(0.5, 0.5, previewWidth - 1, previewHeight - 1));
    }
    preview->setPixmap(QPixmap::fromImage(sheet));
    preview->setAlignment(Qt::AlignCenter);
    // What a screen reader says of the picture: the receipt's own lines.
    QStringList said{receipt_page::title};
    for (const auto& [label, value] : receipt_page::lines(receipt))
        said << label + QStringLiteral(" : ") + value;
    preview->setAccessibleName(said.join(QStringLiteral(", ")));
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
    const QString path = QDir(where).filePath(receipt_page::fileName(receipt));
    if (!QDir().mkpath(where) || !receipt_page::savePdf(receipt, logo(), path)) {
        snack_bar::show(page, QStringLiteral("Impossible d’enregistrer le reçu dans ") + QDir::toNativeSeparators(where)
                                  + QStringLiteral("."));
        return;
    }
    dialogs::Frame::accept();
    const QString saved = QStringLiteral("Reçu enregistré : ") + QDir::toNativeSeparators(path);
    if (receipt_offer::openFile(QUrl::fromLocalFile(path)))
        snack_bar::show(page, saved);
    else
        snack_bar::show(page, saved + QStringLiteral(" (impossible de l’ouvrir)."));
}

void ReceiptDialog::printReceipt()
{
    if (isClosing())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A5));
    printer.setDocName(receipt_page::fileName(receipt));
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
    const QSizeF printable = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    receipt_page::paint(painter, QRectF(QPointF(0, 0), printable), receipt, logo());
    painter.end();
    dialogs::Frame::accept();
}
