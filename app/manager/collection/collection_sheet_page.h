#pragma once

#include "manager/collection/collection_line.h"
#include "manager/receipt_desk/receipt_offer.h"
#include "receipts/collection_receipt.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <vector>

class AppBar;
class BusyButton;
class CollectionSheetModel;
class CollectionSheetView;
class QLabel;
class QPushButton;
class TontineApi;

// A collection sheet: the cards of one group (or periodicity), one line each, where the collector
// ticks who paid and types only the amounts that differ from the expected ones. "Enregistrer" asks
// once, with the count and the sum, then sends each ticked line as one deposit, one after another,
// never two at once, and never again by itself: a line whose answer is lost is marked unknown and
// unticked, and goes again only when the manager ticks it and saves again. A round stops at a line
// that could not leave at all (the server cannot be reached), and on "Arrêter" after the line under
// way. A sheet made from the offline copy cannot be sent until "Réessayer" reaches the server.
// Leaving asks first while a round runs, or lines are unknown or ticked and unsent.
class CollectionSheetPage : public QWidget {
    Q_OBJECT
public:
    // `desk` names the manager on the round's receipt and opens it once saved.
    CollectionSheetPage(TontineApi& api, QString sheetName, std::vector<CollectionLine> lines, bool fromOfflineCopy,
                        ReceiptDesk desk, QWidget* parent = nullptr);

    AppBar* appBar() const { return bar; }
    CollectionSheetView* sheetView() const { return view; }
    CollectionSheetModel* sheet() const { return model; }
    QWidget* offlineBanner() const { return banner; }
    QPushButton* retryButton() const { return retry; }
    QLabel* totalLabel() const { return total; }
    QLabel* summaryLabel() const { return summary; }
    QLabel* attentionLabel() const { return attention; }
    QPushButton* receiptButton() const { return receiptAction; }
    QPushButton* stopButton() const { return stop; }
    BusyButton* saveButton() const { return saveAction; }
    bool isOffline() const { return offline; }

    // "Enregistrer": the question, then the round.
    void save();
    // What leaving would put at stake, or empty when the sheet may go without asking.
    QString leaveQuestion() const;
    // The round's receipt as it stands.
    CollectionReceipt receipt() const;
    // "Reçu de collecte".
    void showReceipt();

    // The question's text for `count` deposits adding up to `sumText`.
    static QString question(int count, const QString& sumText);
    static QString unknownBeforeText(int unknownBefore);

protected:
    void showEvent(QShowEvent* event) override;

signals:
    // A round has ended and its outcomes are on screen.
    void roundFinished();

private:
    static QCoro::Task<> sendRound(QPointer<CollectionSheetPage> self, TontineApi& api, std::vector<int> rows);
    static QCoro::Task<> reachServer(QPointer<CollectionSheetPage> self, TontineApi& api);
    void startRound(std::vector<int> rows);
    void endRound(const std::vector<int>& rows);
    void updateTotals();
    // The lines whose last sending needs the manager's eye, by name, unknown ones first.
    QString attentionText() const;
    bool mayLeave();

    TontineApi& api;
    const QString sheetName;
    const ReceiptDesk desk;
    bool offline;
    bool stopRequested = false;
    bool shownOnce = false;
    QDateTime lastRoundEnd;
    AppBar* bar;
    CollectionSheetModel* model;
    CollectionSheetView* view;
    QWidget* banner;
    QPushButton* retry;
    QLabel* total;
    QLabel* summary;
    QLabel* attention;
    QPushButton* receiptAction;
    QPushButton* stop;
    BusyButton* saveAction;
};
