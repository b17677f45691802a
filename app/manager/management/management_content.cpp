#include "management_content.h"

#include "manager/management/admin_operation_list_model.h"
#include "manager/management/client_record_list_model.h"
#include "manager/management/client_tile_delegate.h"
#include "manager/management/operation_selection.h"
#include "manager/management/selection_bar.h"
#include "ui/icons.h"
#include "ui/page_layout.h"
#include "ui/pull_to_refresh.h"
#include "ui/screen_keys.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/widget_kind.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// A list of rows alike in height until told otherwise.
QListView* rowList(QAbstractItemModel* model, QAbstractItemDelegate* delegate, QWidget* parent)
{
    auto* list = new QListView(parent);
    // A long list lays out its rows a batch at a time, between frames: the first rows are painted
    // without waiting for the hundred thousandth to have its place. (Set first: some settings lay out.)
    list->setLayoutMode(QListView::Batched);
    list->setBatchSize(200);
    list->setModel(model);
    list->setItemDelegate(delegate);
    list->setUniformItemSizes(true);
    list->setResizeMode(QListView::Adjust);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setFocusPolicy(Qt::NoFocus);
    list->setFrameShape(QFrame::NoFrame);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    list->setMouseTracking(true);
    list->viewport()->setAttribute(Qt::WA_Hover);
    list->viewport()->setAutoFillBackground(false);
    theme::setKind(list, theme::Kind::TransparentList);
    return list;
}

}

ManagementContent::ManagementContent(ManagementData data, const QString& searchText, std::optional<qint64> decidingId,
                                     OperationSelection& selection, QWidget* parent)
    : ManagementContent(searchText, decidingId, selection, parent)
{
    fill(std::move(data));
}

