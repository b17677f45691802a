#include "receipt_dialog.h"

#include "journal/journal_unavailable.h"
#include "journal/money_journal.h"
#include "receipts/receipt_page.h"
#include "ui/assets.h"
#include "ui/snack_bar.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// The preview's width: an A5 page, 148 millimetres, is 340 pixels wide; a roll as wide as it prints.
constexpr int previewWidth = 340;
constexpr int previewRollWidth = 260;
constexpr int previewHeight = 482;
const QString layoutSetting = QStringLiteral("receipt_layout");

}

ReceiptDialog::ReceiptDialog(QWidget* page, Receipt facts, MoneyJournal& journal, QString subject, FileOpener openFile)
    : ReceiptDialog(page, std::move(facts), std::nullopt, &journal, std::move(subject), std::move(openFile))
{
}

ReceiptDialog::ReceiptDialog(QWidget* page, Receipt facts, FileOpener openFile)
    : ReceiptDialog(page, std::move(facts), std::nullopt, nullptr, QString(), std::move(openFile))
{
}

ReceiptDialog::ReceiptDialog(QWidget* page, ReceiptDocument document, FileOpener openFile)
    : ReceiptDialog(page, Receipt{}, std::move(document), nullptr, QString(), std::move(openFile))
{
}

ReceiptDialog::ReceiptDialog(QWidget* page, Copies copies, Receipt::Copy first, MoneyJournal& journal, QString subject,
                             FileOpener openFile)
    : ReceiptDialog(page, Receipt{}, copies(first), &journal, std::move(subject), std::move(openFile), copies)
{
    nextCopy = first;
}

ReceiptDocument ReceiptDialog::made(Receipt::Copy copy) const
{
    if (copies)
        return copies(copy);
    Receipt shown = receipt;
    shown.copy = copy;
    return receipt_page::document(shown, chosenLayout);
}

ReceiptDialog::ReceiptDialog(QWidget* page, Receipt facts, std::optional<ReceiptDocument> document,
                             MoneyJournal* journal, QString subject, FileOpener openFile, Copies copies)
    : dialogs::Frame(page, document ? document->title : receipt_page::title, new QWidget,
                     QStringLiteral("Enregistrer en PDF")),
      receipt(std::move(facts)), journal(journal), subject(std::move(subject)), ofFacts(!document),
      nextCopy(receipt.copy), copies(std::move(copies)), openFile(std::move(openFile)),
      scroller(new QScrollArea(content())), preview(new QLabel)
{
    cancelButton()->setText(QStringLiteral("Fermer"));
    print = addButton(QStringLiteral("Imprimer"));
    connect(print, &QPushButton::clicked, this, &ReceiptDialog::printReceipt);

    auto* layout = new QVBoxLayout(content());
    layout->setContentsMargins(0, 0, 0, 0);
    if (ofFacts && journal) {
        layoutChoice = new QComboBox(content());
        layoutChoice->setAccessibleName(QStringLiteral("Format du reçu"));
        for (const ReceiptLayout each : {ReceiptLayout::A5, ReceiptLayout::Roll80, ReceiptLayout::Roll58})
            layoutChoice->addItem(receipt_document::layoutName(each), int(each));
        chosenLayout = keptLayout(*journal);
        layoutChoice->setCurrentIndex(layoutChoice->findData(int(chosenLayout)));
        connect(layoutChoice, &QComboBox::activated, this,
                [this](int index) { setLayout(ReceiptLayout(layoutChoice->itemData(index).toInt())); });
        layout->addWidget(layoutChoice);
    }
    pages = document ? std::move(*document) : receipt_page::document(receipt, chosenLayout);
    scroller->setWidget(preview);
    scroller->setWidgetResizable(false);
    scroller->setAlignment(Qt::AlignHCenter);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setFixedSize(previewWidth + 20, previewHeight + 4);
    layout->addWidget(scroller, 0, Qt::AlignHCenter);
    // What a screen reader says of the picture: the receipt's own lines.
    preview->setAlignment(Qt::AlignCenter);
    showPreview();
}

