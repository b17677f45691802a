#include "client_pages.h"

#include "ui/app_bar.h"
#include "ui/navigator.h"
#include "ui/text_format.h"

#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace client_pages {

void openClientCards(QWidget* from, TontineApi&, const Json& client)
{
    Navigator* navigator = Navigator::of(from);
    if (!navigator)
        return;
    // Until the client's cards page lands: its title bar and back control.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    page->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new AppBar(QStringLiteral("Cartes de ") + text_format::textOr(client, "first_name", QString()) + u' '
                               + text_format::textOr(client, "last_name", QString()),
                           page);
    bar->addBackButton();
    layout->addWidget(bar);
    layout->addStretch(1);
    navigator->push(page);
}

}
