/*
 * Drives the manager's management page as a user does, with clicks, keys, wheel and drags, and
 * checks what it shows, what it requests and what it keeps. A fixture puts the page in a navigator
 * and has a scripted peer answer by path, so a test sets its answers first, opens the page, waits
 * for the content, then acts on it. Decisions go out as POST requests; an accepted one makes the
 * page load its four lists again into a new content, while a refused one leaves the old content in
 * place. Several tests hold answers back to look at the page while a load or a decision is under
 * way. The last test runs the same approval against a running reference service instead of the
 * scripted peer.
 */
#include "journal/journal_desk.h"
#include "journal/money_journal.h"
#include "manager/action_dialog.h"
#include "manager/client_cards/admin_client_cards_page.h"
#include "manager/management/admin_management_page.h"
#include "manager/management/admin_operation_list_model.h"
#include "manager/management/client_record_list_model.h"
#include "manager/management/client_tile_delegate.h"
#include "manager/management/management_content.h"
#include "outcome.h"
#include "reference_service.h"
#include "scripted_peer.h"
#include "shell/tontine_home_page.h"
#include "test_fixtures.h"
#include "ui/async_view.h"
#include "ui/navigation_bar.h"
#include "ui/navigator.h"
#include "ui/pull_to_refresh.h"
#include "ui/snack_bar.h"
#include "ui/text_field.h"
#include "values/text_format.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>

using Button = OperationCardDelegate::Button;

namespace {

const QByteArray clientsPath = "/api/tontine/admin/clients";
const QByteArray groupsPath = "/api/tontine/admin/groups";
const QByteArray operationsPath = "/api/tontine/admin/operations";
const QByteArray cardsPath = "/api/tontine/admin/cards";
// The last segment of each path ("clients", "groups", "operations", "cards") also names the test
// rows and ends the key under which the list's copy is stored, so a changed path changes both.
const QList<QByteArray> listPaths{clientsPath, groupsPath, operationsPath, cardsPath};

// Each record carries a case for the search and the texts: a null alias, a phone and a code sent
// as numbers, a missing last name, and an alias on client 4 that equals the full name of client 1.
// Changing a value here shifts the expected titles in several tests.
const char* const someClients = R"([
  {"id":1,"code":"CL-001","alias":"Mama","first_name":"Marie","last_name":"Kouassi","phone":"+22890000001"},
  {"id":2,"code":"CL-002","alias":null,"first_name":"Désiré","last_name":"Agbeko","phone":770123456},
  {"id":3,"code":1003,"first_name":"Jean","phone":null},
  {"id":4,"code":"CL-004","alias":"marie kouassi","first_name":"Afi","last_name":"Mensah","phone":"90 11 22 33"}
])";

// The text "card_id":5,"status":"EN_ATTENTE" occurs once, in operation 11. Two tests replace it to
// make the list show that operation decided, so it must stay unique and keep this spelling and
// order.
const char* const someOperations = R"([
  {"id":11,"type":"DEPOT","amount":5000,"client":"Marie Kouassi","client_id":1,"card_id":5,"status":"EN_ATTENTE"},
  {"id":12,"type":"RETRAIT","amount":2500.5,"client":"Jean ","status":"EN_ATTENTE"},
  {"id":13,"type":"PRET","amount":1000,"status":"VALIDEE"}
])";

// The list is spliced in as it stands, so it must already be JSON text: "groups" with [{}] gives
// {"groups":[{}]}.
QByteArray listAnswer(const char* key, const QByteArray& list)
{
    return "{\"" + QByteArray(key) + "\":" + list + "}";
}

// Clients "C0", "C1", … all named Awa.
QByteArray manyClients(int count)
{
    // A count of 0 gives "[]", as the comma is put before each record but the first. The records
    // have no id, phone or last name.
    QByteArray list = "[";
    for (int i = 0; i < count; ++i)
        list += QByteArray(i ? "," : "") + R"({"code":"C)" + QByteArray::number(i) + R"(","first_name":"Awa"})";
    return list + "]";
}

}

// A management page alone in a navigation history, against a scripted peer that answers by path:
// first from a queue per path, then with the path's standing answer.
struct ManagementFixture {
    // Members are destroyed in reverse order, so the navigator, with the pages in it, goes before
    // the api those pages hold by reference, and the api goes before the store and the peer.
    ScriptedPeer peer;
    MemoryStore store;
    std::unique_ptr<TontineApi> api;
    Navigator navigator;
    // Turns null by itself when the page is deleted, which lets content() and the tests notice a
    // page that is gone.
    QPointer<AdminManagementPage> page;
    PathRoutes routes;
    // These two are other names for the maps inside routes, so they must be declared after it. An
    // answer put in either is what the peer's handler finds.
    std::map<QByteArray, std::deque<ScriptedPeer::Answer>>& queued = routes.queued;
    std::map<QByteArray, ScriptedPeer::Answer>& standing = routes.standing;

    // Without an address the api talks to the scripted peer; with one it goes there and the peer
    // receives nothing. No page is made yet, which leaves the test time to set answers and stored
    // copies before open().
    explicit ManagementFixture(const QString& baseUrl = QString())
    {
        api = baseUrl.isEmpty() ? apiFor(peer, &store) : apiFor(baseUrl, &store);
        peer.setFallback(routes.handler());
        navigator.resize(1000, 800);
        navigator.show();
    }
    // Sets the standing answers only, so answers already queued for a path still go first. The
    // default groups give the "2 groupes" seen in the summaries.
    void serve(const QByteArray& clients = someClients, const QByteArray& operations = someOperations,
               const QByteArray& groups = R"([{"id":1},{"id":2}])", const QByteArray& cards = R"([{"id":5}])")
    {
        standing[clientsPath] = ScriptedPeer::json(200, listAnswer("clients", clients));
        standing[groupsPath] = ScriptedPeer::json(200, listAnswer("groups", groups));
        standing[operationsPath] = ScriptedPeer::json(200, listAnswer("operations", operations));
        standing[cardsPath] = ScriptedPeer::json(200, listAnswer("cards", cards));
    }
    void open()
    {
        page = new AdminManagementPage(*api);
        navigator.push(page);
    }
    // Opens the page with none of its four lists answered yet: all four requests are under way.
    void openWithListsHeld()
    {
        // One held answer is queued per path, so only the first load waits; a later load finds the
        // queues empty and gets the standing answers.
        for (const QByteArray& path : listPaths)
            queued[path].push_back(ScriptedPeer::hold());
        open();
        QTRY_COMPARE(peer.heldCount(), 4);
    }
    // Answers the held requests in the order they came, each with what `answerFor` gives for its path.
    void releaseHeldInOrder(const std::function<ScriptedPeer::Answer(const QByteArray& path)>& answerFor)
    {
        // Releasing names no request, so the order of arrival is what pairs each answer with its
        // path. This holds only while each request the peer has recorded is still held: one
        // answered earlier would shift the pairs. The paths are copied out before the first
        // release, so the walk does not run over the peer's own list.
        QList<QByteArray> order;
        for (const RecordedRequest& request : peer.requests)
            order << request.path();
        for (const QByteArray& path : order)
            peer.releaseHeld(answerFor(path));
    }
    ManagementContent* content() const { return page ? page->content() : nullptr; }
    // Waits until the page shows content other than `previous`.
    ManagementContent* waitForContent(ManagementContent* previous = nullptr)
    {
        // The wait sits in a lambda because the Qt Test macro returns without a value on failure,
        // which a function returning a pointer cannot do. `previous` is only compared, never read
        // through, so it may already be deleted. Loading must also have ended, since the old
        // content alone does not tell that a reload is over.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(content() && content() != previous && !page->view()->isLoading(), 10000); }();
        return content();
    }
    int requestsTo(const QByteArray& path) const { return int(peer.requestsTo(path).size()); }
    void type(const QString& text)
    {
        // Selecting all and pressing Backspace first makes each call replace the search; an empty
        // text just clears it.
        QLineEdit* edit = content()->searchField()->edit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        // Letters beyond ASCII arrive as a key event carrying their text, as a keyboard layout sends them.
        for (const QChar character : text) {
            // keyClick takes a Latin-1 char, so only ASCII goes through it. For a letter such as
            // "é" the events below all use the same key code, and the text they carry is what the
            // field inserts.
            if (character.unicode() < 128) {
                QTest::keyClick(edit, character.toLatin1());
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(character));
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(character));
            QApplication::sendEvent(edit, &release);
        }
    }
    QStringList shownTitles() const
    {
        QStringList titles;
        const ClientRecordListModel* model = content()->clientModel();
        for (int row = 0; row < model->rowCount(); ++row)
            titles << model->index(row).data(ClientRecordListModel::TitleRole).toString();
        return titles;
    }
    // Clicks a painted button of an operation card, as the mouse does.
    void clickButton(int row, Button button)
    {
        // The buttons are painted in the card and are not widgets, so the click goes to the list's
        // viewport at the button's centre. It is sent for a card without buttons too, which is how
        // tests show that such a click does nothing.
        QListView* list = content()->operationList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, content()->buttonCentre(row, button));
    }
    bool busy(int row) const
    {
        return content()->operationModel()->index(row).data(AdminOperationListModel::BusyRole).toBool();
    }
    // Gives the message now shown over the navigator. The tests compare it with an empty string to
    // say that none is shown.
    QString snack() { return snack_bar::current(&navigator); }
};

class ManagementTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test, so all pages are measured and styled under the
    // program's theme.
    void initTestCase() { applyProgramTheme(); }
    void search_data();
    void search();
    void clientTexts();
    void summaryCountsWholeLists_data();
    void summaryCountsWholeLists();
    void operationCards_data();
    void operationCards();
    void anyFailedLoadShowsTheErrorView_data();
    void anyFailedLoadShowsTheErrorView();
    void offline_data();
    void offline();
    void refusedDecisionShowsTheServerMessage();
    void decisionWithoutAnswerIsSettledByTheJournal();
    void acceptedDecisionReloadsAllFour();
    void secondDecisionMovesTheBusyMark();
    void busyCardPaintsAProgressIndicator();
    void leavingTheTabDuringADecision();
    void tappingAClientOpensItsCards();
    void keyboardReachesAndOpensAClient();
    void keyboardDecidesAnOperation();
    void pullToRefreshReloads_data();
    void pullToRefreshReloads();
    void tabChosenAgainKeepsThePage();
    void contentIsStyledOnce();
    void listsOnTheirWayGoIntoTheFrameMadeAhead_data();
    void listsOnTheirWayGoIntoTheFrameMadeAhead();
    void listsInHandMakeNoFrame();
    void f5InTheSearchFieldDoesNothing();
    void closedWhileLoading();
    void wheelOverTheTilesScrollsThePage();
    void approvalAgainstTheReferenceService();
};

// Together the rows pin the rule: the typed text is trimmed, case is ignored, and a client matches
// when one of its fields alone contains the text. Results keep the order of the list.
void ManagementTest::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("titles");
    const QString marie = "Marie Kouassi", desire = "Désiré Agbeko", jean = "Jean ", afi = "Afi Mensah";
    QTest::newRow("empty") << "" << QStringList{marie, desire, jean, afi};
    QTest::newRow("spaces only") << "   " << QStringList{marie, desire, jean, afi};
    // The trimmed "marie" is in the first name of client 1 and in the alias of client 4, so both
    // show.
    QTest::newRow("spaces and mixed case") << " MaRiE " << QStringList{marie, afi};
    // Client 1 has "Marie" and "Kouassi" in two separate fields, neither of which holds the whole
    // text; client 4 has it in her alias. Matching on joined names would add client 1 here and
    // make the next row find someone.
    QTest::newRow("two fields with a space") << "marie kouassi" << QStringList{afi};
    QTest::newRow("first and last name of one client") << "désiré agbeko" << QStringList{};
    // The phone 770123456 is a JSON number; its digits are searched as text, and "0123" lies
    // inside them.
    QTest::newRow("phone sent as a number") << "0123" << QStringList{desire};
    QTest::newRow("code sent as a number") << "1003" << QStringList{jean};
    QTest::newRow("no accent folding") << "desire" << QStringList{};
    QTest::newRow("accented capitals") << "DÉSIRÉ" << QStringList{desire};
    // CL-001, CL-002 and CL-004 contain the text; the code 1003 does not.
    QTest::newRow("code prefix") << "cl-00" << QStringList{marie, desire, afi};
    QTest::newRow("phone with spaces") << "11 22" << QStringList{afi};
    QTest::newRow("absent value is not the text null") << "null" << QStringList{};
    QTest::newRow("nobody") << "zzz" << QStringList{};
}

void ManagementTest::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, titles);
    ManagementFixture f;
    f.serve();
    f.open();
    ManagementContent* content = f.waitForContent();
    f.type(text);
    QCOMPARE(f.shownTitles(), titles);
    // The page keeps the text exactly as typed, outer spaces included; trimming is for the
    // matching only.
    QCOMPARE(f.page->searchText(), text);
    // Either the tiles, sized to exactly their rows, or the text that says nobody matches.
    QCOMPARE(content->clientList()->isVisible(), !titles.isEmpty());
    QCOMPARE(content->noMatchLabel()->isVisible(), titles.isEmpty());
    QCOMPARE(content->noMatchLabel()->text(), "Aucun client ne correspond à la recherche.");
    if (!titles.isEmpty()) {
        // The list is as tall as its rows, so three titles make three row heights and its own
        // scroll bar has nowhere to go. Scrolling is left to the page around it.
        QCOMPARE(content->clientList()->height(), int(titles.size()) * ClientTileDelegate::rowHeight);
        QCOMPARE(content->clientList()->verticalScrollBar()->maximum(), 0);
    }
    // The counts are of the whole lists, whatever the search.
    QCOMPARE(content->summaryLabel()->text(), "4 clients · 2 groupes");
    // A search makes no request.
    QCOMPARE(f.requestsTo(clientsPath), 1);
}