ManagementContent::ManagementContent(const QString& searchText, std::optional<qint64> decidingId,
                                     OperationSelection& selection, QWidget* parent)
    : QWidget(parent), clients(std::make_unique<ClientRecordListModel>(std::make_shared<const std::vector<Json>>())),
      operations(std::make_unique<AdminOperationListModel>(std::make_shared<const std::vector<Json>>())),
      clientDelegate(new ClientTileDelegate(this)), operationDelegate(new OperationCardDelegate(this)),
      selection(selection)
{
    QVBoxLayout* column = nullptr;
    scroll = page_layout::scrollingColumn(column);
    pull = new PullToRefresh(scroll, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pull, 1);
    // Under the page, not in it: the count and the actions of the ticked cards stay in view however
    // far the list is scrolled.
    bar = new SelectionBar(selection, this);
    layout->addWidget(bar);
    connect(bar, &SelectionBar::decisionRequested, this, &ManagementContent::selectionDecisionRequested);
    QWidget* holder = column->parentWidget();

    column->addWidget(page_layout::heading(QStringLiteral("Clients"), holder));
    summary = new QLabel(holder);
    summary->setFont(theme::font(10.5));
    theme::setKind(summary, theme::Kind::MutedText);
    // The collector's round starts where the groups are counted.
    collection = new QPushButton(QStringLiteral("Collecte"), holder);
    collection->setObjectName(QStringLiteral("outlined"));
    collection->setCursor(Qt::PointingHandCursor);
    collection->setIcon(icons::icon(QStringLiteral("checklist"), theme::primary, 20));
    collection->setIconSize(QSize(20, 20));
    collection->setToolTip(QStringLiteral("Saisir la collecte d’un groupe ou d’une périodicité"));
    auto* summaryRow = new QHBoxLayout;
    summaryRow->setSpacing(12);
    summaryRow->addWidget(summary, 1);
    summaryRow->addWidget(collection);
    column->addLayout(summaryRow);
    connect(collection, &QPushButton::clicked, this, &ManagementContent::collectionRequested);

    search = new TextField(QStringLiteral("Code, alias, nom, prénom ou téléphone"), QStringLiteral("search"), holder);
    search->setClearButtonEnabled(true);
    column->addWidget(search);

    clientView = rowList(clients.get(), clientDelegate, holder);
    // The tiles take the keyboard too: Tab or Down from the search field, arrows between tiles,
    // Enter opens the client. A click opens its tile without leaving a keyboard mark behind.
    clientView->setFocusPolicy(Qt::TabFocus);
    column->addWidget(clientView);
    noMatch = page_layout::secondaryText(QStringLiteral("Aucun client ne correspond à la recherche."), holder);
    noMatch->setAlignment(Qt::AlignCenter);
    noMatch->setContentsMargins(0, 12, 0, 12);
    column->addWidget(noMatch);

    column->addSpacing(8);
    tickAll = new QPushButton(QStringLiteral("Tout cocher"), holder);
    tickAll->setObjectName(QStringLiteral("outlined"));
    tickAll->setCursor(Qt::PointingHandCursor);
    tickAll->setIcon(icons::icon(QStringLiteral("done_all"), theme::primary, 20));
    tickAll->setIconSize(QSize(20, 20));
    tickAll->setToolTip(QStringLiteral("Cocher toutes les opérations à décider (Ctrl+A dans la liste des opérations)"));
    auto* operationsHeading = new QHBoxLayout;
    operationsHeading->setSpacing(12);
    operationsHeading->addWidget(page_layout::heading(QStringLiteral("Opérations récentes"), holder), 1);
    operationsHeading->addWidget(tickAll, 0, Qt::AlignVCenter);
    column->addLayout(operationsHeading);
    connect(tickAll, &QPushButton::clicked, this, &ManagementContent::toggleAll);
    operations->setSelection(&selection);
    operations->setDecidingId(decidingId);
    operationView = rowList(operations.get(), operationDelegate, holder);
    // From the keyboard: arrows between cards, Left and Right between "Rejeter" and "Valider", Enter
    // presses the button chosen (nothing is chosen on arriving at a card); Space ticks the card, Ctrl+A
    // ticks them all (or none, when all are). A click on a card gives the list the keyboard, so that
    // the keys go on from the card the mouse ticked.
    operationView->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(operationView);
    column->addStretch(1);

    // Set before the field is watched: the lists, once in, are filtered by it once (see fill).
    search->edit()->setText(searchText);
    connect(search->edit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        // Once the user searches, the place kept from the previous content no longer applies.
        pendingScroll = -1;
        clients->setSearchText(text);
        fitClientList();
        emit searchTextChanged(text);
    });
    connect(pull, &PullToRefresh::refreshRequested, this, &ManagementContent::refreshRequested);
    // F5 while typing a search does nothing: the search field keeps the key (see eventFilter), and
    // this page's binding comes before the home screen's, which would load the page again.
    screen_keys::bind(this, Qt::Key_F5, [this] {
        if (!search->edit()->hasFocus())
            emit refreshRequested();
    });
    for (QListView* list : {clientView, operationView})
        list->viewport()->installEventFilter(this);
    search->edit()->installEventFilter(this);
    for (QListView* list : {clientView, operationView}) {
        list->installEventFilter(this);
        connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, list](const QModelIndex& current) { showRow(list, current); });
    }
    connect(clientView, &QListView::activated, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit clientChosen(index.row());
    });

    spinner.setInterval(33);
    connect(&spinner, &QTimer::timeout, this, &ManagementContent::turnSpinner);
    decidingOne = decidingId.has_value();
    connect(&selection, &OperationSelection::changed, this, [this] {
        updateSpinner();
        updateTickAll();
    });
    updateSpinner();
    updateTickAll();

    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (pendingScroll < 0)
            return;
        scroll->verticalScrollBar()->setValue(qMin(pendingScroll, maximum));
        if (maximum >= pendingScroll)
            pendingScroll = -1;
    });
}

void ManagementContent::fill(ManagementData data)
{
    // Groups are only counted. Freeing ten thousand records takes a while, so they go once the page is
    // on screen.
    const int groupCount = data.groups.is_array() ? int(data.groups.size()) : 0;
    unshown = std::make_unique<ManagementData>();
    unshown->groups = std::move(data.groups);

    clients->setClients(std::make_shared<const std::vector<Json>>(data.clients.elements()));
    clients->setSearchText(search->edit()->text());
    summary->setText(QStringLiteral("%1 clients · %2 groupes").arg(clients->totalCount()).arg(groupCount));

    auto records = std::make_shared<const std::vector<Json>>(data.operations.elements());
    // The ticks follow the list: one on an operation it no longer holds, or shows decided, goes.
    selection.setOperations(*records);
    operations->setOperations(std::move(records));
    // Cards with and without buttons differ in height; when all are alike the list lays out without
    // asking every row for its size.
    int decidable = 0;
    for (int row = 0; row < operations->rowCount(); ++row)
        decidable += operations->decisionId(row).has_value();
    operationView->setUniformItemSizes(decidable == 0 || decidable == operations->rowCount());

    fitClientList();
    fitOperationList();
}

ManagementContent::~ManagementContent()
{
    // The views still send events while they are torn down: stop watching them first.
    for (QListView* list : {clientView, operationView})
        list->viewport()->removeEventFilter(this);
    for (QListView* list : {clientView, operationView})
        list->removeEventFilter(this);
    search->edit()->removeEventFilter(this);
    // The views go before the models they show.
    delete pull;
}