ReceiptLayout ReceiptDialog::keptLayout(MoneyJournal& journal)
{
    return receipt_document::layoutOfCode(journal.setting(layoutSetting));
}

void ReceiptDialog::setLayout(ReceiptLayout layout)
{
    if (!ofFacts) {
        if (copies) {
            pages = made(nextCopy);
            showPreview();
        }
        return;
    }
    chosenLayout = layout;
    if (layoutChoice)
        layoutChoice->setCurrentIndex(layoutChoice->findData(int(layout)));
    if (journal) {
        try {
            journal->setSetting(layoutSetting, receipt_document::layoutCode(layout));
        } catch (const JournalUnavailable&) {
            // Not kept: the next receipt starts from the last layout kept.
        }
    }
    pages = made(nextCopy);
    showPreview();
}

void ReceiptDialog::showPreview()
{
    // The first page at the preview's width, as long as the page's shape makes it.
    const QSizeF paper = pages.pageSize.size(QPageSize::Point);
    const int width = chosenLayout == ReceiptLayout::A5 || !ofFacts ? previewWidth : previewRollWidth;
    const int height = paper.width() > 0 ? qRound(width * paper.height() / paper.width()) : previewHeight;
    const qreal ratio = devicePixelRatioF();
    QImage sheet(QSize(width, height) * ratio, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(ratio);
    sheet.fill(Qt::white);
    {
        QPainter painter(&sheet);
        pages.paint(painter, QRectF(0, 0, width, height), 0, logo());
        painter.setPen(QColor(0xFFD5E3EB));
        painter.drawRect(QRectF(0.5, 0.5, width - 1, height - 1));
    }
    preview->setPixmap(QPixmap::fromImage(sheet));
    preview->resize(width, height);
    preview->setAccessibleName(pages.spokenText);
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

bool ReceiptDialog::goingOut()
{
    if (!journal)
        return true;
    Receipt::Copy copy = Receipt::Copy::Original;
    try {
        copy = journal->notePrint(subject) == 0 ? Receipt::Copy::Original : Receipt::Copy::Duplicate;
    } catch (const JournalUnavailable& unavailable) {
        snack_bar::show(parentWidget(), unavailable.message());
        return false;
    }
    pages = made(copy);
    return true;
}

void ReceiptDialog::wentOut()
{
    if (!journal)
        return;
    nextCopy = Receipt::Copy::Duplicate;
    setLayout(chosenLayout);
}

void ReceiptDialog::accept()
{
    if (isClosing())
        return;
    QWidget* page = parentWidget();
    const QString where = folder();
    if (!QDir().mkpath(where) || !QFileInfo(where).isWritable()) {
        snack_bar::show(page, QStringLiteral("Impossible d’enregistrer ") + pages.what + QStringLiteral(" dans ")
                                  + QDir::toNativeSeparators(where) + QStringLiteral("."));
        return;
    }
    if (!goingOut())
        return;
    const QString path = QDir(where).filePath(pages.fileName);
    if (!receipt_document::savePdf(pages, logo(), path)) {
        snack_bar::show(page, QStringLiteral("Impossible d’enregistrer ") + pages.what + QStringLiteral(" dans ")
                                  + QDir::toNativeSeparators(where) + QStringLiteral("."));
        wentOut();
        return;
    }
    wentOut();
    dialogs::Frame::accept();
    const QString saved = pages.saved + QStringLiteral(" : ") + QDir::toNativeSeparators(path);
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
    printer.setPageSize(pages.pageSize);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    printer.setDocName(pages.fileName);
    QPointer<ReceiptDialog> self(this);
    QPrintDialog dialog(&printer, window());
    dialog.setWindowTitle(QStringLiteral("Imprimer ") + pages.what);
    if (dialog.exec() != QDialog::Accepted || !self)
        return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        snack_bar::show(this, QStringLiteral("Impossible d’imprimer ") + pages.what + u'.');
        return;
    }
    if (!goingOut()) {
        painter.end();
        printer.abort();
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
    wentOut();
    dialogs::Frame::accept();
}