// A null alias (client 2) and an absent one (client 3) both read "-", and a code sent as the
// number 1003 reads like one sent as text.
void ManagementTest::clientTexts()
{
    ManagementFixture f;
    f.serve();
    f.open();
    ManagementContent* content = f.waitForContent();
    QCOMPARE(content->searchField()->label(), "Code, alias, nom, prénom ou téléphone");
    const ClientRecordListModel* model = content->clientModel();
    QStringList details;
    for (int row = 0; row < model->rowCount(); ++row)
        details << model->index(row).data(ClientRecordListModel::DetailRole).toString();
    QCOMPARE(details, (QStringList{"Code : CL-001 · Alias : Mama", "Code : CL-002 · Alias : -",
                                   "Code : 1003 · Alias : -", "Code : CL-004 · Alias : marie kouassi"}));
    // A tile is read as the eye reads it: the name, then its line.
    const QModelIndex first = model->index(0);
    // For the first client this is "Marie Kouassi, Code : CL-001 · Alias : Mama".
    QCOMPARE(first.data(Qt::AccessibleTextRole).toString(),
             first.data(ClientRecordListModel::TitleRole).toString() + ", " + details.first());
}

// clang-format off
void ManagementTest::summaryCountsWholeLists_data()
{
    QTest::addColumn<QByteArray>("clients");
    QTest::addColumn<QByteArray>("groups");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("noMatch");
    QTest::newRow("some") << QByteArray(someClients) << QByteArray("[{},{}]") << "4 clients · 2 groupes" << false;
    QTest::newRow("no clients") << QByteArray("[]") << QByteArray("[{},{},{}]") << "0 clients · 3 groupes" << true;
    QTest::newRow("one of each, no singular") << QByteArray(R"([{"first_name":"Awa"}])") << QByteArray("[{}]")
                                              << "1 clients · 1 groupes" << false;
    // The count is that of the list's elements, whatever they are: 7, "x", null and one object
    // make 4 clients. They also count as matches for an empty search, so the text for no match
    // stays hidden.
    QTest::newRow("records that are not objects")
        << QByteArray(R"([7,"x",null,{"code":"A"}])") << QByteArray("[]") << "4 clients · 0 groupes" << false;
}
// clang-format on

void ManagementTest::summaryCountsWholeLists()
{
    QFETCH(QByteArray, clients);
    QFETCH(QByteArray, groups);
    QFETCH(QString, summary);
    QFETCH(bool, noMatch);
    ManagementFixture f;
    f.serve(clients, someOperations, groups);
    f.open();
    ManagementContent* content = f.waitForContent();
    QCOMPARE(content->summaryLabel()->text(), summary);
    QCOMPARE(content->noMatchLabel()->isVisible(), noMatch);
    // Typing narrows the tiles, yet the summary must read the same as before.
    f.type("a");
    QCOMPARE(content->summaryLabel()->text(), summary);
}

// clang-format off
void ManagementTest::operationCards_data()
{
    // Amounts are rounded to whole units, halves away from zero: 2500.5 gives 2501, 12.4 gives 12
    // and -2.5 gives -3. An amount that is not a number reads "-". A missing client or status
    // still leaves a readable card.
    QTest::addColumn<QByteArray>("operation");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("status");
    // Needs an id that is a JSON integer and an amount that is a number. The status plays no part:
    // an operation shown as VALIDEE can still be decided, but cannot be ticked.
    QTest::addColumn<bool>("decidable");
    // Ticked for a decision in one go: decidable, and not shown decided already.
    QTest::addColumn<bool>("tickable");
    QTest::newRow("whole amount") << QByteArray(R"({"id":1,"type":"DEPOT","amount":5000,"client":"Awa","status":"EN_ATTENTE"})")
                                  << "DEPOT · 5000 FCFA" << "Awa" << "État : EN_ATTENTE" << true << true;
    QTest::newRow("half up") << QByteArray(R"({"id":1,"type":"DEPOT","amount":2500.5,"client":"Awa","status":"VALIDEE"})")
                             << "DEPOT · 2501 FCFA" << "Awa" << "État : VALIDEE" << true << false;
    QTest::newRow("down") << QByteArray(R"({"id":1,"type":"RETRAIT","amount":12.4,"client":"Awa","status":"REJETEE"})")
                          << "RETRAIT · 12 FCFA" << "Awa" << "État : REJETEE" << true << false;
    QTest::newRow("negative half away from zero") << QByteArray(R"({"id":1,"type":"PRET","amount":-2.5,"status":"X"})")
                                                  << "PRET · -3 FCFA" << "Client non renseigné" << "État : X" << true << true;
    // Without a status the card cannot count as decided, so it stays tickable; the label shows
    // with nothing after it.
    QTest::newRow("large, no grouping") << QByteArray(R"({"id":1,"type":"DEPOT","amount":1250000,"client":null})")
                                        << "DEPOT · 1250000 FCFA" << "Client non renseigné" << "État : " << true << true;
    // The decision's path is built from the id. An absent id, one sent as text and one such as 1.5
    // each leave the card without buttons, though its texts still show.
    QTest::newRow("no id") << QByteArray(R"({"type":"DEPOT","amount":5000,"client":"Awa","status":"EN_ATTENTE"})")
                           << "DEPOT · 5000 FCFA" << "Awa" << "État : EN_ATTENTE" << false << false;
    QTest::newRow("id as text") << QByteArray(R"({"id":"1","type":"DEPOT","amount":5,"client":"Awa"})")
                                << "DEPOT · 5 FCFA" << "Awa" << "État : " << false << false;
    QTest::newRow("id as a real") << QByteArray(R"({"id":1.5,"type":"DEPOT","amount":5,"client":"Awa"})")
                                  << "DEPOT · 5 FCFA" << "Awa" << "État : " << false << false;
    QTest::newRow("amount as text") << QByteArray(R"({"id":1,"type":"DEPOT","amount":"5000","client":"Awa"})")
                                    << "DEPOT · -" << "Awa" << "État : " << false << false;
    QTest::newRow("no amount") << QByteArray(R"({"id":1,"type":"DEPOT","client":"Awa"})") << "DEPOT · -" << "Awa"
                               << "État : " << false << false;
    // None of the fields can be read from a bare number, so each text falls back to its value for
    // an absent field: an empty type, "-" and "Client non renseigné".
    QTest::newRow("not an object") << QByteArray("42") << " · -" << "Client non renseigné" << "État : " << false << false;
}
// clang-format on