void ManagementContent::takeViewFrom(const ManagementContent* previous)
{
    if (!previous)
        return;
    pendingScroll = previous->scroll->verticalScrollBar()->value();
    if (previous->search->edit()->hasFocus()) {
        const int cursor = previous->search->edit()->cursorPosition();
        QPointer<QLineEdit> edit = search->edit();
        QTimer::singleShot(0, edit, [edit, cursor] {
            edit->setFocus();
            edit->setCursorPosition(cursor);
        });
    }
    // A keyboard user who decided an operation stays on the same row of the reloaded list.
    const QList<std::pair<QListView*, QListView*>> lists{{previous->clientView, clientView},
                                                         {previous->operationView, operationView}};
    for (const auto& [before, now] : lists) {
        if (!before->hasFocus())
            continue;
        const int row = qMin(before->currentIndex().row(), now->model()->rowCount() - 1);
        QPointer<QListView> list = now;
        QTimer::singleShot(0, list, [list, row] {
            list->setFocus(Qt::OtherFocusReason);
            if (row >= 0)
                list->setCurrentIndex(list->model()->index(row, 0));
        });
    }
}

void ManagementContent::setDecidingId(std::optional<qint64> id)
{
    operations->setDecidingId(id);
    decidingOne = id.has_value();
    updateSpinner();
}

void ManagementContent::updateSpinner()
{
    // A card is busy while its own decision, or its turn in a decision in one go, is under way.
    if (decidingOne || selection.isLocked())
        spinner.start();
    else
        spinner.stop();
}

bool ManagementContent::batchRunning() const
{
    return selection.isLocked();
}

void ManagementContent::updateTickAll()
{
    tickAll->setText(selection.allTicked() ? QStringLiteral("Tout décocher") : QStringLiteral("Tout cocher"));
    tickAll->setEnabled(selection.tickableCount() > 0 && !batchRunning());
    tickAll->setVisible(selection.tickableCount() > 0 || selection.count() > 0);
}

bool ManagementContent::toggleTick(int row)
{
    const auto id = operations->decisionId(row);
    if (!id || batchRunning() || !selection.isTickable(*id))
        return false;
    selection.toggle(*id);
    return true;
}

void ManagementContent::toggleAll()
{
    if (!batchRunning())
        selection.setAllTicked(!selection.allTicked());
}

void ManagementContent::turnSpinner()
{
    spinnerAngle = (spinnerAngle + 12) % 360;
    operationDelegate->setSpinnerAngle(spinnerAngle);
    for (int row = 0; row < operations->rowCount(); ++row)
        if (operations->index(row).data(AdminOperationListModel::BusyRole).toBool())
            operationView->viewport()->update(operationView->visualRect(operations->index(row)));
}

void ManagementContent::fitClientList()
{
    const int rows = clients->rowCount();
    clientView->setFixedHeight(rows * ClientTileDelegate::rowHeight);
    clientView->setVisible(rows > 0);
    noMatch->setVisible(rows == 0);
}

void ManagementContent::fitOperationList()
{
    int height = 0;
    for (int row = 0; row < operations->rowCount(); ++row)
        height += OperationCardDelegate::rowHeight(operations->decisionId(row).has_value());
    operationView->setFixedHeight(height);
    operationView->setVisible(height > 0);
}

QPoint ManagementContent::buttonCentre(int row, OperationCardDelegate::Button button) const
{
    return OperationCardDelegate::buttonRect(operationView->visualRect(operations->index(row)), button).center();
}

QPoint ManagementContent::tickCentre(int row) const
{
    return OperationCardDelegate::tickRect(operationView->visualRect(operations->index(row))).center();
}

void ManagementContent::showRow(QListView* list, const QModelIndex& current)
{
    if (list == operationView)
        operationDelegate->setKeyboardButton(OperationCardDelegate::Button::None);
    // The lists are as tall as their rows: it is the page that scrolls to the row the keyboard
    // moved to. (A drag with the mouse moves the current row too, and must not scroll.)
    if (!current.isValid() || !list->hasFocus())
        return;
    const QRect row = list->visualRect(current);
    const QPoint centre = list->viewport()->mapTo(scroll->widget(), row.center());
    scroll->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + 16);
}

