#include "admin_dashboard_page.h"

#include "tontine_api/tontine_api.h"
#include "ui/async_view.h"
#include "ui/badge.h"
#include "ui/fitted_label.h"
#include "ui/icons.h"
#include "ui/page_layout.h"
#include "ui/theme.h"
#include "ui/widget_kind.h"
#include "values/answer_values.h"
#include "values/text_format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

struct Tile {
    const char* label;
    const char* key;
    const char* icon;
};

const Tile tiles[] = {
    {"Clients", "clients_count", "people"},
    {"Cartes", "cards_count", "credit_card"},
    {"Opérations", "operations_count", "receipt"},
    {"Groupes", "groups_count", "groups"},
};

}

AdminDashboardPage::AdminDashboardPage(TontineApi& api, QWidget* parent) : TabPage(parent), api(api)
{
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    asyncView = new AsyncView(this, QStringLiteral("Impossible de charger les indicateurs."));
    reload();
}

void AdminDashboardPage::redraw()
{
    reload();
}

void AdminDashboardPage::reload()
{
    TontineApi& server = api;
    asyncView->load([&server] { return server.adminDashboard(); },
                    [](const Json& answer) { return buildContent(answer); });
}

QString AdminDashboardPage::countText(const Json& answer, const char* key)
{
    return answer_values::tryText(answer, key).value_or(QStringLiteral("0"));
}

QWidget* AdminDashboardPage::buildContent(const Json& answer)
{
    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = page_layout::scrollingColumn(column);
    QWidget* holder = column->parentWidget();
    column->addWidget(page_layout::heading(QStringLiteral("Vue responsable"), holder));
    for (const Tile& tile : tiles) {
        QVBoxLayout* inside = nullptr;
        QFrame* card = page_layout::card(inside, holder, 18);
        card->setProperty("key", QString::fromLatin1(tile.key));
        auto* row = new QHBoxLayout;
        row->setSpacing(16);
        inside->addLayout(row);

        const QString icon = QString::fromLatin1(tile.icon);
        row->addWidget(Badge::icon(icon, 26, 48, theme::primary, theme::primaryContainer, card));

        auto* label = new QLabel(QString::fromUtf8(tile.label), card);
        label->setObjectName(QStringLiteral("tileLabel"));
        label->setFont(theme::font(12, QFont::DemiBold));
        row->addWidget(label, 1);

        auto* count = new FittedLabel(countText(answer, tile.key), FittedLabel::Fit::Elide, card);
        count->setObjectName(QStringLiteral("tileCount"));
        count->setFont(theme::font(22, QFont::Bold));
        theme::setKind(count, theme::Kind::AccentText);
        count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(count);
        column->addWidget(card);
    }
    column->addStretch(1);
    return scroll;
}
