// The screens with long lists, each with a few rows and with many, in turns: from the moment the
// last answer is complete (served from memory) and parsed to the end of the first frame that paints
// the screen's content. The rows are copies of the reference service's own records for its first client.
//   client profile: cards and direct loans;  operations: the client's operations;
//   direct loans: one client's loans (manager);  client cards: one client's cards (manager);
//   collection: a collection sheet of 500 cards against one of 10, from the company's cards and
//   clients in hand (the sheet is made from them, not asked for) to the first frame of its lines.
//   journal: the journal screen on a day of 10,000 entries against one of 10, the journal already
//   open (as it is from the first money write on), to the first frame that paints its entries.
#include "bench_support.h"
#include "client/client_profile_page.h"
#include "client/operations_page.h"
#include "journal/journal_desk.h"
#include "journal/money_journal.h"
#include "manager/client_cards/admin_client_cards_page.h"
#include "manager/collection/collection_choices.h"
#include "manager/collection/collection_sheet_page.h"
#include "manager/collection/collection_sheet_view.h"
#include "manager/direct_loans/direct_loans_page.h"
#include "manager/journal/journal_entry_model.h"
#include "manager/journal/journal_page.h"
#include "tontine_api/network_client.h"
#include "tontine_api/tontine_api.h"
#include "ui/async_view.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QApplication>
#include <QListView>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

