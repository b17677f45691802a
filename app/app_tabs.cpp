#include "app_tabs.h"

#include "client/client_tabs.h"
#include "manager/journal/journal_page.h"
#include "manager/manager_tabs.h"
#include "manager/receipt_desk/receipt_offer.h"

#include <memory>

namespace app_tabs {

RoleTabTables tables(std::function<bool(const QUrl&)> openFile)
{
    // The manager's name, which the home shell has, and the file opener, which the root has, meet in
    // the desk the manager's pages are given.
    // The journal screen names on a receipt the manager whose tabs were made last: the one signed in.
    auto signedIn = std::make_shared<QString>();
    const auto manager = [openFile, signedIn](TontineApi& api, const QString& displayName, int index, QWidget* parent) {
        *signedIn = displayName;
        return manager_tabs::make(api, ReceiptDesk{displayName, openFile}, index, parent);
    };
    RoleTabTables tables{{client_tabs::destinations(), &client_tabs::make}, {manager_tabs::destinations(), manager}};
    tables.manager.journal = [openFile, signedIn](TontineApi& api) -> QWidget* {
        return new JournalPage(api, ReceiptDesk{*signedIn, openFile});
    };
    return tables;
}

}