void ManagementTest::operationCards()
{
    QFETCH(QByteArray, operation);
    QFETCH(QString, headline);
    QFETCH(QString, client);
    QFETCH(QString, status);
    QFETCH(bool, decidable);
    QFETCH(bool, tickable);
    // The record under test sits between two good ones, which keep working.
    const QByteArray good = R"({"id":9,"type":"DEPOT","amount":100,"client":"Kofi","status":"EN_ATTENTE"})";
    // The tested record lands in row 1. The good ones in rows 0 and 2 share id 9, so a decision
    // from row 2 is told apart from one on id 1 by its path.
    ManagementFixture f;
    f.serve(someClients, "[" + good + "," + operation + "," + good + "]");
    f.open();
    ManagementContent* content = f.waitForContent();
    const QModelIndex index = content->operationModel()->index(1);
    QCOMPARE(index.data(AdminOperationListModel::HeadlineRole).toString(), headline);
    QCOMPARE(index.data(AdminOperationListModel::ClientRole).toString(), client);
    QCOMPARE(index.data(AdminOperationListModel::StatusRole).toString(), status);
    QCOMPARE(index.data(AdminOperationListModel::DecidableRole).toBool(), decidable);
    QCOMPARE(index.data(AdminOperationListModel::TickableRole).toBool(), tickable);
    // A screen reader says every text of the card, its tick and its buttons included when there are some.
    QCOMPARE(index.data(Qt::AccessibleTextRole).toString(), QStringList({headline, client, status}).join(", ")
                                                                + (tickable ? ", Non cochée" : "")
                                                                + (decidable ? ", Rejeter, Valider" : ""));
    QCOMPARE(index.data(Qt::AccessibleDescriptionRole).toString().isEmpty(), !decidable);
    QCOMPARE(content->operationList()->verticalScrollBar()->maximum(), 0);
    // A card without its buttons does nothing when clicked where they would be.
    f.standing["/api/tontine/admin/operations/1/decision"] = ScriptedPeer::hold();
    f.clickButton(1, Button::Approve);
    // The id is set by the time the click returns, so no wait is needed. The decidable records all
    // have id 1, matching the held path above; for the others the click must start nothing.
    QCOMPARE(f.page->decidingId().has_value(), decidable);
    // The good card after it still decides.
    f.standing["/api/tontine/admin/operations/9/decision"] = ScriptedPeer::hold();
    f.clickButton(2, Button::Reject);
    QCOMPARE(f.page->decidingId(), std::optional<qint64>(9));
    // A decidable record leaves two requests held, its approval and the rejection of id 9;
    // otherwise only the rejection is there. The loop below then ties each action to its path.
    QTRY_COMPARE(f.peer.heldCount(), decidable ? 2 : 1);
    for (const RecordedRequest& request : f.peer.requests)
        if (request.target.endsWith("/decision"))
            QCOMPARE(request.body, request.target.contains("/9/") ? QByteArray(R"({"action":"reject"})")
                                                                  : QByteArray(R"({"action":"approve"})"));
}

void ManagementTest::anyFailedLoadShowsTheErrorView_data()
{
    QTest::addColumn<QByteArray>("failing");
    QTest::addColumn<bool>("connectionBreaks");
    // Two rows for each of the four lists, eight in all, as a failure of one list must be enough
    // whichever it is.
    for (const QByteArray& path : listPaths) {
        QTest::newRow(path.split('/').last() + " refused") << path << false;
        QTest::newRow(path.split('/').last() + " unreadable") << path << true;
    }
}

void ManagementTest::anyFailedLoadShowsTheErrorView()
{
    QFETCH(QByteArray, failing);
    QFETCH(bool, connectionBreaks);
    ManagementFixture f;
    f.serve();
    // Nothing answers until all four are in flight: they are started together.
    f.openWithListsHeld();
    QVERIFY(f.page->view()->isLoading());
    // Until an answer fails there must be no error text, only the loading state.
    QCOMPARE(f.page->view()->shownError(), QString());
    // The answers come back in request order; the failing one is answered with its failure.
    f.releaseHeldInOrder([&](const QByteArray& path) {
        if (path != failing)
            return f.standing[path];
        // Content-Length matches the three bytes "{no", so the HTTP answer is complete with status
        // 200, and it is the body that cannot be read as JSON.
        if (connectionBreaks)
            return ScriptedPeer::raw("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n{no");
        return ScriptedPeer::json(500, R"({"error":"Erreur serveur"})");
    });
    QTRY_COMPARE(f.page->view()->shownError(), "Impossible de charger les données de gestion.");
    // Three good lists are not shown without the fourth: the content appears only when all four
    // are there.
    QVERIFY(!f.content());
    // A list that failed must leave no stored copy, or a later offline start would show it.
    QVERIFY(f.store.entries.find("savo_vodariz_responsable_" + QString(failing.split('/').last()))
            == f.store.entries.end());
}

void ManagementTest::offline_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<bool>("shown");
    const QStringList all{"clients", "groups", "operations", "cards"};
    QTest::newRow("all four stored") << all << true;
    QTest::newRow("nothing stored") << QStringList{} << false;
    // Removing one name at a time shows that each of the four copies is needed; three are not
    // enough.
    for (const QString& missing : all) {
        QStringList some = all;
        some.removeAll(missing);
        QTest::newRow(qPrintable("no stored " + missing)) << some << false;
    }
}

void ManagementTest::offline()
{
    QFETCH(QStringList, stored);
    QFETCH(bool, shown);
    // Port 1 on loopback: nothing listens there.
    ManagementFixture f(QStringLiteral("http://127.0.0.1:1"));
    // The groups here number three, not the two of serve(), so a summary with "3 groupes" can only
    // come from the stored copies.
    const std::map<QString, QString> copies{
        {"clients", someClients}, {"groups", "[{},{},{}]"}, {"operations", someOperations}, {"cards", "[]"}};
    // The copies must be in the store before open(), since the page starts to load when it is
    // pushed.
    for (const QString& name : stored)
        f.store.entries["savo_vodariz_responsable_" + name] = copies.at(name).toUtf8();
    f.open();
    if (shown) {
        ManagementContent* content = f.waitForContent();
        QCOMPARE(content->summaryLabel()->text(), "4 clients · 3 groupes");
        QCOMPARE(content->operationModel()->rowCount(), 3);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(f.page->view()->shownError(), "Impossible de charger les données de gestion.", 10000);
    }
}

void ManagementTest::refusedDecisionShowsTheServerMessage()
{
    ManagementFixture f;
    f.serve();
    f.open();
    ManagementContent* content = f.waitForContent();
    // A search is typed first so that the end of the test can show it outlives a refused decision.
    f.type(" marie");
    f.queued["/api/tontine/admin/operations/12/decision"].push_back(
        ScriptedPeer::json(400, R"({"error":"Solde insuffisant pour ce retrait."})"));
    // Row 1 is operation 12 in someOperations.
    f.clickButton(1, Button::Approve);
    QCOMPARE(f.page->decidingId(), std::optional<qint64>(12));
    QTRY_COMPARE(f.snack(), "Solde insuffisant pour ce retrait.");
    QTRY_VERIFY(!f.page->decidingId());
    QVERIFY(!f.busy(1));
    // The lists stay as they were: nothing is requested again and the same content shows.
    for (const QByteArray& path : listPaths)
        QCOMPARE(f.requestsTo(path), 1);
    QCOMPARE(f.content(), content);
    QCOMPARE(f.shownTitles(), (QStringList{"Marie Kouassi", "Afi Mensah"}));
    // As no list was asked for again, the last recorded request is the decision itself.
    const auto decisions = f.peer.requests.last();
    QCOMPARE(decisions.method, QByteArray("POST"));
    QCOMPARE(decisions.target, QByteArray("/api/tontine/admin/operations/12/decision"));
    QCOMPARE(decisions.body, QByteArray(R"({"action":"approve"})"));
}

