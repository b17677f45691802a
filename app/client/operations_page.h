#pragma once

#include "operation_filter_sheet.h"
#include "operation_filters.h"
#include "row_list_model.h"
#include "tontine_api/json.h"
#include "ui/tab_page.h"

#include <QPointer>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class AsyncView;
class QPushButton;
class TontineApi;

// The client's third tab: their operations as the server lists them, narrowed by a card and a
// period chosen in a sheet. The sheet offers the cards of the latest dashboard answer.
class OperationsPage : public TabPage {
    Q_OBJECT
public:
    explicit OperationsPage(TontineApi& api, QWidget* parent = nullptr);

    // A new tap on the tab: the list and the filters stay; only the card list is asked again.
    void redraw() override;
    // Asks for the operations under the applied filters; the list on screen stays until they arrive.
    void reload() override;
    // Opens the filter sheet over the page.
    void filter();

    const OperationFilters& filters() const { return applied; }
    AsyncView* view() const { return asyncView; }
    QPushButton* filterButton() const { return button; }
    OperationFilterSheet* filterSheet() const { return sheet; }

    // An answer's list, kept to be shown; an element that cannot be shown is a TypeFailure.
    static std::shared_ptr<const std::vector<Json>> readOperations(const Json& operations);
    // The row of one operation of a list readOperations accepted.
    static RowListModel::Row operationRow(const Json& operation);
    // The cards a dashboard answer offers to the filter; an answer without a list of cards with
    // integer ids is a TypeFailure.
    static std::vector<FilterCard> filterCards(const Json& dashboard);

private:
    void requestCards();
    QCoro::Task<> readCards(quint64 number);
    void showAgain();
    QWidget* buildContent();
    QString filterLabel() const;

    TontineApi& api;
    OperationFilters applied;
    AsyncView* asyncView;
    // The latest list read, shown row by row.
    std::shared_ptr<const std::vector<Json>> shown;
    // The card list of the latest dashboard answer that could be read; it stays while the next one runs.
    std::optional<std::vector<FilterCard>> cards;
    bool cardsFailed = false;
    quint64 latestCardRequest = 0;
    // The operations have arrived but the content waits for a card list.
    bool waitingForCards = false;
    QPointer<QPushButton> button;
    QPointer<OperationFilterSheet> sheet;
};
