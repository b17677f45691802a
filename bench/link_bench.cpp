// What a manager feels over a mobile link: the tests' link emulator set to a round trip of 300 ms
// and 1 Mbit/s each way, in front of nginx (TLS, as a company puts it) in front of the reference
// service with a company of 1,000 clients. Three lines, each beside its floor, curl making the same
// requests over the same link with its connection setup included, the screen's independent
// requests in parallel as the screen makes them:
//   sign_in     from the click on "Se connecter" to the manager's dashboard drawn (the login screen
//               has been shown for a while, as when a user types); floor: the sign-in and the
//               dashboard read, one after the other
//   management  from choosing the tab (the dashboard has been shown for a while) to its client tiles
//               drawn; floor: its four reads at once
//   client cards  from a client chosen on the management page to that client's card tiles drawn:
//               the page shows them from the list in hand, so its goal is a second whatever the
//               company's size (the list's read again, after, is not counted)
//   deposit     from "Valider" in a card's deposit dialog to the dialog closed on its success;
//               floor: the same POST
//   journal     a deposit recorded in the journal of money writes, sent and settled there, beside the
//               same deposit sent straight through TontineApi, in turns on the same session
// Each line is also set beside its physical floor: the round trips it cannot avoid on the
// connections the program holds open (two for the sign-in and its dashboard, one for the tab's
// parallel reads and for the deposit) times the round trip, plus the bytes it sent and received,
// as the link counted them, at the link's rate. curl's figure leaves out its connection setup
// (curl's own account of each transfer, less the time to its TLS handshake's end), so that it
// starts, as the program does, from connections already open. For each line it also prints the TCP
// connections, TLS handshakes and resumed TLS sessions of the program's last round. Prints
// "name=value" lines, their names starting with --prefix (link_).
#include "app_tabs.h"
#include "bench_support.h"
#include "journal/journal_desk.h"
#include "journal/journal_entry.h"
#include "manager/card_tiles/card_tile_list.h"
#include "manager/client_cards/admin_card_operations_page.h"
#include "manager/client_cards/admin_client_cards_page.h"
#include "manager/client_cards/card_operation_dialog.h"
#include "manager/dashboard/admin_dashboard_page.h"
#include "manager/management/admin_management_page.h"
#include "manager/management/client_record_list_model.h"
#include "manager/management/management_content.h"
#include "mobile_link.h"
#include "outcome.h"
#include "shell/login_page.h"
#include "tontine_api/network_client.h"
#include "tontine_api/tontine_api.h"
#include "ui/assets.h"
#include "ui/async_view.h"
#include "ui/busy_button.h"
#include "ui/navigator.h"
#include "ui/segmented_switch.h"
#include "ui/text_field.h"
#include "ui/theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <cstdio>

namespace {

// What one line of the program opened on the link: TCP connections, TLS handshakes, resumed ones.
struct Opened {
    qint64 connections = 0;
    qint64 handshakes = 0;
    int resumed = 0;
    // The bytes the link carried each way.
    qint64 upBytes = 0;
    qint64 downBytes = 0;
};

class Counter {
public:
    Counter(LinkProxy& link, NginxFront& front) : link(link), front(front) {}
    void start()
    {
        link.command(QStringLiteral("reset-stats"));
        logged = front.log().size();
    }
    Opened stop()
    {
        Opened opened{link.stat(QStringLiteral("connections")), link.stat(QStringLiteral("tls_hellos")), 0,
                      link.stat(QStringLiteral("up_bytes")), link.stat(QStringLiteral("down_bytes"))};
        QSet<QByteArray> seen;
        for (const NginxFront::LoggedRequest& request : front.log().mid(logged))
            if (!seen.contains(request.connection)) {
                seen.insert(request.connection);
                opened.resumed += request.sessionResumed ? 1 : 0;
            }
        return opened;
    }

private:
    LinkProxy& link;
    NginxFront& front;
    qsizetype logged = 0;
};

// curl's time for `arguments` from connections already open, in ms, or -1: each transfer's own
// time less its connection setup (curl's "time_appconnect", zero on a connection reused), summed for
// transfers one after the other, the longest for transfers in parallel.
double curlOnce(const QStringList& arguments, bool parallel = false)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"), arguments);
    if (!curl.waitForFinished(120000) || curl.exitCode() != 0) {
        std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
        return -1;
    }
    double total = 0;
    for (const QByteArray& line : curl.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> times = line.trimmed().split(' ');
        if (times.size() != 2)
            continue;
        const double own = (times[0].toDouble() - times[1].toDouble()) * 1000;
        total = parallel ? std::max(total, own) : total + own;
    }
    return total;
}