// A decision goes through the journal with the operation as the list showed it; when its answer is
// lost, the lasting message says so, and the operation's status read back gives the verdict.
void ManagementTest::decisionWithoutAnswerIsSettledByTheJournal()
{
    ManagementFixture f;
    f.serve();
    f.open();
    f.waitForContent();
    // The peer takes the request in and then closes without a word, so the client cannot know
    // whether the decision was carried out.
    f.queued["/api/tontine/admin/operations/11/decision"].push_back(ScriptedPeer::closeAfterRequest());
    f.clickButton(0, Button::Approve);
    QTRY_COMPARE(f.snack(), ActionDialog::unknownOutcomeText(Failure::Exchange::ConnectionCut));
    QTRY_VERIFY(!f.page->decidingId());
    JournalDesk& desk = JournalDesk::of(*f.api);
    // The last waiting entry is the one this click added. Its type, amount and client come from
    // the record in the list, so the entry can be read without asking the service again.
    const JournalEntry entry = desk.journal().waiting().back();
    QCOMPARE(entry.kind, JournalEntry::Kind::Approval);
    QCOMPARE(entry.operationId, std::optional<qint64>(11));
    QCOMPARE(entry.operationType, QStringLiteral("DEPOT"));
    QCOMPARE(entry.amount, 5000.0);
    QCOMPARE(entry.clientName, QStringLiteral("Marie Kouassi"));
    QByteArray decided = someOperations;
    // Only operation 11 changes to VALIDEE, which is what the journal looks for when it reads the
    // list back.
    decided.replace(R"("card_id":5,"status":"EN_ATTENTE")", R"("card_id":5,"status":"VALIDEE")");
    // Queued for a single read, that of checkNow() below; the standing list still says EN_ATTENTE.
    f.queued[operationsPath].push_back(ScriptedPeer::json(200, listAnswer("operations", decided)));
    finish(desk.checkNow());
    QCOMPARE(desk.journal().entry(entry.number)->state, JournalEntry::State::Verified);
    QCOMPARE(f.snack(), JournalDesk::verdictText(JournalEntry::State::Verified));
    // Settled by reading, never by deciding again.
    int decisions = 0;
    // endsWith gives a bool, which adds 1 for each decision sent.
    for (const RecordedRequest& request : f.peer.requests)
        decisions += request.target.endsWith("/decision");
    QCOMPARE(decisions, 1);
}

void ManagementTest::acceptedDecisionReloadsAllFour()
{
    ManagementFixture f;
    f.serve();
    f.open();
    ManagementContent* before = f.waitForContent();
    f.type("CL-00");
    f.queued["/api/tontine/admin/operations/11/decision"].push_back(ScriptedPeer::json(200, R"({"ok":true})"));
    // The next answers carry the decided state.
    QByteArray decided = someOperations;
    // The standing answer is replaced before the click, because the reload starts by itself once
    // the decision is accepted.
    decided.replace(R"("card_id":5,"status":"EN_ATTENTE")", R"("card_id":5,"status":"VALIDEE")");
    f.standing[operationsPath] = ScriptedPeer::json(200, listAnswer("operations", decided));
    // Scrolled down to the operations, the page stays there when the new lists come in.
    f.navigator.resize(800, 600);
    // The range must be above zero, or the comparison further down would hold for a page that
    // always starts at the top.
    QTRY_VERIFY(before->scrollArea()->verticalScrollBar()->maximum() > 0);
    const int scrolled = before->scrollArea()->verticalScrollBar()->maximum();
    before->scrollArea()->verticalScrollBar()->setValue(scrolled);
    f.clickButton(0, Button::Approve);
    // A reload puts a new content in place of the old, so the wait is for another pointer than
    // `before`, which must not be used after this.
    ManagementContent* after = f.waitForContent(before);
    QTRY_COMPARE(after->scrollArea()->verticalScrollBar()->value(), scrolled);
    // One request for the first load and one for the reload.
    for (const QByteArray& path : listPaths)
        QCOMPARE(f.requestsTo(path), 2);
    QCOMPARE(after->operationModel()->index(0).data(AdminOperationListModel::StatusRole).toString(), "État : VALIDEE");
    QVERIFY(!f.page->decidingId());
    QVERIFY(!f.busy(0));
    // The search stays as typed.
    QCOMPARE(after->searchField()->text(), "CL-00");
    QCOMPARE(f.shownTitles(), (QStringList{"Marie Kouassi", "Désiré Agbeko", "Afi Mensah"}));
    QCOMPARE(f.snack(), QString());
}

void ManagementTest::secondDecisionMovesTheBusyMark()
{
    ManagementFixture f;
    f.serve();
    f.open();
    ManagementContent* content = f.waitForContent();
    f.queued["/api/tontine/admin/operations/11/decision"].push_back(ScriptedPeer::hold());
    f.queued["/api/tontine/admin/operations/12/decision"].push_back(ScriptedPeer::hold());
    f.clickButton(0, Button::Reject);
    QTRY_COMPARE(f.peer.heldCount(), 1);
    QVERIFY(f.busy(0));
    QVERIFY(!f.busy(1) && !f.busy(2));
    // A busy card's buttons do nothing.
    f.clickButton(0, Button::Approve);
    f.clickButton(1, Button::Approve);
    // Three clicks on approve or reject have been made by now, but only two requests arrive: the
    // second click on the busy card 0 was dropped.
    QTRY_COMPARE(f.peer.heldCount(), 2);
    QVERIFY(!f.busy(0));
    QVERIFY(f.busy(1));
    QCOMPARE(f.page->decidingId(), std::optional<qint64>(12));
    // The end of either decision clears the mark: the first one is refused.
    f.peer.releaseHeld(ScriptedPeer::json(409, R"({"error":"Opération déjà traitée."})"));
    // The oldest held request is answered first, here that of operation 11, though the mark was on
    // 12. The mark goes all the same.
    QTRY_COMPARE(f.snack(), "Opération déjà traitée.");
    QVERIFY(!f.page->decidingId());
    QVERIFY(!f.busy(1));
    QCOMPARE(f.content(), content);
    // The late answer to operation 12 must find a page with no mark and do no harm; no third
    // decision may follow from it.
    f.peer.releaseHeld(ScriptedPeer::json(409, R"({"error":"Opération déjà traitée."})"));
    QTRY_VERIFY(f.peer.heldCount() == 0);
    int decisions = 0;
    for (const RecordedRequest& request : f.peer.requests)
        decisions += request.target.endsWith("/decision");
    QCOMPARE(decisions, 2);
}

void ManagementTest::busyCardPaintsAProgressIndicator()
{
    ManagementFixture f;
    f.serve();
    f.open();
    ManagementContent* content = f.waitForContent();
    QListView* list = content->operationList();
    // Only the button's own area is grabbed, so a change elsewhere on the card cannot make the
    // pictures differ.
    const QRect approve =
        OperationCardDelegate::buttonRect(list->visualRect(content->operationModel()->index(0)), Button::Approve);
    const QImage idle = list->viewport()->grab(approve).toImage();
    f.queued["/api/tontine/admin/operations/11/decision"].push_back(ScriptedPeer::hold());
    f.clickButton(0, Button::Approve);
    QVERIFY(f.busy(0));
    // Its buttons cannot be pressed meanwhile: a screen reader no longer offers them.
    const QModelIndex card = content->operationModel()->index(0);
    QVERIFY(!card.data(Qt::AccessibleTextRole).toString().contains("Valider"));
    QCOMPARE(card.data(Qt::AccessibleDescriptionRole).toString(), "Décision en cours");
    const QImage busy = list->viewport()->grab(approve).toImage();
    QVERIFY(busy != idle);
    // The arc turns: two frames apart it is drawn elsewhere.
    QTRY_VERIFY(list->viewport()->grab(approve).toImage() != busy);
}

