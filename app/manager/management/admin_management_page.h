#pragma once

#include "manager/management/management_content.h"
#include "manager/receipt_desk/receipt_offer.h"
#include "ui/tab_page.h"

#include <QPointer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AsyncView;
class DecisionBatch;
class OperationSelection;
class TontineApi;

// The "Gestion" tab: counts and searches the company's clients, opens one client's cards, and lists
// the operations with their "Rejeter" and "Valider" buttons and their ticks, to decide the ticked ones
// in one go. Its state lives as long as the tab is shown.
class AdminManagementPage : public TabPage {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<ManagementData>()>;

    explicit AdminManagementPage(TontineApi& api, QWidget* parent = nullptr);
    // `desk` names the signed-in manager on the receipts of the pages opened from here.
    AdminManagementPage(TontineApi& api, ReceiptDesk desk, QWidget* parent = nullptr);
    // Takes its four lists from `fetch` instead of the server, for the page alone, without its
    // requests.
    AdminManagementPage(TontineApi& api, Fetch fetch, QWidget* parent = nullptr);

    // The four lists, requested together in this order; fails when any of them fails, once all ended.
    static QCoro::Task<ManagementData> loadAll(TontineApi& api);

    // The tab chosen again while shown: the page stays as it is.
    void redraw() override {}
    // Requests the four lists again; what is on screen stays until they are in.
    void refresh();
    // "Collecte": opens the choice of a collector's round over the window.
    void openCollection();
    void reload() override { refresh(); }

    AsyncView* view() const { return asyncView; }
    ManagementContent* content() const;
    std::optional<qint64> decidingId() const { return deciding; }
    OperationSelection* operationSelection() const { return selection; }
    // The batch of the decisions in one go; none until the first.
    DecisionBatch* decisionBatch() const { return batch; }
    // "Valider la sélection" or "Rejeter la sélection": one question naming the count and the totals,
    // then the ticked operations decided one at a time, and the lists loaded again once at the end.
    void decideSelection(bool approve);
    // The question's title: "Valider 3 opérations ?", "Rejeter 1 opération ?".
    static QString selectionQuestion(bool approve, int count);
    QString searchText() const { return search; }

private:
    QCoro::Task<> decide(qint64 operationId, bool approve);
    QCoro::Task<> runBatch(bool approve);
    void setDecidingId(std::optional<qint64> id);
    QWidget* build(ManagementData data);

    TontineApi& api;
    ReceiptDesk desk;
    Fetch fetch;
    AsyncView* asyncView;
    // The content's frame made ahead of the first lists, until they are in.
    QPointer<ManagementContent> frame;
    QString search;
    std::optional<qint64> deciding;
    OperationSelection* selection;
    DecisionBatch* batch = nullptr;
};
