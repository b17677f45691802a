#include "journal/journal_desk.h"
#include "journal/money_journal.h"
#include "manager/management/admin_management_page.h"
#include "manager/management/admin_operation_list_model.h"
#include "manager/management/decision_batch.h"
#include "manager/management/management_content.h"
#include "manager/management/operation_selection.h"
#include "manager/management/selection_bar.h"
#include "outcome.h"
#include "scripted_peer.h"
#include "test_fixtures.h"
#include "ui/async_view.h"
#include "ui/busy_button.h"
#include "ui/dialogs.h"
#include "ui/navigator.h"

#include <QAccessible>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <map>
#include <set>

// Deciding many operations of the management page at once, as a manager does it: ticks, the count
// line, the one question, then the decisions one at a time against a peer that plays the service
// (it holds what it was told, and its list says so), and the one reload at the end.

namespace {

using Outcome = OperationSelection::Outcome;

const QByteArray operationsPath = "/api/tontine/admin/operations";
const QByteArray clientsPath = "/api/tontine/admin/clients";
const QByteArray expired = R"({"error":"Session expirée. Veuillez vous reconnecter."})";

// The service's side: `count` operations awaiting a decision (ids 101, 102, …, deposits of 1000,
// 2000, …; every fifth a withdrawal), and what each decision that reaches it meets, by its rank
// among the decisions received (counted from 1).
struct Service {
    ScriptedPeer peer;
    int count = 0;
    std::map<int, ScriptedPeer::Answer> atRank;
    // The ranks whose decision the service carries out although its answer does not say so.
    std::set<int> commitsAnyway;
    std::map<qint64, QByteArray> statusOf;
    // The decision of this rank meets an expired session, and so does every request after it until
    // the manager signs in again.
    int sessionEndsAt = 0;
    bool sessionOver = false;

    explicit Service(int count) : count(count)
    {
        peer.setFallback([this](const RecordedRequest& request) { return answer(request); });
    }
    static qint64 idAt(int row) { return 101 + row; }
    QByteArray operations() const
    {
        QByteArray list = "[";
        for (int row = 0; row < count; ++row) {
            const qint64 id = idAt(row);
            const auto status = statusOf.find(id);
            list += QByteArray(row ? "," : "") + "{\"id\":" + QByteArray::number(id) + ",\"type\":\""
                    + (row % 5 == 4 ? "RETRAIT" : "DEPOT") + "\",\"amount\":" + QByteArray::number(1000 * (row + 1))
                    + ",\"client\":\"Client " + QByteArray::number(row + 1) + "\",\"card_code\":\"C"
                    + QByteArray::number(row + 1) + "\",\"status\":\""
                    + (status == statusOf.end() ? QByteArray("EN_ATTENTE") : status->second) + "\"}";
        }
        return list + "]";
    }
    QList<RecordedRequest> decisions() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest& request : peer.requests)
            if (request.method == "POST" && request.path().endsWith("/decision"))
                found << request;
        return found;
    }
    ScriptedPeer::Answer answer(const RecordedRequest& request)
    {
        if (sessionOver)
            return ScriptedPeer::json(401, expired);
        if (request.method == "POST" && request.path().endsWith("/decision")) {
            const int rank = int(decisions().size());
            if (rank == sessionEndsAt) {
                sessionOver = true;
                return ScriptedPeer::json(401, expired);
            }
            const qint64 id = request.path().split('/').at(5).toLongLong();
            const auto special = atRank.find(rank);
            if (special == atRank.end() || commitsAnyway.contains(rank))
                statusOf[id] = request.body.contains("approve") ? "VALIDEE" : "REJETEE";
            return special == atRank.end() ? ScriptedPeer::json(200, R"({"ok":true})") : special->second;
        }
        if (request.path() == operationsPath)
            return ScriptedPeer::json(200, "{\"operations\":" + operations() + "}");
        if (request.path() == clientsPath)
            return ScriptedPeer::json(200, R"({"clients":[{"id":1,"code":"CL-001","first_name":"Awa"}]})");
        if (request.path() == "/api/tontine/admin/groups")
            return ScriptedPeer::json(200, R"({"groups":[]})");
        if (request.path() == "/api/tontine/admin/cards")
            return ScriptedPeer::json(200, R"({"cards":[]})");
        return ScriptedPeer::json(404, R"({"error":"Introuvable"})");
    }
    int listReads() const { return int(peer.requestsTo(clientsPath, "GET").size()); }
};

struct PageFixture {
    Service service;
    MemoryStore store;
    std::unique_ptr<TontineApi> api;
    Navigator navigator;
    QPointer<AdminManagementPage> page;