void ManagementTest::leavingTheTabDuringADecision()
{
    ManagementFixture f;
    f.serve();
    f.standing["/api/tontine/admin/dashboard"] = ScriptedPeer::json(200, R"({"clients_count":4})");
    auto* home = new TontineHomePage(*f.api, roleTabs(), true, QStringLiteral("admin"));
    f.navigator.push(home);
    QTest::mouseClick(home->navigationBar()->button(1), Qt::LeftButton);
    QPointer<AdminManagementPage> first = qobject_cast<AdminManagementPage*>(home->currentPage());
    QVERIFY(first);
    // The page was made by the home page and not by open(), so it is handed to the fixture for its
    // helpers to work on it.
    f.page = first;
    f.waitForContent();
    f.queued["/api/tontine/admin/operations/11/decision"].push_back(ScriptedPeer::hold());
    f.clickButton(0, Button::Approve);
    QTRY_COMPARE(f.peer.heldCount(), 1);

    QTest::mouseClick(home->navigationBar()->button(0), Qt::LeftButton);
    QTest::mouseClick(home->navigationBar()->button(1), Qt::LeftButton);
    // The old page is deleted some time after the tab changes, hence the wait. Its decision is
    // still held by the peer at this point.
    QTRY_VERIFY(first.isNull());
    f.page = qobject_cast<AdminManagementPage*>(home->currentPage());
    QVERIFY(f.page);
    ManagementContent* content = f.waitForContent();
    QVERIFY(!f.page->decidingId());
    for (int row = 0; row < content->operationModel()->rowCount(); ++row)
        QVERIFY(!f.busy(row));
    // One load by the first page and one by the new one. The same count after the decision's
    // answer shows that the answer starts no reload.
    QCOMPARE(f.requestsTo(clientsPath), 2);
    // The decision ends after its page is gone: nothing changes on the new one.
    f.peer.releaseHeld(ScriptedPeer::json(200, R"({"ok":true})"));
    QTRY_COMPARE(f.peer.heldCount(), 0);
    // Gives a wrongly started reload the chance to show before the checks below.
    QCoreApplication::processEvents();
    QCOMPARE(f.requestsTo(clientsPath), 2);
    QCOMPARE(f.content(), content);
    QVERIFY(!f.page->decidingId());
}

void ManagementTest::tappingAClientOpensItsCards()
{
    ManagementFixture f;
    // One card belongs to client 1 and one to client 4, so the cards page must pick by client_id
    // to show only AF-6 for Afi.
    f.serve(someClients, someOperations, R"([{"id":1},{"id":2}])",
            R"([{"id":5,"client_id":1},{"id":6,"client_id":4,"code":"AF-6"}])");
    f.open();
    ManagementContent* content = f.waitForContent();
    // Leaves a single tile, so the click on row 0 is on client 4, whose place in the whole list is
    // row 3.
    f.type("afi");
    QListView* list = content->clientList();
    // The cards page shows the client's card from the list this page read, while it reads it again.
    f.queued[cardsPath].push_back(ScriptedPeer::hold());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    QTRY_COMPARE(f.navigator.depth(), 2);
    QVERIFY(f.navigator.top() != f.page.data());
    auto* cards = qobject_cast<AdminClientCardsPage*>(f.navigator.top());
    QVERIFY(cards);
    // Read while the request is still held, so the card can only come from the list the management
    // page already had.
    QCOMPARE(cards->shownCards().size(), std::size_t(1));
    QCOMPARE(cards->shownCards()[0]["code"].get<std::string>(), std::string("AF-6"));
    QTRY_COMPARE(f.peer.heldCount(), 1);
    f.peer.releaseHeld(ScriptedPeer::json(200, listAnswer("cards", R"([{"id":6,"client_id":4,"code":"AF-6"}])")));
    QTRY_VERIFY(!cards->refreshingLine()->isVisibleTo(cards));
    // Nothing was requested for it by this page, and coming back finds the page as it was.
    f.navigator.pop();
    QCOMPARE(f.navigator.top(), f.page.data());
    QCOMPARE(f.content(), content);
    QCOMPARE(f.shownTitles(), QStringList{"Afi Mensah"});
    QCOMPARE(f.requestsTo(clientsPath), 1);
}

void ManagementTest::keyboardReachesAndOpensAClient()
{
    // Enough clients that the page must scroll to the tile the keyboard is on.
    ManagementFixture f;
    f.serve(manyClients(60));
    f.open();
    ManagementContent* content = f.waitForContent();
    f.navigator.activateWindow();
    // A widget has the keyboard focus only in an active window; without this wait the hasFocus()
    // checks could fail for reasons outside the page.
    QVERIFY(QTest::qWaitForWindowActive(&f.navigator));
    QLineEdit* edit = content->searchField()->edit();
    QListView* list = content->clientList();
    QSignalSpy chosen(content, &ManagementContent::clientChosen);

    // Down from the search field lands on the first tile; Up from there goes back.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Down);
    QVERIFY(list->hasFocus());
    QCOMPARE(list->currentIndex().row(), 0);
    QTest::keyClick(list, Qt::Key_Up);
    QVERIFY(edit->hasFocus());

    QTest::keyClick(edit, Qt::Key_Down);
    // Starts on row 0, so 40 presses lead to row 40.
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex().row(), 40);
    QWidget* page = content->scrollArea()->viewport();
    const QRect tile = list->visualRect(list->currentIndex());
    // The tile's place is known within the list, which does not scroll itself, so it is mapped to
    // the page's viewport. The whole tile must lie inside, which shows that the page followed the
    // keyboard.
    QVERIFY(page->rect().contains(QRect(list->viewport()->mapTo(page, tile.topLeft()), tile.size())));
    QCOMPARE(chosen.count(), 0);

    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(chosen.count(), 1);
    // The signal carries the row of the tile; with no search typed it is the same as the place in
    // the list.
    QCOMPARE(chosen.first().first().toInt(), 40);
    QTRY_COMPARE(f.navigator.depth(), 2);

    // With no tile matching the search, Down stays in the field.
    f.navigator.pop();
    f.type("personne");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Down);
    QVERIFY(edit->hasFocus());
}

void ManagementTest::keyboardDecidesAnOperation()
{
    ManagementFixture f;
    f.serve();
    f.open();
    ManagementContent* before = f.waitForContent();
    f.navigator.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.navigator));
    f.queued["/api/tontine/admin/operations/12/decision"].push_back(ScriptedPeer::json(200, R"({"ok":true})"));
    // Gathers the decisions afresh from the peer's record at each call, so it can be used inside a
    // waiting check.
    const auto decisions = [&f] {
        QList<RecordedRequest> found;
        for (const RecordedRequest& request : f.peer.requests)
            if (request.target.endsWith("/decision"))
                found.append(request);
        return found;
    };

    // Arriving on a card chooses no button: Enter does nothing.
    QListView* list = before->operationList();
    // The focus comes in as by the Tab key, which makes the first card current but selects none of
    // its buttons.
    list->setFocus(Qt::TabFocusReason);
    QCOMPARE(list->currentIndex().row(), 0);
    QTest::keyClick(list, Qt::Key_Return);
    // A button chosen on one card is forgotten on moving to the next.
    QTest::keyClick(list, Qt::Key_Right);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex().row(), 1);
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(decisions().size(), 0);

    // Right chooses "Valider", Left "Rejeter"; Enter presses the one chosen.
    QTest::keyClick(list, Qt::Key_Right);
    // Left after Right moves the choice from "Valider" to "Rejeter"; the body below shows that the
    // last choice is the one pressed.
    QTest::keyClick(list, Qt::Key_Left);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(decisions().size(), 1);
    QCOMPARE(decisions().first().target, QByteArray("/api/tontine/admin/operations/12/decision"));
    QCOMPARE(decisions().first().body, QByteArray(R"({"action":"reject"})"));

    // The reloaded list keeps the keyboard on the same card.
    ManagementContent* after = f.waitForContent(before);
    // The list that had the focus went with the old content, so the new one has to take over both
    // the focus and row 1.
    QTRY_VERIFY(after->operationList()->hasFocus());
    QCOMPARE(after->operationList()->currentIndex().row(), 1);

    // A card that cannot be decided has no buttons to choose.
    QTest::keyClick(after->operationList(), Qt::Key_Down);
    QTest::keyClick(after->operationList(), Qt::Key_Right);
    QTest::keyClick(after->operationList(), Qt::Key_Return);
    QCOMPARE(decisions().size(), 1);
}

