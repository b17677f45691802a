#include "collection_choice_page.h"

#include "manager/collection/collection_choice_delegate.h"
#include "manager/collection/collection_sheet_page.h"
#include "tontine_api/tontine_api.h"
#include "ui/app_bar.h"
#include "ui/async_view.h"
#include "ui/navigator.h"
#include "ui/page_layout.h"
#include "ui/screen_keys.h"
#include "ui/theme.h"
#include "ui/widget_kind.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <exception>

namespace {

// Enter opens the current choice, as a click does.
class ChoiceKeys : public QObject {
public:
    ChoiceKeys(QListView* list, std::function<void(int)> open) : QObject(list), list(list), open(std::move(open)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !list->currentIndex().isValid())
            return false;
        open(list->currentIndex().row());
        return true;
    }

private:
    QListView* list;
    std::function<void(int)> open;
};

QString cardCount(size_t count)
{
    return count == 1 ? QStringLiteral("1 carte") : QStringLiteral("%1 cartes").arg(count);
}

}

CollectionChoicePage::CollectionChoicePage(TontineApi& api, ReceiptDesk desk, QWidget* parent)
    : QWidget(parent), api(api), desk(std::move(desk))
{
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar = new AppBar(QStringLiteral("Collecte"), this);
    bar->addBackButton();
    layout->addWidget(bar);
    body = new AsyncView(this, QStringLiteral("Impossible de charger les cartes."));
    layout->addWidget(body, 1);
    screen_keys::bind(this, Qt::Key_F5, [this] { reload(); });
    // The keyboard starts on the choices as soon as they show.
    connect(body, &AsyncView::loadFinished, this, [this] {
        if (QListView* list = choiceList(); list && isVisible())
            list->setFocus(Qt::OtherFocusReason);
    });
    reload();
}

void CollectionChoicePage::reload()
{
    TontineApi& server = api;
    body->load(
        [&server]() -> QCoro::Task<Source> {
            // Both under way before the first answer is awaited, and both ended before a failure
            // is reported.
            QCoro::Task<TontineApi::ManagerRead> cardsRequest = server.adminCardsWithOrigin();
            QCoro::Task<TontineApi::ManagerRead> clientsRequest = server.adminClientsWithOrigin();
            std::exception_ptr failure;
            TontineApi::ManagerRead cards;
            TontineApi::ManagerRead clients;
            try {
                cards = co_await std::move(cardsRequest);
            } catch (...) {
                failure = std::current_exception();
            }
            try {
                clients = co_await std::move(clientsRequest);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
            if (failure)
                std::rethrow_exception(failure);
            Source source;
            source.fromOfflineCopy = cards.fromOfflineCopy || clients.fromOfflineCopy;
            source.cards = std::move(cards.value);
            source.clients = std::move(clients.value);
            co_return source;
        },
        [this](Source loaded) { return build(std::move(loaded)); });
}

QListView* CollectionChoicePage::choiceList() const
{
    QWidget* content = body->content();
    return content ? content->findChild<QListView*>() : nullptr;
}

QWidget* CollectionChoicePage::build(Source loaded)
{
    source = std::make_shared<const Source>(std::move(loaded));
    shown = collection_choices::from(source->cards);

    auto* content = new QWidget;
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(24, 16, 24, 0);
    auto* holder = new QWidget(content);
    holder->setMaximumWidth(720);
    centring->addWidget(holder);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(page_layout::secondaryText(
        QStringLiteral("Choisissez le groupe de la tournée, ou une périodicité pour les cartes sans groupe."), holder));

    auto* model = new QStandardItemModel(content);
    // Row of the list → index in `shown`; headings have none.
    auto rows = std::make_shared<std::vector<int>>();
    const auto heading = [&](const QString& text) {
        auto* item = new QStandardItem(text);
        item->setFlags(Qt::NoItemFlags);
        item->setData(text, Qt::AccessibleTextRole);
        model->appendRow(item);
        rows->push_back(-1);
    };
    bool groupsDone = false;
    for (size_t index = 0; index < shown.size(); ++index) {
        const CollectionChoice& choice = shown[index];
        if (index == 0 && choice.kind == CollectionChoice::Kind::Group)
            heading(QStringLiteral("Groupes"));
        if (choice.kind == CollectionChoice::Kind::Periodicity && !groupsDone) {
            groupsDone = true;
            heading(QStringLiteral("Cartes sans groupe, par périodicité"));
        }
        auto* item = new QStandardItem(choice.title);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setData(cardCount(choice.cards.size()), CollectionChoiceDelegate::CountRole);
        item->setData(choice.title + QStringLiteral(", ") + cardCount(choice.cards.size()), Qt::AccessibleTextRole);
        model->appendRow(item);
        rows->push_back(int(index));
    }
    if (shown.empty()) {
        column->addWidget(page_layout::emptyCard(QStringLiteral("credit_card_off"),
                                                 QStringLiteral("Aucune carte à collecter."), holder));
        column->addStretch(1);
        return content;
    }

    auto* list = new QListView(holder);
    list->setModel(model);
    list->setItemDelegate(new CollectionChoiceDelegate(list));
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setMouseTracking(true);
    list->viewport()->setAttribute(Qt::WA_Hover);
    list->viewport()->setAutoFillBackground(false);
    list->setCursor(Qt::PointingHandCursor);
    list->setAccessibleName(QStringLiteral("Groupes et périodicités"));
    theme::setKind(list, theme::Kind::TransparentList);
    column->addWidget(list, 1);
    const auto openRow = [this, rows](int row) {
        if (row >= 0 && size_t(row) < rows->size() && (*rows)[size_t(row)] >= 0)
            open(size_t((*rows)[size_t(row)]));
    };
    connect(list, &QListView::clicked, this, [openRow](const QModelIndex& index) { openRow(index.row()); });
    list->installEventFilter(new ChoiceKeys(list, openRow));
    // The keyboard starts on the first choice.
    list->setCurrentIndex(model->index(rows->front() < 0 ? 1 : 0, 0));
    return content;
}

void CollectionChoicePage::open(size_t index)
{
    if (!source || index >= shown.size())
        return;
    const CollectionChoice& choice = shown[index];
    if (Navigator* navigator = Navigator::of(this))
        navigator->push(new CollectionSheetPage(api, choice.sheetName(),
                                                collection_choices::lines(source->cards, source->clients, choice),
                                                source->fromOfflineCopy, desk));
}