    explicit PageFixture(int count) : service(count)
    {
        // A stalled answer ends after a second of silence here.
        api = apiFor(service.peer, &store, LinkTimings{std::chrono::milliseconds(1000), std::chrono::seconds(20)});
        navigator.resize(1000, 800);
        navigator.show();
        page = new AdminManagementPage(*api);
        navigator.push(page);
        QTRY_VERIFY(content() && !page->view()->isLoading());
    }
    ManagementContent* content() const { return page ? page->content() : nullptr; }
    OperationSelection& selection() const { return *page->operationSelection(); }
    QModelIndex card(int row) const { return content()->operationModel()->index(row); }
    QString outcomeAt(int row) const { return card(row).data(AdminOperationListModel::OutcomeRole).toString(); }
    bool tickedAt(int row) const { return card(row).data(AdminOperationListModel::TickedRole).toBool(); }
    dialogs::Frame* question() const
    {
        return navigator.findChild<dialogs::Frame*>(QStringLiteral("selectionQuestion"));
    }
    // "Valider la sélection" (or "Rejeter"), then the question's answer.
    void decide(bool approve, bool confirm = true)
    {
        SelectionBar* bar = content()->selectionBar();
        QTest::mouseClick(approve ? static_cast<QPushButton*>(bar->approveButton()) : bar->rejectButton(),
                          Qt::LeftButton);
        QTRY_VERIFY(question() && question()->isVisible());
        QTest::mouseClick(confirm ? question()->confirmButton() : question()->cancelButton(), Qt::LeftButton);
    }
    void waitForBatchEnd(int reads)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!page->decisionBatch()->isRunning(), 20000);
        QTRY_COMPARE(service.listReads(), reads);
        QTRY_VERIFY(!page->view()->isLoading());
    }
};

}

class BulkDecisionsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyProgramTheme(); }
    void fiftyWithARefusalAStallAndAnExpiredSession();
    void ticksCountAndTotals();
    void keyboardTicks();
    void theQuestionNamesCountAndTotals();
    void nothingDecidedTwice();
    void singleDecisionStillReloads();
};

// Fifty ticked; the 3rd is refused, the 7th gets no answer (the service did act on it), the 40th
// meets an expired session. Each decision goes out once, the batch stops at the 40th, and the page
// is loaded again once, at the end.
void BulkDecisionsTest::fiftyWithARefusalAStallAndAnExpiredSession()
{
    PageFixture f(50);
    f.service.atRank[3] = ScriptedPeer::json(409, R"({"error":"Solde insuffisant pour valider ce retrait."})");
    f.service.atRank[7] = ScriptedPeer::hold();
    f.service.commitsAnyway.insert(7);
    f.service.sessionEndsAt = 40;
    QTest::mouseClick(f.content()->tickAllButton(), Qt::LeftButton);
    QCOMPARE(f.selection().count(), 50);
    f.decide(true);
    f.waitForBatchEnd(2);

    // Each of the forty went out once, in the list's order; none after the expired session.
    const QList<RecordedRequest> sent = f.service.decisions();
    QCOMPARE(sent.size(), 40);
    for (int rank = 0; rank < 40; ++rank) {
        QCOMPARE(sent[rank].path(),
                 "/api/tontine/admin/operations/" + QByteArray::number(Service::idAt(rank)) + "/decision");
        QCOMPARE(sent[rank].body, QByteArray(R"({"action":"approve"})"));
    }
    // One reload of the four lists for the whole batch; the session being over, it fails, and the
    // cards keep their outcomes on screen.
    QCOMPARE(f.service.listReads(), 2);
    QVERIFY(f.page->view()->shownError().isEmpty());

    const auto expectedAt = [](int row) -> QString {
        if (row == 2)
            return "Refusée : Solde insuffisant pour valider ce retrait.";
        if (row == 6)
            return "À vérifier";
        if (row == 39)
            return "Refusée : Session expirée. Veuillez vous reconnecter.";
        return row < 39 ? "Validée" : "";
    };
    for (int row = 0; row < 50; ++row) {
        QCOMPARE(f.outcomeAt(row), expectedAt(row));
        // What was not sent stays ticked, for later; what was sent is not ticked again.
        QCOMPARE(f.tickedAt(row), row >= 40);
    }
    QCOMPARE(f.content()->selectionBar()->noteLabel()->text(),
             "37 opérations validées, 2 refusées, 1 à vérifier. Envoi arrêté (Session expirée. Veuillez vous "
             "reconnecter) : 10 opérations non envoyées, restées cochées. La page n’a pas pu être rechargée.");
    // Each a journal entry, and the unknown one waits there.
    JournalDesk& desk = JournalDesk::of(*f.api);
    const std::vector<JournalEntry> entries = desk.journal().entriesOn(QDate::currentDate());
    QCOMPARE(int(entries.size()), 40);
    QCOMPARE(int(std::count_if(entries.begin(), entries.end(),
                               [](const JournalEntry& entry) { return entry.kind == JournalEntry::Kind::Approval; })),
             40);
    QCOMPARE(desk.journal().waiting().size(), std::size_t(1));
    QCOMPARE(desk.journal().waiting().front().operationId, Service::idAt(6));

    // Signed in again, the journal reads the service back: the 7th was taken, and its card says so.
    // Nothing is sent again.
    f.service.sessionOver = false;
    finish(desk.checkNow());
    QTRY_COMPARE(f.outcomeAt(6), "Validée");
    QCOMPARE(f.service.decisions().size(), 40);
}

