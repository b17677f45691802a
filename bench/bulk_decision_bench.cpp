// The manager's morning queue over a mobile link: the tests' link emulator (300 ms round trip,
// 1 Mbit/s each way) in front of nginx (TLS) in front of the reference service with a company of
// 1,000 clients, where the manager has `--count` operations to approve. Two ways, on the same
// session, each on operations of its own:
//   bulk     all ticked, "Valider la sélection" and its question answered: from the answer to the
//            page drawn again after its one reload at the end
//   singles  "Valider" on each card in turn, each followed by the page's reload, as before: from the
//            first click to the page drawn again after the last reload
// Prints "name=value" lines.
#include "bench_support.h"
#include "manager/management/admin_management_page.h"
#include "manager/management/decision_batch.h"
#include "manager/management/management_content.h"
#include "manager/management/operation_selection.h"
#include "mobile_link.h"
#include "tontine_api/network_client.h"
#include "tontine_api/tontine_api.h"
#include "ui/assets.h"
#include "ui/async_view.h"
#include "ui/dialogs.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <set>

namespace {

std::set<qint64> pendingIds(TontineApi& api)
{
    std::set<qint64> ids;
    for (const Json operation : runToEnd(api.adminOperations()))
        if (operation["status"].is_string() && operation["status"].get<std::string>() == "EN_ATTENTE")
            ids.insert(operation["id"].get<qint64>());
    return ids;
}

// `count` new deposits awaiting a decision, made straight on the service.
std::vector<qint64> newOperations(TontineApi& setup, const Json& card, int count)
{
    const std::set<qint64> before = pendingIds(setup);
    for (int i = 0; i < count; ++i)
        runToEnd(setup.createAdminOperation(card["id"].get<qint64>(), card["client_id"].get<qint64>(),
                                            QStringLiteral("DEPOT"), 100, 0));
    std::vector<qint64> made;
    for (const qint64 id : pendingIds(setup))
        if (!before.contains(id))
            made.push_back(id);
    return made;
}

bool waitForReload(AdminManagementPage* page, ManagementContent* before)
{
    return QTest::qWaitFor(
        [page, before] { return page->content() && page->content() != before && !page->view()->isLoading(); }, 600000);
}

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    assets::setFolder(QStringLiteral(SAVO_BENCH_ASSETS_DIR));
    theme::apply(application, assets::folder());
    const QStringList arguments = application.arguments();
    const int count = argument(arguments, QStringLiteral("--count"), QStringLiteral("50")).toInt();

    MobileLink mobile(arguments);
    if (!mobile.isRunning())
        return 1;

    // The operations to decide, made beside the link.
    MemoryStore setupStore;
    TontineApi setup(mobile.frontUrl(), std::make_unique<NetworkClient>(),
                     [&setupStore]() -> KeyValueStore& { return setupStore; });
    runToEnd(setup.loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234")));
    const Json card = *runToEnd(setup.adminCards()).begin();
    const std::vector<qint64> forBulk = newOperations(setup, card, count);
    const std::vector<qint64> forSingles = newOperations(setup, card, count);
    if (int(forBulk.size()) != count || int(forSingles.size()) != count) {
        std::fprintf(stderr, "the operations to decide were not made\n");
        return 1;
    }

    MemoryStore store;
    TontineApi api(mobile.url(), std::make_unique<NetworkClient>(), [&store]() -> KeyValueStore& { return store; });
    runToEnd(api.loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234")));
    Navigator window;
    window.resize(1280, 720);
    window.show();
    auto* page = new AdminManagementPage(api);
    window.push(page);
    if (!waitForReload(page, nullptr))
        return 1;
    settle();

    // In one go.
    for (const qint64 id : forBulk)
        page->operationSelection()->setTicked(id, true);
    if (page->operationSelection()->count() != count) {
        std::fprintf(stderr, "the operations to decide are not on the page\n");
        return 1;
    }
    page->decideSelection(true);
    auto* question = window.findChild<dialogs::Frame*>(QStringLiteral("selectionQuestion"));
    if (!question)
        return 1;
    ManagementContent* before = page->content();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
    if (!QTest::qWaitFor([page] { return !page->decisionBatch()->isRunning(); }, 600000) || !waitForReload(page, before))
        return 1;
    const double bulk = clock.nsecsElapsed() / 1e6;
    settle();

    // One at a time, each with its reload.
    clock.start();
    for (const qint64 id : forSingles) {
        ManagementContent* shown = page->content();
        emit shown->decisionRequested(id, true);
        if (!waitForReload(page, shown))
            return 1;
    }
    const double singles = clock.nsecsElapsed() / 1e6;

    // Every decision taken, each way.
    const std::set<qint64> left = pendingIds(setup);
    for (const std::vector<qint64>* ids : {&forBulk, &forSingles})
        for (const qint64 id : *ids)
            if (left.contains(id)) {
                std::fprintf(stderr, "operation %lld was not decided\n", static_cast<long long>(id));
                return 1;
            }
    printValue("link_bulk_decisions", double(count));
    printValue("link_bulk_decisions_ms", bulk);
    printValue("link_single_decisions_ms", singles);
    return 0;
}