void ManagementTest::pullToRefreshReloads_data()
{
    QTest::addColumn<int>("gesture");
    QTest::newRow("drag on a client tile") << 0;
    QTest::newRow("drag on an operation card") << 1;
    QTest::newRow("drag on the heading") << 2;
    QTest::newRow("F5 on the tiles") << 3;
    QTest::newRow("touchpad or wheel upwards at the top, over the tiles") << 4;
}

void ManagementTest::pullToRefreshReloads()
{
    QFETCH(int, gesture);
    ManagementFixture f;
    f.serve();
    f.open();
    ManagementContent* content = f.waitForContent();
    // A small window, so that the page scrolls.
    f.navigator.resize(800, 600);
    QCoreApplication::processEvents();
    // Used by the three drags only; the wheel and the F5 key are sent to the tiles directly.
    QWidget* surface = gesture == 0   ? content->clientList()->viewport()
                       : gesture == 1 ? content->operationList()->viewport()
                                      : content->summaryLabel();
    if (gesture == 4) {
        QWidget* tiles = content->clientList()->viewport();
        // Each event is one notch of 120 upwards. The page is already at the top, so the notches
        // cannot scroll it and count as a pull instead.
        for (int notch = 0; notch < 3; ++notch) {
            const QPointF at(60, 20);
            QWheelEvent wheel(at, tiles->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(tiles, &wheel);
        }
    } else if (gesture == 3) {
        f.navigator.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.navigator));
        content->clientList()->setFocus();
        QTest::keyClick(content->clientList(), Qt::Key_F5);
    } else {
        const QPoint start(60, 10);
        const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, surface->mapToGlobal(at), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(surface, &event);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        // The button stays down while the pointer goes down in steps of 20, past the threshold, as
        // a hand would move it. The release comes 40 beyond the threshold, so the pull is
        // complete.
        for (int moved = 20; moved <= PullToRefresh::pullThreshold + 40; moved += 20)
            send(QEvent::MouseMove, start + QPoint(0, moved), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, start + QPoint(0, PullToRefresh::pullThreshold + 40), Qt::LeftButton,
             Qt::NoButton);
    }
    // The reload brings a new content, so from here on `content` and `surface` must not be used.
    f.waitForContent(content);
    for (const QByteArray& path : listPaths)
        QCOMPARE(f.requestsTo(path), 2);
    // A drag is not a tap: no client page opened and no decision sent.
    QCOMPARE(f.navigator.depth(), 1);
    QVERIFY(!f.page->decidingId());
    // The indicator does not wait for the data.
    QVERIFY(!f.content()->pullToRefresh()->isRefreshing());
}

void ManagementTest::f5InTheSearchFieldDoesNothing()
{
    ManagementFixture f;
    f.serve();
    f.open();
    ManagementContent* content = f.waitForContent();
    f.navigator.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.navigator));
    content->searchField()->edit()->setFocus();
    f.type("cl-00");
    QTest::keyClick(content->searchField()->edit(), Qt::Key_F5);
    // Nothing asked again (a reload starts loading at once), nothing built again; the search stays.
    QCoreApplication::processEvents();
    QVERIFY(!f.page->view()->isLoading());
    QCOMPARE(f.requestsTo(clientsPath), 1);
    QCOMPARE(f.content(), content);
    QCOMPARE(content->searchField()->edit()->text(), "cl-00");
    QVERIFY(content->searchField()->edit()->hasFocus());
    // From the tiles, the same key loads the page again.
    content->clientList()->setFocus();
    QTest::keyClick(content->clientList(), Qt::Key_F5);
    QTRY_COMPARE(f.requestsTo(clientsPath), 2);
}

void ManagementTest::tabChosenAgainKeepsThePage()
{
    ManagementFixture f;
    f.serve();
    f.open();
    ManagementContent* content = f.waitForContent();
    f.type("jean");
    // A redraw with the lists already shown must keep the same content, its search and its tiles,
    // and ask for nothing.
    f.page->redraw();
    QCoreApplication::processEvents();
    QCOMPARE(f.content(), content);
    QVERIFY(!f.page->view()->isLoading());
    QCOMPARE(f.requestsTo(clientsPath), 1);
    QCOMPARE(f.shownTitles(), QStringList{"Jean "});
}

// Remembers the widgets styled again once already styled.
class Restyled : public QObject {
public:
    QList<QPointer<QWidget>> widgets;
    // Returns false so that each event goes on to its widget: the filter only watches.
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(receiver);
        // Qt sets this attribute when a widget gets its first styling, so a style change seen with
        // it set means the work is done again. Guarded pointers are kept because a widget may be
        // gone by the time the list is read.
        if (event->type() == QEvent::StyleChange && widget && widget->testAttribute(Qt::WA_WState_Polished))
            widgets << widget;
        return false;
    }
};

void ManagementTest::contentIsStyledOnce()
{
    // Styling the page's widgets under the program's style sheet is a large part of its first frame:
    // what the page shows is made in its place, not styled a second time when it is put there.
    ManagementFixture f;
    f.serve(manyClients(50));
    Restyled restyled;
    // On the application, the filter sees the events of all widgets, also those not made yet. It
    // is set before open() to catch the page's making, and taken off once the content shows.
    qApp->installEventFilter(&restyled);
    f.open();
    ManagementContent* content = f.waitForContent();
    qApp->removeEventFilter(&restyled);
    QWidget* column = content->clientList()->parentWidget();
    // Only widgets inside the content's column count; the navigator and the parts around the page
    // may be styled again.
    const auto shown = std::count_if(restyled.widgets.begin(), restyled.widgets.end(),
                                     [column](const QPointer<QWidget>& widget) { return column->isAncestorOf(widget); });
    QCOMPARE(shown, 0);
    QVERIFY(content->clientList()->isVisible());
    QCOMPARE(f.shownTitles().size(), 50);
}

// The page's contents inside its view, shown or not.
QList<ManagementContent*> contentsOf(const AdminManagementPage& page)
{
    // Direct children only, so both the content on show and a frame still hidden are found, each
    // once.
    return page.view()->findChildren<ManagementContent*>(Qt::FindDirectChildrenOnly);
}

void ManagementTest::listsOnTheirWayGoIntoTheFrameMadeAhead_data()
{
    QTest::addColumn<bool>("firstLoadFails");
    QTest::newRow("first load") << false;
    QTest::newRow("load after a failed one") << true;
}