namespace {

// The records the rows are copied from.
struct Samples {
    JsonBody dashboard;
    JsonBody loans;
    JsonBody operations;
    JsonBody client;
    JsonBody clientCards;
    JsonBody clientLoans;
    JsonBody clients;
};

Samples fetchSamples(const QString& baseUrl)
{
    Samples samples;
    TontineApi client(baseUrl, std::make_unique<NetworkClient>());
    runToEnd(client.loginWithCode(QStringLiteral("CL-0001")));
    samples.dashboard = editable(runToEnd(client.dashboard()));
    samples.loans = editable(runToEnd(client.directLoans()));
    samples.operations = editable(runToEnd(client.operations()));

    MemoryStore store;
    TontineApi manager(baseUrl, std::make_unique<NetworkClient>(), [&store]() -> KeyValueStore& { return store; });
    runToEnd(manager.loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234")));
    samples.clients = editable(runToEnd(manager.adminClients()));
    samples.client = samples.clients.at(0);
    samples.clientCards = JsonBody::array();
    for (const JsonBody& card : editable(runToEnd(manager.adminCards())))
        if (card.value("client_id", JsonBody()) == samples.client.at("id"))
            samples.clientCards.push_back(card);
    samples.clientLoans = editable(runToEnd(manager.adminDirectLoans(samples.client.at("id").get<qint64>())));
    return samples;
}

struct Screen {
    const char* name;
    // The answer for a path, with `rows` rows.
    std::function<QByteArray(const QString& path, size_t rows)> answer;
    std::function<QWidget*(TontineApi& api)> make;
    std::function<QWidget*(QWidget* page)> content;
};

QByteArray listAnswer(const char* key, const JsonBody& list, size_t rows)
{
    return QByteArray::fromStdString(JsonBody{{key, grownTo(list, rows)}}.dump());
}

std::vector<Screen> screens(const Samples& samples)
{
    std::vector<Screen> result;
    result.push_back({"profile",
                      [&samples](const QString& path, size_t rows) {
                          if (path.endsWith(QStringLiteral("/direct-loans")))
                              return listAnswer("loans", samples.loans, rows);
                          JsonBody dashboard = samples.dashboard;
                          dashboard["cards"] = grownTo(samples.dashboard.at("cards"), rows);
                          return QByteArray::fromStdString(dashboard.dump());
                      },
                      [](TontineApi& api) { return new ClientProfilePage(api, QStringLiteral("Afi Mensah")); },
                      [](QWidget* page) { return static_cast<ClientProfilePage*>(page)->view()->content(); }});
    result.push_back({"operations",
                      [&samples](const QString& path, size_t rows) {
                          if (path.endsWith(QStringLiteral("/operations")))
                              return listAnswer("operations", samples.operations, rows);
                          return QByteArray::fromStdString(samples.dashboard.dump());
                      },
                      [](TontineApi& api) { return new OperationsPage(api); },
                      [](QWidget* page) { return static_cast<OperationsPage*>(page)->view()->content(); }});
    result.push_back({"direct_loans",
                      [&samples](const QString&, size_t rows) { return listAnswer("loans", samples.clientLoans, rows); },
                      [&samples](TontineApi& api) { return new DirectLoansPage(api, readable(samples.client)); },
                      [](QWidget* page) { return static_cast<DirectLoansPage*>(page)->view()->content(); }});
    result.push_back({"client_cards",
                      [&samples](const QString&, size_t rows) { return listAnswer("cards", samples.clientCards, rows); },
                      [&samples](TontineApi& api) { return new AdminClientCardsPage(api, readable(samples.client)); },
                      [](QWidget* page) { return static_cast<AdminClientCardsPage*>(page)->view()->content(); }});
    return result;
}

// One showing of the screen with `rows` rows: answer complete to first frame, in ms.
double showOnce(Navigator& window, const Screen& screen, size_t rows)
{
    MemoryStore store;
    auto network =
        std::make_unique<MemoryNetwork>([&screen, rows](const QString& path) { return screen.answer(path, rows); });
    MemoryNetwork& answers = *network;
    answers.clock.start();
    TontineApi api(QStringLiteral("http://127.0.0.1:9"), std::move(network),
                   [&store]() -> KeyValueStore& { return store; });
    QPointer<QWidget> page;
    FrameWatch watch(&window, [&page, &screen]() -> QWidget* { return page ? screen.content(page) : nullptr; });
    page = screen.make(api);
    window.push(page);
    const double paintedAt = watch.waitForFrame(answers.clock);
    // From the latest answer complete before that frame (a screen may ask again while it builds),
    // less the time the JSON library takes to parse the answers that arrived before the frame: the
    // answers are in hand once parsed.
    qint64 inHand = -1;
    double parsing = 0;
    for (size_t i = 0; i < answers.answeredAt.size(); ++i) {
        if (answers.answeredAt[i] / 1e6 > paintedAt)
            continue;
        inHand = std::max(inHand, answers.answeredAt[i]);
        // The quickest of three parses: a slow one (the machine busy elsewhere) would take more than
        // the screen's own parse away, and a screen that costs little would come out below zero.
        const QByteArray& body = answers.answered[i];
        double quickest = -1;
        for (int attempt = 0; attempt < 3; ++attempt) {
            QElapsedTimer parse;
            parse.start();
            const Json parsed = Json::parse(std::string_view(body.constData(), size_t(body.size())));
            const double took = parse.nsecsElapsed() / 1e6;
            quickest = quickest < 0 ? took : std::min(quickest, took);
        }
        parsing += quickest;
    }
    // Still below zero: the screen's own work is within the noise of a parse; it counts as none.
    const double result = paintedAt < 0 || inHand < 0 ? -1 : std::max(0.0, paintedAt - inHand / 1e6 - parsing);
    window.pop();
    settle();
    return result;
}

// One showing of a collection sheet of `rows` cards of one group, each held by one of the company's
// clients in turn: cards in hand to the first frame that paints the lines, in ms.
double showSheetOnce(Navigator& window, TontineApi& api, const Samples& samples, size_t rows)
{
    JsonBody grown = grownTo(samples.clientCards, rows);
    for (size_t i = 0; i < grown.size(); ++i) {
        grown[i]["group_id"] = 77;
        grown[i]["group"] = "Tontine du banc";
        grown[i]["client_id"] = samples.clients.at(i % samples.clients.size()).at("id");
    }
    const Json cards = readable(grown);
    const Json clients = readable(samples.clients);
    QElapsedTimer clock;
    QPointer<CollectionSheetPage> page;
    FrameWatch watch(&window, [&page]() -> QWidget* { return page ? page->sheetView()->viewport() : nullptr; });
    clock.start();
    const std::vector<CollectionChoice> choices = collection_choices::from(cards);
    page = new CollectionSheetPage(api, choices.at(0).sheetName(),
                                   collection_choices::lines(cards, clients, choices.at(0)), false,
                                   ReceiptDesk{QStringLiteral("admin"), {}});
    window.push(page);
    const double paintedAt = watch.waitForFrame(clock);
    window.pop();
    settle();
    return paintedAt;
}

// A journal file holding `count` entries sent today (one in fifty to check), made once, in one
// transaction rather than one full sync an entry as the program writes them.
QString journalOf(const QTemporaryDir& folder, int count)
{
    const QString path = folder.filePath(QStringLiteral("journal-%1.sqlite").arg(count));
    {
        const MoneyJournal made(path); // its tables
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-journal"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery query(db);
        query.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        db.transaction();
        query.prepare(QStringLiteral("INSERT INTO entries (manager, service, sent_at, kind, card_id, client_id,"
                                     " card_code, client_code, client_name, amount, interest, opening_fee, state)"
                                     " VALUES (?, ?, ?, 'DEPOT', ?, ?, ?, ?, ?, ?, 0, 0, ?)"));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < count; ++i) {
            for (const QVariant& value :
                 {QVariant(QStringLiteral("admin")), QVariant(QStringLiteral("http://127.0.0.1:9")),
                  QVariant(now.addMSecs(-10 * i).toString(Qt::ISODateWithMs)), QVariant(1000 + i), QVariant(1 + i % 400),
                  QVariant(QStringLiteral("K-%1").arg(1000 + i)), QVariant(QStringLiteral("CL-%1").arg(1 + i % 400)),
                  QVariant(QStringLiteral("Client %1").arg(1 + i % 400)), QVariant(500.0 + i % 50),
                  QVariant(i % 50 == 0 ? QStringLiteral("A_VERIFIER") : QStringLiteral("ENREGISTREE"))})
                query.addBindValue(value);
            query.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-journal"));
    return path;
}

// One showing of the journal screen over the journal `path`, already open: to the first frame that
// paints its entries, in ms.
double showJournalOnce(Navigator& window, TontineApi& api, const QString& path)
{
    JournalDesk::install(api, std::make_unique<JournalDesk>(api, std::make_unique<MoneyJournal>(path)));
    QElapsedTimer clock;
    QPointer<JournalPage> page;
    FrameWatch watch(&window, [&page]() -> QWidget* {
        return page && page->model()->rowCount() > 0 ? page->list()->viewport() : nullptr;
    });
    clock.start();
    page = new JournalPage(api);
    window.push(page);
    const double paintedAt = watch.waitForFrame(clock);
    window.pop();
    settle();
    JournalDesk::install(api, nullptr);
    return paintedAt;
}

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    theme::apply(application, QStringLiteral(SAVO_BENCH_ASSETS_DIR));
    const QStringList arguments = application.arguments();
    const QString baseUrl = argument(arguments, QStringLiteral("--base-url"));
    const int rounds = argument(arguments, QStringLiteral("--rounds"), QStringLiteral("5")).toInt();
    const size_t many = argument(arguments, QStringLiteral("--scale"), QStringLiteral("1")).toDouble() * 1000;
    if (baseUrl.isEmpty() || rounds < 1) {
        std::fprintf(stderr, "usage: list_bench --base-url http://127.0.0.1:PORT [--rounds N] [--scale 1]\n");
        return 2;
    }
    const Samples samples = fetchSamples(baseUrl);
    if (samples.clientCards.empty() || samples.clientLoans.empty() || samples.operations.empty()
        || samples.loans.empty()) {
        std::fprintf(stderr, "the reference service's first client has no cards, loans or operations\n");
        return 1;
    }

    Navigator window;
    window.resize(1280, 720);
    window.show();
    settle();
    // Rows on the long screen: the profile's cards and loans, the operations, the loans, the cards.
    const size_t longRows[] = {many / 5, many * 5, many * 5, many};
    const auto all = screens(samples);
    for (size_t s = 0; s < all.size(); ++s) {
        std::vector<double> few, lots;
        showOnce(window, all[s], 10); // not counted: the first showing loads what every later one finds
        for (int round = 0; round < rounds; ++round) {
            few.push_back(showOnce(window, all[s], 10));
            lots.push_back(showOnce(window, all[s], longRows[s]));
            if (few.back() < 0 || lots.back() < 0) {
                std::fprintf(stderr, "the %s screen painted no content\n", all[s].name);
                return 1;
            }
        }
        printValue((std::string(all[s].name) + "_rows").c_str(), double(longRows[s]));
        printValue((std::string(all[s].name) + "_few_ms").c_str(), median(few));
        printValue((std::string(all[s].name) + "_many_ms").c_str(), median(lots));
    }

    MemoryStore store;
    TontineApi api(QStringLiteral("http://127.0.0.1:9"), std::make_unique<NetworkClient>(),
                   [&store]() -> KeyValueStore& { return store; });
    std::vector<double> few, lots;
    showSheetOnce(window, api, samples, 10); // not counted, as above
    for (int round = 0; round < rounds; ++round) {
        few.push_back(showSheetOnce(window, api, samples, 10));
        lots.push_back(showSheetOnce(window, api, samples, 500));
        if (few.back() < 0 || lots.back() < 0) {
            std::fprintf(stderr, "the collection sheet painted no lines\n");
            return 1;
        }
    }
    printValue("collection_rows", 500);
    printValue("collection_few_ms", median(few));
    printValue("collection_many_ms", median(lots));

    const QTemporaryDir journals;
    const int manyEntries = int(many) * 10;
    const QString fewPath = journalOf(journals, 10);
    const QString manyPath = journalOf(journals, manyEntries);
    few.clear();
    lots.clear();
    showJournalOnce(window, api, fewPath); // not counted, as above
    for (int round = 0; round < rounds; ++round) {
        few.push_back(showJournalOnce(window, api, fewPath));
        lots.push_back(showJournalOnce(window, api, manyPath));
        if (few.back() < 0 || lots.back() < 0) {
            std::fprintf(stderr, "the journal screen painted no entries\n");
            return 1;
        }
    }
    printValue("journal_rows", manyEntries);
    printValue("journal_few_ms", median(few));
    printValue("journal_many_ms", median(lots));
    return 0;
}
