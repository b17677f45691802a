#pragma once

#include "manager/management/operation_card_delegate.h"
#include "tontine_api/json.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class ClientRecordListModel;
class OperationSelection;
class SelectionBar;
class ClientTileDelegate;
class AdminOperationListModel;
class PullToRefresh;
class QKeyEvent;
class QLabel;
class QListView;
class QPushButton;
class QModelIndex;
class QScrollArea;
class TextField;

// The lists of the management page, as the server sent them (it also reads the card list, for the
// offline copy alone).
struct ManagementData {
    Json clients = Json::emptyList();
    Json groups = Json::emptyList();
    Json operations = Json::emptyList();
};

// What the management page shows once its lists are in: one scrolling column with the client count,
// the client search and its tiles, and the operation cards. Tiles and cards are rows of list views
// that are as tall as their rows, so only the rows on screen are painted however long the lists are.
class ManagementContent : public QWidget {
    Q_OBJECT
public:
    // The ticks and outcomes of the operation cards are `selection`'s, which outlives the content.
    ManagementContent(ManagementData data, const QString& searchText, std::optional<qint64> decidingId,
                      OperationSelection& selection, QWidget* parent = nullptr);
    // The page's frame, its lists still empty and not yet fitted, to be shown once filled: made while
    // the lists are on their way, so that putting them in is all that is left once they are in.
    ManagementContent(const QString& searchText, std::optional<qint64> decidingId, OperationSelection& selection,
                      QWidget* parent = nullptr);
    ~ManagementContent() override;

    // Puts the lists into a frame made without them, filtered by the search field's text. Once.
    void fill(ManagementData data);
    // Keeps the place of the content this one replaces: its scroll position and the search field's focus.
    void takeViewFrom(const ManagementContent* previous);
    void setDecidingId(std::optional<qint64> id);

    TextField* searchField() const { return search; }
    QLabel* summaryLabel() const { return summary; }
    QPushButton* collectionButton() const { return collection; }
    QLabel* noMatchLabel() const { return noMatch; }
    QListView* clientList() const { return clientView; }
    QListView* operationList() const { return operationView; }
    // "Tout cocher" / "Tout décocher", beside the heading of the operations.
    QPushButton* tickAllButton() const { return tickAll; }
    SelectionBar* selectionBar() const { return bar; }
    ClientRecordListModel* clientModel() const { return clients.get(); }
    AdminOperationListModel* operationModel() const { return operations.get(); }

    PullToRefresh* pullToRefresh() const { return pull; }
    QScrollArea* scrollArea() const { return scroll; }
    // The centre of a painted button of an operation card, in the operation list's viewport.
    QPoint buttonCentre(int row, OperationCardDelegate::Button button) const;
    // The centre of the tick of an operation card, in the operation list's viewport.
    QPoint tickCentre(int row) const;

signals:
    void searchTextChanged(const QString& text);
    void clientChosen(int row);
    void decisionRequested(qint64 operationId, bool approve);
    // "Valider la sélection" (true) or "Rejeter la sélection" (false).
    void selectionDecisionRequested(bool approve);
    void refreshRequested();
    // "Collecte": a collector's round, for a group or a periodicity.
    void collectionRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitClientList();
    void fitOperationList();
    void click(QListView* list, const QPoint& at);
    bool keyPressed(QObject* watched, const QKeyEvent* key);
    void showRow(QListView* list, const QModelIndex& current);
    void updateCursor(QListView* list, const QPoint& at);
    void turnSpinner();
    void updateSpinner();
    void updateTickAll();
    // Ticks or unticks the operation of `row`, or all of them; false when it cannot be ticked.
    bool toggleTick(int row);
    void toggleAll();
    bool batchRunning() const;

    std::unique_ptr<ClientRecordListModel> clients;
    std::unique_ptr<AdminOperationListModel> operations;
    ClientTileDelegate* clientDelegate;
    OperationCardDelegate* operationDelegate;
    PullToRefresh* pull;
    QScrollArea* scroll;
    QLabel* summary;
    QPushButton* collection;
    TextField* search;
    QListView* clientView;
    QLabel* noMatch;
    QListView* operationView;
    QPushButton* tickAll;
    SelectionBar* bar;
    OperationSelection& selection;
    bool decidingOne = false;
    QPoint pressedAt;
    QPointer<QListView> pressedIn;
    QTimer spinner;
    int spinnerAngle = 0;
    int pendingScroll = -1;
    bool afterFirstPaint = false;
    std::unique_ptr<ManagementData> unshown;
};
