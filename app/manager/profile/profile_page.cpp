#include "profile_page.h"

#include "about/shipped_components.h"
#include "manager/card_tiles/card_tile_list.h"
#include "manager/profile/profile_count.h"
#include "tontine_api/all_answers.h"
#include "tontine_api/tontine_api.h"
#include "ui/async_view.h"
#include "ui/badge.h"
#include "ui/fitted_label.h"
#include "ui/flow_layout.h"
#include "ui/icons.h"
#include "ui/page_layout.h"
#include "ui/theme.h"
#include "values/answer_values.h"
#include "values/text_format.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

struct Answers {
    Json dashboard;
    Json cards;
};

// Both calls start at once; the page waits for both, and either failing fails the whole.
QCoro::Task<Answers> loadBoth(TontineApi& api)
{
    std::vector<QCoro::Task<Json>> requests;
    requests.push_back(api.adminDashboard());
    requests.push_back(api.adminCards());
    std::vector<Json> both = co_await allAnswers(std::move(requests));
    Answers answers{std::move(both[0]), std::move(both[1])};
    co_return answers;
}

QFrame* entryRow(const QString& icon, const QString& title, QWidget* parent)
{
    auto* row = new QFrame(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 10, 4, 10);
    layout->setSpacing(16);
    layout->addWidget(icons::label(icon, theme::primary, 24, row));
    auto* text = new QLabel(title, row);
    text->setFont(theme::font(11, QFont::DemiBold));
    layout->addWidget(text, 1);
    return row;
}

QWidget* buildContent(const QString& displayName, Answers answers)
{
    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = page_layout::scrollingColumn(column);
    QWidget* holder = scroll->widget();

    column->addWidget(Badge::icon(QStringLiteral("admin_panel_settings"), 48, 104, theme::primary,
                                  theme::primaryContainer, holder),
                      0, Qt::AlignHCenter);

    auto* name = new FittedLabel(displayName, FittedLabel::Fit::Wrap, holder);
    name->setObjectName(QStringLiteral("displayName"));
    name->setAlignment(Qt::AlignCenter);
    name->setFont(theme::font(20, QFont::Bold));
    column->addWidget(name);
    QLabel* role = page_layout::secondaryText(QStringLiteral("Responsable"), holder);
    role->setAlignment(Qt::AlignCenter);
    column->addWidget(role);

    auto* counts = new QWidget(holder);
    counts->setObjectName(QStringLiteral("profileCounts"));
    auto* flow = new FlowLayout(counts, 12, true);
    const struct {
        const char* icon;
        const char* label;
        const char* key;
    } tiles[] = {{"people", "Clients", "clients_count"},
                 {"credit_card", "Carnets", "cards_count"},
                 {"receipt_long", "Opérations", "operations_count"}};
    for (const auto& tile : tiles)
        flow->addWidget(
            new ProfileCount(QString::fromLatin1(tile.icon), QString::fromUtf8(tile.label),
                             answer_values::tryText(answers.dashboard, tile.key).value_or(QStringLiteral("0")), counts));
    column->addWidget(counts);

    column->addSpacing(8);
    column->addWidget(page_layout::sectionTitle(QStringLiteral("Carnets de l’entreprise"), holder));
    if (answers.cards.empty()) {
        column->addWidget(
            page_layout::emptyCard(QStringLiteral("credit_card_off"), QStringLiteral("Aucun carnet actif."), holder));
    } else {
        // Company cards have no footer line.
        std::vector<bool> footers(answers.cards.size(), false);
        auto cards = std::make_shared<const std::vector<Json>>(answers.cards.elements());
        column->addWidget(
            new CardTileList([cards](int row) { return CardTile::ofCompanyCard((*cards)[std::size_t(row)]); },
                             std::move(footers), false, holder));
    }

    QVBoxLayout* entriesLayout = nullptr;
    QFrame* entries = page_layout::card(entriesLayout, holder, 12);
    entriesLayout->setSpacing(0);
    entriesLayout->addWidget(entryRow(QStringLiteral("lock"), QStringLiteral("Sécurité"), entries));
    auto* divider = new QFrame(entries);
    divider->setFixedHeight(1);
    divider->setObjectName(QStringLiteral("divider"));
    entriesLayout->addWidget(divider);
    entriesLayout->addWidget(entryRow(QStringLiteral("help_outline"), QStringLiteral("Aide et assistance"), entries));
    column->addWidget(entries);
    // The program's version, its service and its components' licences.
    auto* about = new QPushButton(icons::icon(QStringLiteral("info_outline"), theme::primary, 20),
                                  QStringLiteral("À propos"), holder);
    about->setObjectName(QStringLiteral("text"));
    about->setAccessibleName(QStringLiteral("À propos"));
    about->setCursor(Qt::PointingHandCursor);
    QObject::connect(about, &QPushButton::clicked, about,
                     [about] { (new AboutDialog(about, shipped_components::aboutContents()))->open(); });
    column->addWidget(about, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return scroll;
}

}

ProfilePage::ProfilePage(TontineApi& api, QString displayName, QWidget* parent)
    : TabPage(parent), displayName(std::move(displayName)), api(api)
{
    body = new AsyncView(this, QStringLiteral("Impossible de charger le profil Responsable."));
    load();
}

void ProfilePage::redraw()
{
    load();
}

void ProfilePage::load()
{
    TontineApi& server = api;
    body->load([&server]() { return loadBoth(server); },
               [this](Answers answers) { return buildContent(displayName, std::move(answers)); });
}

CardTileList* ProfilePage::tileList() const
{
    QWidget* content = body->content();
    return content ? content->findChild<CardTileList*>() : nullptr;
}