void ManagementTest::listsOnTheirWayGoIntoTheFrameMadeAhead()
{
    QFETCH(bool, firstLoadFails);
    ManagementFixture f;
    f.serve(manyClients(30));
    f.openWithListsHeld();
    // While the lists are on their way, the page's frame is made out of sight.
    QTRY_COMPARE(contentsOf(*f.page).size(), 1);
    QPointer<ManagementContent> frame = contentsOf(*f.page).first();
    QVERIFY(!frame->isVisible());
    QVERIFY(!f.content());
    f.releaseHeldInOrder([&](const QByteArray& path) {
        // Only the clients list fails, and only in the first load; the other answers are the
        // standing ones.
        return firstLoadFails && path == clientsPath ? ScriptedPeer::json(500, R"({"error":"Erreur serveur"})")
                                                     : f.standing[path];
    });
    if (firstLoadFails) {
        QTRY_COMPARE(f.page->view()->shownError(), "Impossible de charger les données de gestion.");
        // The frame waits for the next load.
        QCOMPARE(contentsOf(*f.page), QList<ManagementContent*>{frame.data()});
        // The queues are empty now, so this second load gets the standing answers and succeeds.
        f.page->refresh();
    }
    // The same pointer shows that the lists were put into the frame made earlier, and no second
    // content was built for them.
    QCOMPARE(f.waitForContent(), frame.data());
    QVERIFY(frame->isVisible());
    QCOMPARE(f.shownTitles().size(), 30);
    QCOMPARE(frame->summaryLabel()->text(), "30 clients · 2 groupes");
    QCOMPARE(frame->operationModel()->rowCount(), 3);
    QVERIFY(frame->operationList()->isVisible());
    QCOMPARE(contentsOf(*f.page).size(), 1);
}

void ManagementTest::listsInHandMakeNoFrame()
{
    // Lists that are in hand at once are shown at once, in a content made with them: no frame is
    // made for them, before or after.
    ManagementFixture f;
    // Groups and cards are left unset, which the summary counts as 0 groups.
    ManagementData data;
    data.clients = Json::parse(manyClients(3).toStdString());
    data.operations = Json::parse(someOperations);
    // The task has nothing to wait for, so it ends within the call that starts it, and the page
    // has its lists as soon as it asks. The captured copy is read during that call, while the
    // lambda still exists.
    f.page = new AdminManagementPage(*f.api, [data]() -> QCoro::Task<ManagementData> { co_return data; });
    f.navigator.push(f.page);
    // Checked with no wait: the content must be there when push() returns.
    QVERIFY(f.content());
    // Two turns of the event loop let work put off for later run, so a frame made needlessly would
    // be found below.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(contentsOf(*f.page), QList<ManagementContent*>{f.content()});
    QCOMPARE(f.shownTitles().size(), 3);
    QCOMPARE(f.content()->summaryLabel()->text(), "3 clients · 0 groupes");
    QCOMPARE(f.content()->operationModel()->rowCount(), 3);
}

void ManagementTest::closedWhileLoading()
{
    ManagementFixture f;
    f.serve();
    f.openWithListsHeld();
    QPointer<AdminManagementPage> page = f.page;
    // Replaces the whole history while four requests are held, so the page is deleted in the
    // middle of its load.
    f.navigator.replaceAll(new QWidget);
    QTRY_VERIFY(page.isNull());
    // The answers arrive for a page that is gone: they change nothing. (Each goes to its own request:
    // the four go out side by side and reach the peer in any order.)
    f.releaseHeldInOrder([&f](const QByteArray& path) { return f.standing[path]; });
    // The answers are still stored as copies although no page is left; four entries tell that all
    // of them have been handled.
    QTRY_COMPARE(int(f.store.entries.size()), 4);
    QCOMPARE(f.navigator.depth(), 1);
}

void ManagementTest::wheelOverTheTilesScrollsThePage()
{
    ManagementFixture f;
    f.serve(manyClients(200));
    f.open();
    ManagementContent* content = f.waitForContent();
    QScrollBar* page = content->scrollArea()->verticalScrollBar();
    QCOMPARE(page->value(), 0);
    // The window is 800 high, so a page that holds 200 rows must scroll by more than their height
    // less 800.
    QVERIFY(page->maximum() > 200 * ClientTileDelegate::rowHeight - 800);
    QWidget* tiles = content->clientList()->viewport();
    const QPointF at(100, 100);
    QWheelEvent wheel(at, tiles->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // The wheel turns over the tiles, whose list has nothing to scroll; the page around it must
    // move instead.
    QApplication::sendEvent(tiles, &wheel);
    QVERIFY(page->value() > 0);
}

void ManagementTest::approvalAgainstTheReferenceService()
{
    ReferenceService service;
    QVERIFY(service.isRunning());
    ManagementFixture f(service.baseUrl());
    finish(f.api->loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234")));
    // The balances are read before the approval, as they are the base for the sum checked at the
    // end.
    const Json cardsBefore = finish(f.api->adminCards());
    f.open();
    ManagementContent* content = f.waitForContent();
    // The first pending deposit.
    const Json operations = finish(f.api->adminOperations());
    // The row is found in a list read apart from the page's own and then used on the page's model,
    // so both reads must give the same order. The status check before the click guards part of
    // this.
    int row = -1;
    const std::vector<Json> all = operations.elements();
    for (size_t i = 0; i < all.size() && row < 0; ++i)
        if (text_format::plainText(all[i]["status"]) == "EN_ATTENTE" && text_format::plainText(all[i]["type"]) == "DEPOT")
            row = int(i);
    QVERIFY(row >= 0);
    const Json operation = all[size_t(row)];
    // Finds the card the operation belongs to by its card_id. With no such card it gives -1, which
    // would fail the final sum for a deposit above zero.
    const auto balanceOf = [&](const Json& cards) {
        for (const Json& card : cards)
            if (card.at("id") == operation.at("card_id"))
                return card.at("balance").get<double>();
        return -1.0;
    };
    QCOMPARE(content->operationModel()->index(row).data(AdminOperationListModel::StatusRole).toString(),
             "État : EN_ATTENTE");
    content->scrollArea()->ensureWidgetVisible(content->operationList());
    f.clickButton(row, Button::Approve);
    ManagementContent* after = f.waitForContent(content);
    // The list may come back in another order: the operation is found by its id.
    const qint64 id = operation.at("id").get<qint64>();
    int rowAfter = -1;
    for (int i = 0; i < after->operationModel()->rowCount(); ++i)
        if (after->operationModel()->decisionId(i) == id)
            rowAfter = i;
    QVERIFY(rowAfter >= 0);
    QCOMPARE(after->operationModel()->index(rowAfter).data(AdminOperationListModel::StatusRole).toString(),
             "État : VALIDEE");
    const Json cardsAfter = finish(f.api->adminCards());
    // The approval must have moved the money as well as the status: a card at 1000 with a deposit
    // of 500 must end at 1500.
    QCOMPARE(balanceOf(cardsAfter), balanceOf(cardsBefore) + operation.at("amount").get<double>());
    QCOMPARE(f.snack(), QString());
}

// Makes the QApplication that the widgets need and runs the private slots. The moc file is
// included here because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(ManagementTest)
#include "management_test.moc"
