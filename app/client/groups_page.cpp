/*
 * Loads the client's groups and shows them in a list view, or a single card when there are none.
 * redraw passes the answer to buildContent, which has groupRows turn it into rows before any
 * widget is made, so a bad element leaves nothing to clean up.
 */
#include "groups_page.h"

#include "client/row_card.h"
#include "row_delegate.h"
#include "tontine_api/tontine_api.h"
#include "ui/async_view.h"
#include "ui/page_layout.h"
#include "values/answer_values.h"

#include <QListView>
#include <QVBoxLayout>

GroupsPage::GroupsPage(TontineApi& api, QWidget* parent)
    : TabPage(parent), api(api), asyncView(new AsyncView(this, QStringLiteral("Impossible de charger les groupes.")))
{
    redraw();
}

void GroupsPage::redraw()
{
    // buildContent is static and needs nothing from this page, so no capture is required.
    asyncView->load([this] { return api.groups(); }, &GroupsPage::buildContent);
}

std::vector<RowListModel::Row> GroupsPage::groupRows(const Json& groups)
{
    std::vector<RowListModel::Row> rows;
    // The range is evaluated once, so requireObjects has gone through before the first row is
    // made.
    for (const Json& group : answer_values::requireObjects(groups))
        rows.push_back({QStringLiteral("groups"),
                        answer_values::stringOr(group, "name", QStringLiteral("Groupe")),
                        {answer_values::plainOr(group, "members_count", QStringLiteral("0")) + QStringLiteral(" membres")},
                        QString()});
    return rows;
}

QWidget* GroupsPage::buildContent(const Json& groups)
{
    std::vector<RowListModel::Row> rows = groupRows(groups);
    QVBoxLayout* column;
    QWidget* content = page_layout::listPage(column);
    column->addWidget(page_layout::heading(QStringLiteral("Mes groupes")));
    if (rows.empty()) {
        column->addWidget(row_card::make(nullptr, QStringLiteral("Aucun groupe enregistré.")));
        // Keeps the heading and card at the top; below, the list fills that space itself.
        column->addStretch(1);
        return content;
    }
    QListView* list = RowDelegate::listView(new RowListModel(std::move(rows)), 1, column->parentWidget());
    list->setObjectName(QStringLiteral("groupList"));
    column->addWidget(list, 1);
    return content;
}
