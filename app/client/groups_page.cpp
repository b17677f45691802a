#include "groups_page.h"

#include "client_values.h"
#include "client_widgets.h"
#include "tontine_api/tontine_api.h"
#include "ui/async_view.h"
#include "ui/page_layout.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

GroupsPage::GroupsPage(TontineApi& api, QWidget* parent)
    : TabPage(parent), api(api), asyncView(new AsyncView(this, QStringLiteral("Impossible de charger les groupes.")))
{
    redraw();
}

void GroupsPage::redraw()
{
    asyncView->load([this] { return api.groups(); }, &GroupsPage::buildContent);
}

QWidget* GroupsPage::buildContent(const Json& groups)
{
    QVBoxLayout* column;
    auto content = std::unique_ptr<QScrollArea>(page_layout::scrollingColumn(column));
    column->setSpacing(12);
    column->addWidget(page_layout::heading(QStringLiteral("Mes groupes")));
    if (client_values::objects(groups).empty())
        column->addWidget(client_widgets::rowCard(nullptr, QStringLiteral("Aucun groupe enregistré.")));
    for (const Json& group : groups) {
        const QString title = client_values::stringOr(group, "name", QStringLiteral("Groupe"));
        const QString members = client_values::plainOr(group, "members_count", QStringLiteral("0"))
                                + QStringLiteral(" membres");
        column->addWidget(
            client_widgets::rowCard(client_widgets::iconAvatar(QStringLiteral("groups"), 40), title, members));
    }
    column->addStretch(1);
    return content.release();
}
