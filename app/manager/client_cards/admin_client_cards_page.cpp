#include "admin_client_cards_page.h"

#include "manager/card_tiles/card_tile_list.h"
#include "manager/client_cards/admin_card_operations_page.h"
#include "manager/client_cards/card_ownership.h"
#include "manager/direct_loans/direct_loans_page.h"
#include "tontine_api/tontine_api.h"
#include "ui/accessibility.h"
#include "ui/app_bar.h"
#include "ui/async_view.h"
#include "ui/detached.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/page_layout.h"
#include "ui/screen_keys.h"
#include "ui/theme.h"
#include "ui/widget_kind.h"
#include "values/answer_values.h"
#include "values/display_name.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>

AdminClientCardsPage::AdminClientCardsPage(TontineApi& api, const Json& client, ReceiptDesk desk,
                                           std::optional<Json> cardsInHand, QWidget* parent)
    : QWidget(parent), api(api), client(std::make_shared<const Json>(client)),
      owned(std::make_shared<std::vector<Json>>()), desk(std::move(desk))
{
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar = new AppBar(QStringLiteral("Cartes de ") + display_name::fullName(client), this);
    bar->addBackButton();
    layout->addWidget(bar);
    refreshing = new QLabel(QStringLiteral("Actualisation…"), this);
    refreshing->setObjectName(QStringLiteral("refreshingLine"));
    refreshing->setFont(theme::font(10));
    refreshing->setAlignment(Qt::AlignCenter);
    refreshing->setAttribute(Qt::WA_TransparentForMouseEvents);
    theme::setKind(refreshing, theme::Kind::MutedText);
    accessibility::setRole(refreshing, QAccessible::Notification);
    // Over the top margin of the cards, out of the layout: showing and hiding it moves nothing.
    refreshing->hide();
    body = new AsyncView(this, QStringLiteral("Impossible de charger les cartes."));
    layout->addWidget(body, 1);

    screen_keys::bind(this, Qt::Key_F5, [this] { reload(); });
    if (cardsInHand)
        body->showContent(buildContent(std::move(*cardsInHand)));
    reload();
}

void AdminClientCardsPage::reload()
{
    // Without cards on screen, the view waits for them and says when they cannot be read.
    if (!body->content()) {
        TontineApi& server = api;
        body->load([&server]() { return server.adminCards(); },
                   [this](Json cards) { return buildContent(std::move(cards)); });
        return;
    }
    placeRefreshingLine();
    refreshing->show();
    refreshing->raise();
    runDetached(readAgain(this, api, ++readNumber));
}

void AdminClientCardsPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeRefreshingLine();
}

void AdminClientCardsPage::placeRefreshingLine()
{
    refreshing->setGeometry(0, bar->geometry().bottom() + 1 + 4, width(), refreshing->sizeHint().height());
}

QCoro::Task<> AdminClientCardsPage::readAgain(QPointer<AdminClientCardsPage> self, TontineApi& api, quint64 number)
{
    std::optional<Json> fresh;
    try {
        fresh = co_await api.adminCards();
    } catch (const std::exception& error) {
        // The cards on screen stay; the failure goes where the others do.
        std::fprintf(stderr, "Load failed: %s\n", error.what());
    }
    if (!self || number != self->readNumber)
        co_return;
    self->refreshing->hide();
    // The tiles are made again only when the client's cards changed: the manager may be on one.
    if (fresh && self->cardsOf(*fresh) != *self->owned)
        self->body->showContent(self->buildContent(std::move(*fresh)));
}

std::vector<Json> AdminClientCardsPage::cardsOf(const Json& cards) const
{
    std::vector<Json> theirs;
    for (const Json card : cards)
        if (card_ownership::ownsCard(*client, card))
            theirs.push_back(card);
    return theirs;
}

const std::vector<Json>& AdminClientCardsPage::shownCards() const
{
    return *owned;
}

CardTileList* AdminClientCardsPage::tileList() const
{
    QWidget* content = body->content();
    return content ? content->findChild<CardTileList*>() : nullptr;
}

QWidget* AdminClientCardsPage::buildContent(Json cards)
{
    // A new list each time: the tiles of the list on screen until now still read the cards they
    // were made for.
    owned = std::make_shared<std::vector<Json>>(cardsOf(cards));

    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = page_layout::scrollingColumn(column);
    QWidget* holder = scroll->widget();

    auto* intro = new QLabel(QStringLiteral("Sélectionnez une carte pour effectuer une opération."), holder);
    intro->setWordWrap(true);
    intro->setFont(theme::font(11));
    column->addWidget(intro);

    auto* loans = new QPushButton(QStringLiteral("Compte prêt direct"), holder);
    loans->setObjectName(QStringLiteral("filled"));
    loans->setCursor(Qt::PointingHandCursor);
    loans->setIcon(icons::icon(QStringLiteral("account_balance"), theme::onPrimary, 20));
    loans->setIconSize(QSize(20, 20));
    loans->setMinimumHeight(48);
    connect(loans, &QPushButton::clicked, this, &AdminClientCardsPage::openDirectLoans);
    column->addWidget(loans);

    if (owned->empty()) {
        column->addWidget(page_layout::emptyCard(QStringLiteral("credit_card_off"),
                                                 QStringLiteral("Aucune carte active pour ce client."), holder));
    } else {
        std::vector<bool> footers;
        footers.reserve(owned->size());
        for (const Json& card : *owned)
            footers.push_back(CardTile::clientCardHasFooter(card));
        auto* list =
            new CardTileList([cards = owned](int row) { return CardTile::ofClientCard((*cards)[std::size_t(row)]); },
                             std::move(footers), true, holder);
        connect(list, &CardTileList::tileChosen, this, &AdminClientCardsPage::openCard);
        column->addWidget(list);
    }
    column->addStretch(1);
    return scroll;
}

void AdminClientCardsPage::openCard(int row)
{
    if (row < 0 || std::size_t(row) >= owned->size())
        return;
    if (Navigator* navigator = Navigator::of(this))
        navigator->push(new AdminCardOperationsPage(api, *client, (*owned)[std::size_t(row)], desk));
}

void AdminClientCardsPage::openDirectLoans()
{
    if (Navigator* navigator = Navigator::of(this))
        navigator->push(new DirectLoansPage(api, *client, desk));
}
