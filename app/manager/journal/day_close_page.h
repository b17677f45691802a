#pragma once

#include "journal/day_close.h"
#include "manager/receipt_desk/receipt_offer.h"
#include "receipts/close_sheet.h"

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <vector>

class JournalDesk;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TontineApi;

// "Arrêté de caisse": the close of the signed-in manager's day on this workstation. On the left, the
// cash at the start of the day (typed), the day's recorded writes under their four headings, the
// corrections of days closed before and the cash expected, then the entries still to be checked, out
// of the totals. On the right, the count of notes and coins, the counted total, the gap and its
// reason, and "Clôturer la journée", which asks once: a closed day never reopens. A closed day shows
// as it was closed. Its A4 page and 80 mm roll (preview, PDF, print) and its CSV file, at any time;
// before the close they are marked as a draft. "Comparer avec le serveur" sets the day's card
// operations as the server lists them beside the journal's.
class DayClosePage : public QWidget {
    Q_OBJECT
public:
    DayClosePage(TontineApi& api, ReceiptDesk receipts, const QDate& day, QWidget* parent = nullptr);

    const DayClose& close() const { return current; }
    CloseSheet sheet() const;

    QLineEdit* openingField() const { return opening; }
    // One per denomination, in the count's order.
    const std::vector<QSpinBox*>& countFields() const { return counts; }
    QLineEdit* reasonField() const { return reason; }
    QLabel* figuresLabel() const { return figures; }
    QLabel* waitingLabel() const { return waiting; }
    QLabel* countedLabel() const { return counted; }
    QLabel* gapLabel() const { return gap; }
    QLabel* problemLabel() const { return problem; }
    QLabel* titleLabel() const { return title; }
    QPushButton* closeButton() const { return closeDay; }
    QPushButton* pdfButton() const { return pdf; }
    QPushButton* rollButton() const { return roll; }
    QPushButton* csvButton() const { return csvFile; }
    // "Aperçu et impression": the A4 pages in the receipt dialog, to print or save.
    QPushButton* previewButton() const { return printIt; }
    // "Comparer avec le serveur": the day's card operations as the server lists them, beside the
    // journal's, and the differences.
    QPushButton* compareButton() const { return compare; }
    QLabel* serverLabel() const { return server; }

    // "Clôturer la journée": says what stops it, else asks once, then closes.
    void askClose();
    // Closes at once, as the question's "Clôturer" does; the manager is told the outcome.
    bool closeNow();
    // Writes the CSV file into the Documents folder and opens it; its path, empty when it failed.
    QString saveCsv();

private:
    void refresh();
    void readFields();
    void showPage(close_sheet::Paper paper);
    static QCoro::Task<> compareWithServer(QPointer<DayClosePage> self, TontineApi& api);

    TontineApi& api;
    JournalDesk& desk;
    const ReceiptDesk receipts;
    DayClose current;
    QLabel* title;
    QLabel* subtitle;
    QLineEdit* opening;
    QLabel* figures;
    QLabel* waiting;
    std::vector<QSpinBox*> counts;
    std::vector<QLabel*> countTotals;
    QLabel* counted;
    QLabel* expected;
    QLabel* gap;
    QLineEdit* reason;
    QLabel* problem;
    QPushButton* closeDay;
    QPushButton* pdf;
    QPushButton* roll;
    QPushButton* csvFile;
    QPushButton* printIt;
    QPushButton* compare;
    QLabel* server;
};
