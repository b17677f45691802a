/*
 * Opens the client pages one after another against a running ReferenceService and compares what
 * they show with what the same api object returns when asked directly. The expected answers are
 * fetched first, straight after the login, and that login also serves the pages because they share
 * the api object. A page is deleted before the next one is made, so the window holds one at a
 * time. The operations step also applies a card filter and compares the list with a second,
 * narrowed answer.
 */
#include "client/client_profile_page.h"
#include "client/client_tabs.h"
#include "client/dashboard_page.h"
#include "client/groups_page.h"
#include "client/operation_filter_sheet.h"
#include "client/operations_page.h"
#include "outcome.h"
#include "reference_service.h"
#include "test_fixtures.h"
#include "ui/async_view.h"
#include "ui/expandable_panel.h"
#include "values/text_format.h"

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

// The four client tabs against the real service, signed in as the demo client: each shows what the
// service holds for that client.
class ClientSpaceEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyProgramTheme(); }
    void tabsShowTheServicesData();
};

namespace {

// Gives -1 when there is no content or no list view in it, so that a missing list cannot pass for
// a list of zero rows.
int listRows(const AsyncView* view)
{
    auto* list = view->content() ? view->content()->findChild<QListView*>() : nullptr;
    return list ? list->model()->rowCount() : -1;
}

}

void ClientSpaceEndToEndTest::tabsShowTheServicesData()
{
    ReferenceService service;
    QVERIFY(service.isRunning());
    auto api = apiFor(service.baseUrl());
    finish(api->loginWithCode(QStringLiteral("CL-0001")));
    const Json dashboard = finish(api->dashboard());
    const Json groups = finish(api->groups());
    const Json operations = finish(api->operations());
    const Json loans = finish(api->directLoans());
    const Json cards = dashboard.at("cards");
    QVERIFY(!groups.empty() && !operations.empty() && !loans.empty() && cards.size() >= 2);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    window.resize(1280, 720);
    window.show();
    // The tab number decides the page type, and the casts below depend on it: 0 dashboard, 1
    // groups, 2 operations, 3 profile.
    const auto open = [&](int tab) {
        TabPage* page = client_tabs::make(*api, QStringLiteral("Afi Mensah"), tab, &window);
        layout->addWidget(page);
        page->show();
        return page;
    };

    auto* home = qobject_cast<DashboardPage*>(open(0));
    QVERIFY(home);
    QTRY_VERIFY_WITH_TIMEOUT(home->view()->content(), 10000);
    QCOMPARE(home->view()->content()->findChild<QLabel*>(QStringLiteral("balance"))->text(),
             text_format::amountText(dashboard.at("balance")));
    delete home;

    auto* groupsPage = qobject_cast<GroupsPage*>(open(1));
    QVERIFY(groupsPage);
    QTRY_VERIFY_WITH_TIMEOUT(groupsPage->view()->content(), 10000);
    QCOMPARE(listRows(groupsPage->view()), int(groups.size()));
    delete groupsPage;

    auto* operationsPage = qobject_cast<OperationsPage*>(open(2));
    QVERIFY(operationsPage);
    QTRY_VERIFY_WITH_TIMEOUT(operationsPage->filterButton(), 10000);
    QCOMPARE(listRows(operationsPage->view()), int(operations.size()));
    // Narrowed to the first card of the dashboard: the service's list for that card.
    QTest::mouseClick(operationsPage->filterButton(), Qt::LeftButton);
    OperationFilterSheet* sheet = operationsPage->filterSheet();
    QVERIFY(sheet);
    // One entry more than there are cards: two cards give 3 entries, and the first card sits at
    // index 1.
    QCOMPARE(sheet->cardField()->count(), int(cards.size()) + 1);
    sheet->cardField()->setCurrentIndex(1);
    // QComboBox emits activated for a user's choice, not for setCurrentIndex, so the test has to
    // emit it for the sheet to hear of the change.
    emit sheet->cardField()->activated(1);
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    const qint64 cardId = cards.at(size_t(0)).at("id").get<qint64>();
    const Json narrowed = finish(api->operations(cardId));
    QTRY_VERIFY_WITH_TIMEOUT(!operationsPage->view()->isLoading(), 10000);
    QCOMPARE(operationsPage->view()->shownError(), QString());
    const int expected = int(narrowed.size());
    // An empty answer compares 0 with 0 without looking at the list, since listRows gives -1 when
    // the page has no list view.
    QTRY_COMPARE(narrowed.empty() ? 0 : listRows(operationsPage->view()), expected);
    QCOMPARE(operationsPage->filterButton()->text(), QStringLiteral("Filtres actifs"));
    delete operationsPage;

    auto* profile = qobject_cast<ClientProfilePage*>(open(3));
    QVERIFY(profile);
    QTRY_VERIFY_WITH_TIMEOUT(profile->view()->content(), 10000);
    QCOMPARE(profile->view()->content()->findChildren<QLabel*>(QStringLiteral("cardTitle")).size(), cards.size());
    QCOMPARE(profile->view()->content()->findChildren<ExpandablePanel*>().size(), loans.size());
    delete profile;
}

QTEST_MAIN(ClientSpaceEndToEndTest)
#include "client_space_end_to_end_test.moc"