void BulkDecisionsTest::ticksCountAndTotals()
{
    PageFixture f(6);
    // Decided elsewhere between two reads: the reloaded list shows it, and its tick goes.
    f.service.statusOf[Service::idAt(5)] = "VALIDEE";
    f.page->refresh();
    QTRY_VERIFY(!f.card(5).data(AdminOperationListModel::TickableRole).toBool());
    SelectionBar* bar = f.content()->selectionBar();
    QVERIFY(!bar->isVisible());
    QCOMPARE(f.content()->tickAllButton()->text(), "Tout cocher");
    // A screen reader says the count as it changes.
    QCOMPARE(QAccessible::queryAccessibleInterface(bar->countLabel())->role(), QAccessible::Notification);

    QListView* list = f.content()->operationList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, f.content()->tickCentre(0));
    QVERIFY(f.tickedAt(0));
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->countLabel()->text(), "1 opération cochée · DEPOT (1) : 1000 FCFA");
    // Anywhere on the card but its buttons ticks it too.
    const QRect fifth = list->visualRect(f.card(4));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(fifth.center().x(), fifth.top() + 30));
    QCOMPARE(bar->countLabel()->text(), "2 opérations cochées · DEPOT (1) : 1000 FCFA · RETRAIT (1) : 5000 FCFA");
    QCOMPARE(f.card(4).data(Qt::AccessibleTextRole).toString(),
             "RETRAIT · 5000 FCFA, Client 5, État : EN_ATTENTE, Cochée, Rejeter, Valider");
    // Shown decided: no tick.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, f.content()->tickCentre(5));
    QVERIFY(!f.tickedAt(5));

    QTest::mouseClick(f.content()->tickAllButton(), Qt::LeftButton);
    QCOMPARE(f.selection().count(), 5);
    QCOMPARE(bar->countLabel()->text(), "5 opérations cochées · DEPOT (4) : 10000 FCFA · RETRAIT (1) : 5000 FCFA");
    QCOMPARE(f.content()->tickAllButton()->text(), "Tout décocher");

    // The ticks outlive a reload; one on an operation the new list shows decided goes.
    f.service.statusOf[Service::idAt(1)] = "REJETEE";
    ManagementContent* before = f.content();
    f.page->refresh();
    QTRY_VERIFY(f.content() != before && !f.page->view()->isLoading());
    QCOMPARE(f.selection().count(), 4);
    QVERIFY(f.tickedAt(0) && !f.tickedAt(1) && f.tickedAt(4));
    QCOMPARE(f.content()->selectionBar()->countLabel()->text(),
             "4 opérations cochées · DEPOT (3) : 8000 FCFA · RETRAIT (1) : 5000 FCFA");

    QTest::mouseClick(f.content()->tickAllButton(), Qt::LeftButton);
    QCOMPARE(f.selection().count(), 0);
    QVERIFY(!f.content()->selectionBar()->isVisible());
    QCOMPARE(f.service.decisions().size(), 0);
}

void BulkDecisionsTest::keyboardTicks()
{
    PageFixture f(4);
    f.navigator.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.navigator));
    QListView* list = f.content()->operationList();
    list->setFocus(Qt::TabFocusReason);
    QCOMPARE(list->currentIndex().row(), 0);
    QTest::keyClick(list, Qt::Key_Space);
    QVERIFY(f.tickedAt(0));
    QTest::keyClick(list, Qt::Key_Space);
    QVERIFY(!f.tickedAt(0));
    QTest::keyClick(list, Qt::Key_Down);
    // With a button chosen, Space still ticks; Enter is what presses the button.
    QTest::keyClick(list, Qt::Key_Right);
    QTest::keyClick(list, Qt::Key_Space);
    QVERIFY(f.tickedAt(1));
    QCOMPARE(f.service.decisions().size(), 0);
    // Ctrl+A ticks them all, and again none.
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(f.selection().count(), 4);
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(f.selection().count(), 0);
    QCOMPARE(f.service.decisions().size(), 0);
}