// A line's physical floor, in ms: its unavoidable round trips and its bytes at the link's rate.
double floorMs(int roundTrips, const Opened& opened, double delayMs, double rate)
{
    const double carried = rate > 0 ? double(opened.upBytes + opened.downBytes) / rate * 1000 : 0;
    return roundTrips * 2 * delayMs + carried;
}

struct Round {
    double signIn = -1, management = -1, clientCards = -1, cardsReadAgain = -1, deposit = -1;
    Opened signInOpened, managementOpened, depositOpened;
    // Deposits with the journal and without it, in ms.
    std::vector<double> journaled, direct;
};

// One round of the program: a new client, as at the program's start.
Round programRound(const QString& baseUrl, Counter& counter, const Json& client, const Json& card)
{
    Round round;
    MemoryStore store;
    TontineApi api(baseUrl, std::make_unique<NetworkClient>(), [&store]() -> KeyValueStore& { return store; });
    const RoleTabTables tabs = app_tabs::tables({});
    Navigator window;
    window.resize(1280, 720);
    auto* login = new LoginPage(api, tabs);
    window.push(login);
    // The connection the login screen opens ahead counts with the sign-in.
    counter.start();
    window.show();
    QTest::mouseClick(login->roleSwitch()->segment(1), Qt::LeftButton);
    login->identifierField()->edit()->setText(QStringLiteral("admin"));
    login->passwordField()->edit()->setText(QStringLiteral("demo1234"));
    // The user types: the screen has been up for a few seconds when the button is pressed.
    QTest::qWait(2000);

    QPointer<AdminDashboardPage> dashboard;
    FrameWatch dashboardDrawn(&window, [&window, &dashboard]() -> QWidget* {
        if (!dashboard)
            dashboard = window.findChild<AdminDashboardPage*>();
        return dashboard && dashboard->view()->content() ? dashboard->view()->content() : nullptr;
    });
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(login->signInButton(), Qt::LeftButton);
    round.signIn = dashboardDrawn.waitForFrame(clock, 60000);
    round.signInOpened = counter.stop();
    settle();
    // The manager reads the dashboard before choosing the next tab, as the login screen is read before
    // the button is pressed: the connections opened ahead for the tab's reads are open by then.
    QTest::qWait(2000);

    counter.start();
    QPointer<AdminManagementPage> management;
    FrameWatch managementDrawn(&window, [&management]() -> QWidget* {
        return management && management->content() ? management->content()->clientList()->viewport() : nullptr;
    });
    clock.start();
    management = new AdminManagementPage(api);
    window.push(management);
    round.management = managementDrawn.waitForFrame(clock, 60000);
    round.managementOpened = counter.stop();
    settle();

    // The bench's client, chosen among the page's tiles.
    ManagementContent* content = management ? management->content() : nullptr;
    int row = -1;
    for (int i = 0; content && i < content->clientModel()->rowCount() && row < 0; ++i)
        if (content->clientModel()->record(i)["id"] == client["id"])
            row = i;
    if (row < 0)
        return round;
    QPointer<AdminClientCardsPage> cards;
    FrameWatch cardsDrawn(&window, [&window, &cards]() -> QWidget* {
        if (!cards)
            cards = qobject_cast<AdminClientCardsPage*>(window.top());
        return cards && cards->tileList() ? cards->tileList()->viewport() : nullptr;
    });
    clock.start();
    emit content->clientChosen(row);
    round.clientCards = cardsDrawn.waitForFrame(clock, 60000);
    // The list's read again ends before the next line starts; its time is what the page used to wait
    // before it showed anything.
    if (QTest::qWaitFor([&cards] { return !cards || !cards->refreshingLine()->isVisible(); }, 60000))
        round.cardsReadAgain = clock.nsecsElapsed() / 1e6;
    window.pop();
    settle();

    auto* cardPage = new AdminCardOperationsPage(api, client, card);
    window.push(cardPage);
    QTest::qWait(1000);
    CardOperationDialog* dialog = cardPage->createOperation(QStringLiteral("DEPOT"));
    dialog->amountField()->edit()->setText(QStringLiteral("500"));
    QPointer<CardOperationDialog> open(dialog);
    counter.start();
    clock.start();
    QTest::mouseClick(dialog->confirm(), Qt::LeftButton);
    if (QTest::qWaitFor([&open] { return !open || open->isClosing(); }, 60000))
        round.deposit = clock.nsecsElapsed() / 1e6;
    round.depositOpened = counter.stop();
    settle();

    // The journal's share of a deposit: the same deposit with it and without it, in turns.
    JournalDesk& journal = JournalDesk::of(api);
    const qint64 cardId = card["id"].get<qint64>();
    const qint64 clientId = card["client_id"].get<qint64>();
    for (int turn = 0; turn < 4; ++turn) {
        const bool journaled = turn % 2 == (turn / 2) % 2;
        clock.start();
        try {
            if (journaled) {
                JournalEntry facts;
                facts.kind = JournalEntry::Kind::Deposit;
                facts.cardId = cardId;
                facts.clientId = clientId;
                facts.clientName = QStringLiteral("Client du banc d’essai");
                facts.amount = 500;
                if (finish(journal.recordAndSend(facts)).kind != WriteOutcome::Kind::Recorded)
                    return round;
            } else {
                finish(api.createAdminOperation(cardId, clientId, QStringLiteral("DEPOT"), 500, 0));
            }
        } catch (const std::exception&) {
            return round;
        }
        (journaled ? round.journaled : round.direct).push_back(clock.nsecsElapsed() / 1e6);
    }
    return round;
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
    const int rounds = argument(arguments, QStringLiteral("--rounds"), QStringLiteral("5")).toInt();
    const QString prefix = argument(arguments, QStringLiteral("--prefix"), QStringLiteral("link_"));

    MobileLink mobile(arguments);
    if (!mobile.isRunning())
        return 1;
    LinkProxy& link = mobile.link;
    NginxFront& front = mobile.front;
    const QString& delay = mobile.delay;
    const QString& rate = mobile.rate;
    const QString& companySize = mobile.companySize;
    const QString baseUrl = mobile.url();

    // A client and one of its cards, and a session for curl.
    MemoryStore store;
    TontineApi setup(front.baseUrl(), std::make_unique<NetworkClient>(), [&store]() -> KeyValueStore& { return store; });
    runToEnd(setup.loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234")));
    const Json cards = runToEnd(setup.adminCards());
    const Json clients = runToEnd(setup.adminClients());
    const Json card = *cards.begin();
    Json client;
    for (const Json candidate : clients)
        if (candidate["id"] == card["client_id"])
            client = candidate;
    const QByteArray cookie = setup.currentSessionCookie()->name() + '=' + setup.currentSessionCookie()->value();

    QTemporaryDir folder;
    const QStringList common = {QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("--fail"),
                                QStringLiteral("--cacert"), mobile.certificateAuthorityPath(), QStringLiteral("-H"),
                                QStringLiteral("content-type: application/json; charset=utf-8"), QStringLiteral("-H"),
                                QStringLiteral("accept: application/json"), QStringLiteral("--compressed"),
                                // Each transfer's own account, read by curlOnce.
                                QStringLiteral("-w"), QStringLiteral("%{time_total} %{time_appconnect}\\n")};
    const QString api = baseUrl + QStringLiteral("/api/tontine/");
    const QString jar = folder.filePath(QStringLiteral("cookies"));
    const QStringList signInFloor = common
                                    + QStringList{QStringLiteral("-c"),
                                                  jar,
                                                  QStringLiteral("-b"),
                                                  jar,
                                                  QStringLiteral("--data"),
                                                  QStringLiteral(R"({"login":"admin","password":"demo1234"})"),
                                                  QStringLiteral("-o"),
                                                  QStringLiteral("/dev/null"),
                                                  api + QStringLiteral("admin/login"),
                                                  QStringLiteral("--next")}
                                    + common
                                    + QStringList{QStringLiteral("-b"), jar, QStringLiteral("-o"),
                                                  QStringLiteral("/dev/null"), api + QStringLiteral("admin/dashboard")};
    QStringList managementFloor =
        common
        + QStringList{QStringLiteral("--parallel"), QStringLiteral("--parallel-immediate"), QStringLiteral("-H"),
                      QStringLiteral("cookie: ") + QString::fromLatin1(cookie)};
    for (const char* list : {"clients", "cards", "operations", "groups"})
        managementFloor << api + QStringLiteral("admin/") + QLatin1String(list) << QStringLiteral("-o")
                        << folder.filePath(QLatin1String(list));
    const QString depositBody = QString::fromStdString(JsonBody{
        {"type", "DEPOT"},
        {"client_id", card["client_id"].get<qint64>()},
        {"card_id", card["id"].get<qint64>()},
        {"amount", 500.0},
        {"interest", 0.0}}.dump());
    const QStringList depositFloor = common
                                     + QStringList{QStringLiteral("-H"),
                                                   QStringLiteral("cookie: ") + QString::fromLatin1(cookie),
                                                   QStringLiteral("--data"),
                                                   depositBody,
                                                   QStringLiteral("-o"),
                                                   QStringLiteral("/dev/null"),
                                                   api + QStringLiteral("admin/operations")};

    Counter counter(link, front);
    std::vector<double> signIn, management, clientCards, cardsReadAgain, deposit, signInCurl, managementCurl,
        depositCurl, journaled, direct, signInFloorMs, managementFloorMs, depositFloorMs;
    Round last;
    for (int i = 0; i < rounds; ++i) {
        last = programRound(baseUrl, counter, client, card);
        if (last.signIn < 0 || last.management < 0 || last.clientCards < 0 || last.deposit < 0
            || last.journaled.size() != 2 || last.direct.size() != 2) {
            std::fprintf(stderr, "a screen was not drawn or the deposit not confirmed (%.0f, %.0f, %.0f ms)\n",
                         last.signIn, last.management, last.deposit);
            return 1;
        }
        signIn.push_back(last.signIn);
        management.push_back(last.management);
        clientCards.push_back(last.clientCards);
        cardsReadAgain.push_back(last.cardsReadAgain);
        deposit.push_back(last.deposit);
        journaled.insert(journaled.end(), last.journaled.begin(), last.journaled.end());
        direct.insert(direct.end(), last.direct.begin(), last.direct.end());
        signInFloorMs.push_back(floorMs(2, last.signInOpened, delay.toDouble(), rate.toDouble()));
        managementFloorMs.push_back(floorMs(1, last.managementOpened, delay.toDouble(), rate.toDouble()));
        depositFloorMs.push_back(floorMs(1, last.depositOpened, delay.toDouble(), rate.toDouble()));
        signInCurl.push_back(curlOnce(signInFloor));
        managementCurl.push_back(curlOnce(managementFloor, true));
        depositCurl.push_back(curlOnce(depositFloor));
        for (const std::vector<double>* floor : {&signInCurl, &managementCurl, &depositCurl})
            if (floor->back() < 0)
                return 1;
    }
    const auto print = [&prefix](const char* name, double value) {
        printValue(qPrintable(prefix + QLatin1String(name)), value);
    };
    print("sign_in_ms", median(signIn));
    print("sign_in_curl_ms", median(signInCurl));
    print("sign_in_floor_ms", median(signInFloorMs));
    print("management_ms", median(management));
    print("management_curl_ms", median(managementCurl));
    print("management_floor_ms", median(managementFloorMs));
    print("client_cards_ms", median(clientCards));
    print("client_cards_read_again_ms", median(cardsReadAgain));
    print("deposit_ms", median(deposit));
    print("deposit_curl_ms", median(depositCurl));
    print("deposit_floor_ms", median(depositFloorMs));
    print("journaled_deposit_ms", median(journaled));
    print("direct_deposit_ms", median(direct));
    print("clients", companySize.toDouble());
    const std::pair<const char*, Opened> opened[] = {{"sign_in", last.signInOpened},
                                                     {"management", last.managementOpened},
                                                     {"deposit", last.depositOpened}};
    for (const auto& [name, count] : opened) {
        const QString line = QLatin1String(name);
        print(qPrintable(line + QStringLiteral("_connections")), double(count.connections));
        print(qPrintable(line + QStringLiteral("_handshakes")), double(count.handshakes));
        print(qPrintable(line + QStringLiteral("_resumed")), double(count.resumed));
        print(qPrintable(line + QStringLiteral("_down_bytes")), double(count.downBytes));
    }
    return 0;
}