bool ManagementContent::keyPressed(QObject* watched, const QKeyEvent* key)
{
    if (watched == search->edit()) {
        if (key->key() != Qt::Key_Down || clients->rowCount() == 0)
            return false;
        clientView->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (watched == clientView && key->key() == Qt::Key_Up && clientView->currentIndex().row() <= 0) {
        search->edit()->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    if (watched != operationView)
        return false;
    const QModelIndex current = operationView->currentIndex();
    const auto id = current.isValid() ? operations->decisionId(current.row()) : std::nullopt;
    using Button = OperationCardDelegate::Button;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (id) {
            operationDelegate->setKeyboardButton(key->key() == Qt::Key_Left ? Button::Reject : Button::Approve);
            operationView->viewport()->update(operationView->visualRect(current));
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const Button chosen = operationDelegate->keyboardChoice();
        if (id && chosen != Button::None && !current.data(AdminOperationListModel::BusyRole).toBool() && !batchRunning())
            emit decisionRequested(*id, chosen == Button::Approve);
        return true;
    }
    case Qt::Key_Space:
        if (current.isValid())
            toggleTick(current.row());
        return true;
    case Qt::Key_A:
        if (key->modifiers() != Qt::ControlModifier)
            return false;
        toggleAll();
        return true;
    default: return false;
    }
}

bool ManagementContent::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && watched == search->edit()
        && static_cast<QKeyEvent*>(event)->keyCombination() == QKeyCombination(Qt::Key_F5)) {
        // Taken by the field, so that the page's refresh shortcut does not fire.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress
        && (watched == search->edit() || watched == clientView || watched == operationView))
        return keyPressed(watched, static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::FocusIn && (watched == clientView || watched == operationView)) {
        // Arriving from the keyboard lands on the first row.
        auto* list = static_cast<QListView*>(watched);
        if (!list->currentIndex().isValid() && list->model()->rowCount() > 0)
            list->setCurrentIndex(list->model()->index(0, 0));
        return false;
    }
    QListView* list = watched == clientView->viewport()      ? clientView
                      : watched == operationView->viewport() ? operationView
                                                             : nullptr;
    if (!list)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        // The rows sit inside the page's scrolling area: a drag that starts on them pulls to refresh
        // as it does anywhere else on the page.
        static_cast<QObject*>(pull)->eventFilter(scroll->viewport(), event);
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return true;
        if (event->type() == QEvent::MouseButtonPress) {
            pressedAt = mouse->position().toPoint();
            pressedIn = list;
        } else if (pressedIn == list) {
            pressedIn = nullptr;
            // A tap, not a drag.
            if ((mouse->position().toPoint() - pressedAt).manhattanLength() <= QApplication::startDragDistance())
                click(list, mouse->position().toPoint());
        }
        return true;
    }
    case QEvent::MouseButtonDblClick: return true;
    case QEvent::Paint:
        // Lowering the searched texts of a long list is the page's biggest cost: it waits until the
        // tiles are on screen, and runs before the first keystroke is likely to come.
        if (list == clientView && !afterFirstPaint) {
            afterFirstPaint = true;
            QTimer::singleShot(0, this, [this] {
                unshown.reset();
                clients->prepareSearch();
            });
        }
        return false;
    case QEvent::Wheel:
        // The lists are as tall as their rows and never scroll themselves: the page does.
        QApplication::sendEvent(scroll->viewport(), event);
        return true;
    case QEvent::MouseMove: updateCursor(list, static_cast<QMouseEvent*>(event)->position().toPoint()); return false;
    default: return false;
    }
}

void ManagementContent::click(QListView* list, const QPoint& at)
{
    const QModelIndex index = list->indexAt(at);
    if (!index.isValid())
        return;
    if (list == clientView) {
        emit clientChosen(index.row());
        return;
    }
    const auto id = operations->decisionId(index.row());
    if (!id || index.data(AdminOperationListModel::BusyRole).toBool() || batchRunning())
        return;
    const auto button = OperationCardDelegate::buttonAt(list->visualRect(index), at);
    if (button != OperationCardDelegate::Button::None)
        emit decisionRequested(*id, button == OperationCardDelegate::Button::Approve);
    else
        // Anywhere else on the card ticks it: a target as large as the card.
        toggleTick(index.row());
}

void ManagementContent::updateCursor(QListView* list, const QPoint& at)
{
    const QModelIndex index = list->indexAt(at);
    bool pointing = false;
    if (index.isValid()) {
        if (list == clientView)
            pointing = true;
        else
            pointing = operations->decisionId(index.row()) && !index.data(AdminOperationListModel::BusyRole).toBool()
                       && !batchRunning()
                       && (index.data(AdminOperationListModel::TickableRole).toBool()
                           || OperationCardDelegate::buttonAt(list->visualRect(index), at)
                                  != OperationCardDelegate::Button::None);
    }
    list->viewport()->setCursor(pointing ? Qt::PointingHandCursor : Qt::ArrowCursor);
}