void BulkDecisionsTest::theQuestionNamesCountAndTotals()
{
    PageFixture f(5);
    for (int row : {0, 4})
        f.selection().toggle(Service::idAt(row));
    // Said no: nothing goes, the ticks stay.
    f.decide(false, false);
    QTRY_VERIFY(!f.question());
    QCOMPARE(f.service.decisions().size(), 0);
    QCOMPARE(f.selection().count(), 2);

    SelectionBar* bar = f.content()->selectionBar();
    QTest::mouseClick(bar->rejectButton(), Qt::LeftButton);
    QTRY_VERIFY(f.question() && f.question()->isVisible());
    QCOMPARE(f.question()->title(), "Rejeter 2 opérations ?");
    QCOMPARE(static_cast<QLabel*>(f.question()->content())->text().section(u'\n', 0, 0),
             "DEPOT (1) : 1000 FCFA · RETRAIT (1) : 5000 FCFA");
    QCOMPARE(f.question()->confirmButton()->text(), "Rejeter");
    QTest::mouseClick(f.question()->confirmButton(), Qt::LeftButton);
    f.waitForBatchEnd(2);
    QCOMPARE(f.service.decisions().size(), 2);
    for (const RecordedRequest& request : f.service.decisions())
        QCOMPARE(request.body, QByteArray(R"({"action":"reject"})"));
    QCOMPARE(f.outcomeAt(0), "Rejetée");
    QCOMPARE(f.outcomeAt(4), "Rejetée");
    QCOMPARE(f.outcomeAt(1), "");
    QCOMPARE(f.content()->selectionBar()->noteLabel()->text(), "2 opérations rejetées.");
    QCOMPARE(AdminManagementPage::selectionQuestion(true, 1), "Valider 1 opération ?");
}

// An operation the list shows twice is decided once; one shown decided when its turn comes is not
// sent; and one decided in a batch is not ticked again while the list, read from a stale copy, still
// shows it awaiting a decision.
void BulkDecisionsTest::nothingDecidedTwice()
{
    PageFixture f(3);
    f.service.count = 3;
    f.service.atRank[1] = ScriptedPeer::hold();
    f.service.commitsAnyway.insert(1);
    QTest::mouseClick(f.content()->tickAllButton(), Qt::LeftButton);
    f.decide(true);
    QTRY_COMPARE(f.service.peer.heldCount(), 1);
    // Meanwhile another workstation decides the second, and the page reads the list again.
    f.service.statusOf[Service::idAt(1)] = "VALIDEE";
    f.page->refresh();
    QTRY_VERIFY(!f.card(1).data(AdminOperationListModel::TickableRole).toBool());
    f.service.peer.releaseHeld(ScriptedPeer::json(200, R"({"ok":true})"));
    f.waitForBatchEnd(3);
    QCOMPARE(f.service.decisions().size(), 2);
    QCOMPARE(f.service.decisions().last().path(), "/api/tontine/admin/operations/103/decision");
    QCOMPARE(f.content()->selectionBar()->noteLabel()->text(), "2 opérations validées, 1 déjà décidée, non renvoyée.");

    // The list now comes stale (as the offline copy would show it): what was decided here stays
    // unticked, so a second batch sends nothing.
    f.service.statusOf.clear();
    f.page->refresh();
    QTRY_COMPARE(f.service.listReads(), 4);
    QTRY_VERIFY(!f.page->view()->isLoading());
    QTest::mouseClick(f.content()->tickAllButton(), Qt::LeftButton);
    QCOMPARE(f.selection().count(), 1);
    QVERIFY(f.tickedAt(1));
}

void BulkDecisionsTest::singleDecisionStillReloads()
{
    PageFixture f(3);
    f.selection().toggle(Service::idAt(0));
    f.selection().toggle(Service::idAt(1));
    // "Valider" of a ticked card decides it alone, reloads the page, and unticks it.
    QListView* list = f.content()->operationList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      f.content()->buttonCentre(0, OperationCardDelegate::Button::Approve));
    QTRY_COMPARE(f.service.listReads(), 2);
    QTRY_VERIFY(!f.page->view()->isLoading());
    QCOMPARE(f.service.decisions().size(), 1);
    QVERIFY(!f.tickedAt(0) && f.tickedAt(1));
    QCOMPARE(f.outcomeAt(0), "");
    QCOMPARE(f.card(0).data(AdminOperationListModel::StatusRole).toString(), "État : VALIDEE");
}

QTEST_MAIN(BulkDecisionsTest)
#include "bulk_decisions_test.moc"
