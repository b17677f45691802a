/*
 * Drives the dashboard, groups and profile pages against a scripted peer, compares what is on
 * screen with an expected text, and checks that closing any of the four tabs early leaves nothing
 * behind. A test prepares answers on a ClientFixture, passes a new page to hold, waits until its
 * AsyncView stops loading, then flattens the widgets into one string with a helper such as
 * groupsShown. The answers have to be set first, because a page sends its requests without further
 * prompting. Held answers let a test look at a page while its request is still pending.
 */
#include "client/client_profile_page.h"
#include "client/client_tabs.h"
#include "client/dashboard_page.h"
#include "client/groups_page.h"
#include "client/row_list_model.h"
#include "client_fixture.h"
#include "outcome.h"
#include "ui/async_view.h"
#include "ui/card_fact.h"
#include "ui/chip.h"
#include "ui/expandable_panel.h"
#include "ui/progress_indicator.h"
#include "ui/tab_page.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

// The pages show their own sentence, not the server's: a 500 whose body says "Erreur serveur" is
// still expected to give this text.
const QString dashboardError = QStringLiteral("Impossible de charger le tableau de bord.");
const QString groupsError = QStringLiteral("Impossible de charger les groupes.");
const QString profileError = QStringLiteral("Impossible de charger vos carnets.");

bool showsProgress(const QWidget* page)
{
    // isVisible is true only when the ancestors are shown as well, so an indicator that stays
    // inside a hidden part of the page does not count as progress.
    for (auto* indicator : page->findChildren<ProgressIndicator*>())
        if (indicator->isVisible())
            return true;
    return false;
}

// The texts of the visible labels named `name` under `root`, in layout order.
QStringList texts(const QWidget* root, const QString& name)
{
    QStringList found;
    if (!root)
        return found;
    // isVisibleTo asks whether the label would show if root were shown. The result therefore
    // leaves out labels hidden on purpose without depending on the state of root or its window.
    for (auto* label : root->findChildren<QLabel*>(name))
        if (label->isVisibleTo(root))
            found.append(label->text());
    return found;
}

// What the dashboard shows: "balance | chip", or the error text.
QString dashboardShown(const DashboardPage& page)
{
    if (!page.view()->shownError().isEmpty())
        return page.view()->shownError();
    const QWidget* content = page.view()->content();
    // Neither an error nor content, as while a first answer is pending. The empty string equals
    // none of the expected dashboard texts, so a page stuck here fails the comparison.
    if (!content)
        return QString();
    // The balances are joined with nothing between them, so a second visible balance label would
    // run into the first and break the comparison.
    return texts(content, QStringLiteral("balance")).join(QString()) + QStringLiteral(" | ")
           + content->findChild<Chip*>()->text();
}

// What the groups page shows: "icon: title / subtitle" per row, or the error text.
QString groupsShown(const GroupsPage& page)
{
    if (!page.view()->shownError().isEmpty())
        return page.view()->shownError();
    const QWidget* content = page.view()->content();
    if (!content)
        return QString();
    QStringList rows;
    // The rows are read from the model and its roles, since a list view paints its rows and offers
    // no labels to search for.
    if (auto* list = content->findChild<QListView*>()) {
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            rows.append(index.data(RowListModel::IconRole).toString() + QStringLiteral(": ") + index.data().toString()
                        + QStringLiteral(" / ") + index.data(RowListModel::SubtitleRole).toString());
        }
    }
    // The row of an empty list: its text alone.
    for (auto* title : content->findChildren<QLabel*>(QStringLiteral("rowTitle")))
        rows.append(title->text() + QString::number(title->parentWidget()->findChildren<QLabel*>().size()));
    return rows.join(QStringLiteral("; "));
}

// What the profile shows: each card as "title | code | balance | mise | position | count | periodicity",
// each loan as "title | subtitle | status | interest | repayments" (unfolded), or the error text.
QString profileShown(const ClientProfilePage& page)
{
    if (!page.view()->shownError().isEmpty())
        return page.view()->shownError();
    QWidget* content = page.view()->content();
    if (!content)
        return QString();
    QStringList parts;
    for (auto* title : content->findChildren<QLabel*>(QStringLiteral("cardTitle"))) {
        // The box around the title keeps the searches below within one card; searching the whole
        // content would mix the codes and figures of several cards.
        QWidget* box = title->parentWidget();
        QStringList card{title->text(), texts(box, QStringLiteral("cardCode")).join(QString()),
                         texts(box, QStringLiteral("cardBalance")).join(QString())};
        // Label and value form one entry, such as "Mise 500 FCFA", so a figure under the wrong
        // label is noticed too.
        for (auto* fact : box->findChildren<CardFact*>())
            card.append(fact->label + QStringLiteral(" ") + fact->value);
        card.append(texts(box, QStringLiteral("cardPeriodicity")).join(QString()));
        parts.append(card.join(QStringLiteral(" | ")));
    }
    for (auto* panel : content->findChildren<ExpandablePanel*>()) {
        // This sentence equals no expected text: a panel that starts open fails the comparison,
        // and the failure message gives the reason.
        if (panel->isExpanded())
            return QStringLiteral("a loan panel starts unfolded");
        panel->setExpanded(true);
        QStringList repayments;
        // Two kinds of widget carry this name. A repayment is a container whose labels are joined,
        // as in "30000 FCFA / R-1 · 2026-01-02"; the note for a loan without repayments is itself
        // a label, so its own text is taken. Labels in the icon font draw pictures, not words, and
        // are skipped.
        for (auto* row : panel->body()->findChildren<QWidget*>(QStringLiteral("repayment"))) {
            QStringList lines;
            for (auto* label : row->findChildren<QLabel*>())
                if (!label->text().isEmpty() && label->font().family() != QStringLiteral("Material Icons"))
                    lines.append(label->text());
            repayments.append(qobject_cast<QLabel*>(row) ? qobject_cast<QLabel*>(row)->text()
                                                         : lines.join(QStringLiteral(" / ")));
        }
        parts.append(QStringList{panel->title(), panel->subtitle(),
                                 texts(panel->header(), QStringLiteral("loanStatus")).join(QString()),
                                 texts(panel->body(), QStringLiteral("loanInterest")).join(QString()),
                                 repayments.join(QStringLiteral(", "))}
                         .join(QStringLiteral(" | ")));
    }
    // Cards come first, then loans, one per line. An empty list adds no line, so a client with
    // neither gives an empty string.
    return parts.join(QStringLiteral("\n"));
}

// Every label's text under the profile content, to check the fixed texts and empty states.
QStringList allTexts(const QWidget* root)
{
    // Some tests use positions in this list, such as value(2) for the text about missing cards, so
    // a visible label added near the top of a page shifts what they read.
    QStringList found;
    for (auto* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root) && label->font().family() != QStringLiteral("Material Icons"))
            found.append(label->text());
    return found;
}

}

// A slot ending in _data supplies the rows for the slot of the same name, which runs once per row.
// The tests make their own ClientFixture, so scripted answers and request counts do not carry over
// from one run to the next.
class ClientSpacePagesTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test, so the pages are built under the program's theme.
    void initTestCase() { applyProgramTheme(); }
    void dashboardShowsTheAnswer_data();
    void dashboardShowsTheAnswer();
    void dashboardRedrawKeepsWhatIsShown();
    void groupsShowTheAnswer_data();
    void groupsShowTheAnswer();
    void silentServerShowsTheErrorView();
    void profileShowsTheAnswers_data();
    void profileShowsTheAnswers();
    void profileFixedRowsAndEmptyStates();
    void longLists();
    void closedPageIsLeftAlone_data();
    void closedPageIsLeftAlone();
};

// clang-format off
void ClientSpacePagesTest::dashboardShowsTheAnswer_data()
{
    // The peer sends status and body; shown is compared with the result of dashboardShown, so it
    // holds either "balance | chip" or the error text. Qt Test reads a plain literal streamed into
    // a QString column as UTF-8, which keeps the accents and the middle dot intact.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero") << 200 << QByteArray(R"({"balance":0,"cards_count":2,"groups_count":0})")
                          << "0 FCFA | 2 carnet(s) · 0 groupe(s)";
    QTest::newRow("12.4 rounds down") << 200 << QByteArray(R"({"balance":12.4,"cards_count":1,"groups_count":1})")
                                      << "12 FCFA | 1 carnet(s) · 1 groupe(s)";
    QTest::newRow("12.5 rounds up") << 200 << QByteArray(R"({"balance":12.5,"cards_count":1,"groups_count":1})")
                                    << "13 FCFA | 1 carnet(s) · 1 groupe(s)";
    // Halves move away from zero on both sides: 12.5 becomes 13 and -12.5 becomes -13, where
    // rounding up would give -12.
    QTest::newRow("-12.5 away from zero") << 200
                                          << QByteArray(R"({"balance":-12.5,"cards_count":1,"groups_count":1})")
                                          << "-13 FCFA | 1 carnet(s) · 1 groupe(s)";
    // The balance is treated as a number and loses its ".0", while the counts are shown as they
    // were sent: 3.0 stays "3.0" and the text "4" appears without its quotes.
    QTest::newRow("a million, no grouping")
        << 200 << QByteArray(R"({"balance":1000000.0,"cards_count":3.0,"groups_count":"4","cards":[]})")
        << "1000000 FCFA | 3.0 carnet(s) · 4 groupe(s)";
    // A missing or null count is read as 0. The balance has no such default: the next row leaves
    // it out and expects the error text.
    QTest::newRow("counts absent or null") << 200 << QByteArray(R"({"balance":5,"groups_count":null})")
                                           << "5 FCFA | 0 carnet(s) · 0 groupe(s)";
    QTest::newRow("balance missing") << 200 << QByteArray(R"({"cards_count":2,"groups_count":0})") << dashboardError;
    // A balance in quotes is refused, not converted, although a count may be sent as text.
    QTest::newRow("balance a text") << 200 << QByteArray(R"({"balance":"12","cards_count":2,"groups_count":0})")
                                    << dashboardError;
    QTest::newRow("count an object") << 200 << QByteArray(R"({"balance":1,"cards_count":{},"groups_count":0})")
                                     << dashboardError;
    QTest::newRow("server refusal") << 500 << QByteArray(R"({"error":"Erreur serveur"})") << dashboardError;
    // A status of 200 is not enough: a body that does not parse and one whose top level is a list
    // both end in the error text.
    QTest::newRow("not JSON") << 200 << QByteArray("<html>") << dashboardError;
    QTest::newRow("not an object") << 200 << QByteArray("[1,2]") << dashboardError;
}
// clang-format on

void ClientSpacePagesTest::dashboardShowsTheAnswer()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, shown);
    ClientFixture f;
    f.answerAlways(dashboardPath, body, status);
    auto* page = f.hold(new DashboardPage(*f.api, QStringLiteral("Awa  Diallo")));
    // Looked at before the wait below lets the answer in: the indicator has to be there from the
    // start, not only after the first events.
    QVERIFY(showsProgress(page));
    QTRY_VERIFY(!page->view()->isLoading());
    QCOMPARE(dashboardShown(*page), shown);
    QVERIFY(!showsProgress(page));
    // One request in the error rows too: a failed load is not repeated without being asked for.
    QCOMPARE(f.peer.requests.size(), 1);
    if (page->view()->content()) {
        // The greeting keeps the name exactly as given, after one blank.
        QCOMPARE(allTexts(page->view()->content()).mid(0, 3),
                 (QStringList{"Bonjour, Awa  Diallo", "Voici le résumé de votre épargne.", "ÉPARGNE TOTALE"}));
    }
}

// Takes one page through figures, a refusal and figures again. Holding an answer back stops the
// page between redraw and its result, the moment at which a blanked view or a stray progress
// indicator would show.
void ClientSpacePagesTest::dashboardRedrawKeepsWhatIsShown()
{
    ClientFixture f;
    f.answerOnce(dashboardPath, ScriptedPeer::json(200, R"({"balance":100,"cards_count":1,"groups_count":1})"));
    auto* page = f.hold(new DashboardPage(*f.api, QStringLiteral("Awa")));
    QTRY_COMPARE(dashboardShown(*page), QStringLiteral("100 FCFA | 1 carnet(s) · 1 groupe(s)"));

    // Rebuilt in place: the figures stay, without progress, until the new answer replaces them.
    f.answerOnce(dashboardPath, ScriptedPeer::hold());
    page->redraw();
    // Once the peer holds the request, the redraw is known to have reached the server, so the
    // checks that follow run while the load is pending.
    QTRY_COMPARE(f.peer.heldCount(), 1);
    QCOMPARE(dashboardShown(*page), QStringLiteral("100 FCFA | 1 carnet(s) · 1 groupe(s)"));
    QVERIFY(!showsProgress(page));
    // A refusal does replace the old figures: 100 FCFA stays during the wait, but not once an
    // answer has come in.
    f.peer.releaseHeld(ScriptedPeer::json(503, R"({"error":"Indisponible"})"));
    QTRY_COMPARE(dashboardShown(*page), dashboardError);

    // The error text stays the same way until the next answer.
    f.answerOnce(dashboardPath, ScriptedPeer::hold());
    page->redraw();
    QTRY_COMPARE(f.peer.heldCount(), 1);
    QCOMPARE(dashboardShown(*page), dashboardError);
    QVERIFY(!showsProgress(page));
    f.peer.releaseHeld(ScriptedPeer::json(200, R"({"balance":7,"cards_count":0,"groups_count":2})"));
    QTRY_COMPARE(dashboardShown(*page), QStringLiteral("7 FCFA | 0 carnet(s) · 2 groupe(s)"));
}

// clang-format off
void ClientSpacePagesTest::groupsShowTheAnswer_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown");
    // The list keeps the order of the answer, and the word has no singular form: one member gives
    // "1 membres".
    QTest::newRow("two groups in order")
        << 200 << QByteArray(R"({"groups":[{"id":1,"name":"Les Bâtisseurs","members_count":12},)"
                             R"({"id":2,"name":"Solidarité","members_count":1}]})")
        << "groups: Les Bâtisseurs / 12 membres; groups: Solidarité / 1 membres";
    // The digit comes from groupsShown, which adds the number of labels in the row. 1 means the
    // text stands alone, with no icon or subtitle label beside it.
    QTest::newRow("empty") << 200 << QByteArray(R"({"groups":[]})") << "Aucun groupe enregistré.1";
    // A null name and an absent one both become "Groupe". A name of another type, like the number
    // 5 further down, is an error instead.
    QTest::newRow("name null or absent")
        << 200 << QByteArray(R"({"groups":[{"name":null,"members_count":0},{"members_count":3.0}]})")
        << "groups: Groupe / 0 membres; groups: Groupe / 3.0 membres";
    QTest::newRow("members absent") << 200 << QByteArray(R"({"groups":[{"name":"A"}]})") << "groups: A / 0 membres";
    // One bad element refuses the whole answer: the valid group "A" before it is not shown on its
    // own.
    QTest::newRow("element not an object") << 200 << QByteArray(R"({"groups":[{"name":"A"},7]})") << groupsError;
    QTest::newRow("name a number") << 200 << QByteArray(R"({"groups":[{"name":5,"members_count":1}]})") << groupsError;
    QTest::newRow("no list") << 200 << QByteArray(R"({"items":[]})") << groupsError;
    QTest::newRow("server refusal") << 403 << QByteArray(R"({"error":"Accès refusé"})") << groupsError;
}
// clang-format on

void ClientSpacePagesTest::groupsShowTheAnswer()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, shown);
    ClientFixture f;
    f.answerAlways(groupsPath, body, status);
    auto* page = f.hold(new GroupsPage(*f.api));
    QVERIFY(showsProgress(page));
    QTRY_VERIFY(!page->view()->isLoading());
    QCOMPARE(groupsShown(*page), shown);
    if (page->view()->content())
        QCOMPARE(allTexts(page->view()->content()).value(0), QStringLiteral("Mes groupes"));
    // Rebuilt in place: the same request again, the list kept until the answer.
    page->redraw();
    // Checked straight after redraw, before the next wait lets the second answer in.
    QVERIFY(!showsProgress(page));
    QTRY_VERIFY(!page->view()->isLoading());
    // The second load has to end like the first, so the rows that expect an error see it again
    // after a redraw.
    QCOMPARE(groupsShown(*page), shown);
    // One request for opening the page and one for redraw; the count also proves that redraw
    // really asked again.
    QCOMPARE(f.requestsTo(groupsPath).size(), 2);
}

// A server that accepts the request and never answers: the page shows its error view at the
// deadline instead of its progress indicator for ever.
void ClientSpacePagesTest::silentServerShowsTheErrorView()
{
    // The first timing is cut to one second to keep the test short. The wait below allows 15
    // seconds, less than the second timing of 20, so the error view has to appear before that one
    // could run out.
    ClientFixture f(LinkTimings{std::chrono::milliseconds(1000), std::chrono::seconds(20)});
    f.answerOnce(groupsPath, ScriptedPeer::hold());
    auto* page = f.hold(new GroupsPage(*f.api));
    // Waits until the peer has the request in hand, so that what follows tests a silent server and
    // not a request that never left.
    QTRY_COMPARE(f.peer.heldCount(), 1);
    QVERIFY(showsProgress(page));
    QTRY_VERIFY_WITH_TIMEOUT(!page->view()->isLoading(), 15000);
    QCOMPARE(groupsShown(*page), groupsError);
}

// clang-format off
void ClientSpacePagesTest::profileShowsTheAnswers_data()
{
    QTest::addColumn<int>("dashboardStatus");
    QTest::addColumn<QByteArray>("dashboard");
    QTest::addColumn<int>("loansStatus");
    QTest::addColumn<QByteArray>("loans");
    QTest::addColumn<QString>("shown");
    // Empty halves of the pair of answers: a row about cards sends no loans and a row about loans
    // no cards, so the text it expects comes from one side.
    const QByteArray noLoans = R"({"loans":[]})";
    const QByteArray noCards = R"({"balance":0,"cards":[]})";
    QTest::newRow("full card")
        << 200
        << QByteArray(R"({"balance":1,"cards":[{"id":1,"code":"CA-01","name":"Épargne","balance":12.5,"mise":500,)"
                      R"("position":3,"card_count":2,"periodicite_mise":"JOURNALIERE"}]})")
        << 200 << noLoans
        << "Épargne | Code : CA-01 | 13 FCFA | Mise 500 FCFA | Position 3 | Cartes 2 | Périodicité : JOURNALIERE";
    // With neither name nor code the title falls back to "Carnet" and the code to "Non attribué".
    // Position and count default to 0, and the bar at the end is followed by an empty periodicity.
    QTest::newRow("name and code null")
        << 200 << QByteArray(R"({"cards":[{"name":null,"code":null,"balance":-12.5,"mise":12.4}]})") << 200 << noLoans
        << "Carnet | Code : Non attribué | -13 FCFA | Mise 12 FCFA | Position 0 | Cartes 0 | ";
    // Without a name the code serves as title. An empty periodicity and a null one both leave the
    // last part blank, and absent amounts count as 0.
    QTest::newRow("code as title, figures absent, no periodicity")
        << 200 << QByteArray(R"({"cards":[{"code":"CA-9","periodicite_mise":""},{"code":"CA-8","periodicite_mise":null}]})")
        << 200 << noLoans
        << "CA-9 | Code : CA-9 | 0 FCFA | Mise 0 FCFA | Position 0 | Cartes 0 | \n"
           "CA-8 | Code : CA-8 | 0 FCFA | Mise 0 FCFA | Position 0 | Cartes 0 | ";
    // Amounts are rounded one by one: 40000.5 remaining becomes 40001, and a repayment of 35000.4
    // becomes 35000. The total comes from the "paid" field, not from adding up the repayments.
    QTest::newRow("loan with repayments")
        << 200 << noCards << 200
        << QByteArray(R"({"loans":[{"code":"PD-1","principal":100000,"due_date":"2026-03-01","remaining":40000.5,)"
                      R"("status":"EN_COURS","interest_amount":5000,"paid":65000,"repayments":[)"
                      R"({"amount":30000,"reference":"R-1","date":"2026-01-02"},{"amount":35000.4,"reference":"R-2","date":"2026-02-02"}]}]})")
        << "PD-1 · 100000 FCFA | Échéance : 2026-03-01 · Reste : 40001 FCFA | EN_COURS | "
           "Intérêt : 5000 FCFA · Total remboursé : 65000 FCFA | 30000 FCFA / R-1 · 2026-01-02, 35000 FCFA / R-2 · 2026-02-02";
    // The missing status leaves an empty part between two bars, and the missing repayments list is
    // treated like an empty one, with a single note in its place.
    QTest::newRow("loan without status and repayments")
        << 200 << noCards << 200
        << QByteArray(R"({"loans":[{"code":"PD-2","principal":10,"due_date":"2026-05-01","remaining":10,)"
                      R"("interest_amount":0,"paid":0}]})")
        << "PD-2 · 10 FCFA | Échéance : 2026-05-01 · Reste : 10 FCFA |  | "
           "Intérêt : 0 FCFA · Total remboursé : 0 FCFA | Aucun remboursement enregistré.";
    // No "cards" key at all is accepted as no cards, so the expected text is empty and not the
    // error.
    QTest::newRow("cards absent, no loans") << 200 << QByteArray(R"({"balance":0})") << 200 << noLoans << "";
    // The page needs both answers: a good card list is not shown by itself when the loans fail,
    // and the next row checks the opposite case.
    QTest::newRow("loans fail, dashboard fine")
        << 200 << QByteArray(R"({"cards":[{"name":"A"}]})") << 500 << QByteArray(R"({"error":"Erreur"})")
        << profileError;
    QTest::newRow("dashboard fails, loans fine") << 500 << QByteArray(R"({"error":"Erreur"})") << 200 << noLoans
                                                 << profileError;
    QTest::newRow("loan principal missing")
        << 200 << noCards << 200 << QByteArray(R"({"loans":[{"code":"X","remaining":1,"interest_amount":0,"paid":0}]})")
        << profileError;
    QTest::newRow("repayment amount a text")
        << 200 << noCards << 200
        << QByteArray(R"({"loans":[{"code":"X","principal":1,"remaining":1,"interest_amount":0,"paid":0,)"
                      R"("repayments":[{"amount":"5"}]}]})")
        << profileError;
    // A balance may be absent, as in the rows above, but a balance sent as text is refused.
    QTest::newRow("card balance a text") << 200 << QByteArray(R"({"cards":[{"name":"A","balance":"5"}]})") << 200
                                         << noLoans << profileError;
    QTest::newRow("card not an object") << 200 << QByteArray(R"({"cards":[1]})") << 200 << noLoans << profileError;
    // An object in place of the list is an error, unlike an absent list, so a malformed answer
    // does not look like a client without cards.
    QTest::newRow("cards not a list") << 200 << QByteArray(R"({"cards":{}})") << 200 << noLoans << profileError;
}
// clang-format on

void ClientSpacePagesTest::profileShowsTheAnswers()
{
    QFETCH(int, dashboardStatus);
    QFETCH(QByteArray, dashboard);
    QFETCH(int, loansStatus);
    QFETCH(QByteArray, loans);
    QFETCH(QString, shown);
    ClientFixture f;
    f.answerAlways(dashboardPath, dashboard, dashboardStatus);
    f.answerAlways(loansPath, loans, loansStatus);
    auto* page = f.hold(new ClientProfilePage(*f.api, QStringLiteral("Awa Diallo")));
    QVERIFY(showsProgress(page));
    QTRY_VERIFY(!page->view()->isLoading());
    QCOMPARE(profileShown(*page), shown);
    // Both requests, once each, whichever failed.
    QCOMPARE(f.requestsTo(dashboardPath).size(), 1);
    QCOMPARE(f.requestsTo(loansPath).size(), 1);
}

void ClientSpacePagesTest::profileFixedRowsAndEmptyStates()
{
    ClientFixture f;
    // Null cards are read like an empty list and lead to the same note.
    f.answerAlways(dashboardPath, R"({"balance":0,"cards":null})");
    f.answerAlways(loansPath, R"({"loans":[]})");
    auto* page = f.hold(new ClientProfilePage(*f.api, QStringLiteral("Awa Diallo")));
    QTRY_VERIFY(page->view()->content());
    QCOMPARE(allTexts(page->view()->content()),
             (QStringList{"Awa Diallo", "Mes carnets", "Aucun carnet actif.", "Mes prêts directs",
                          "Aucun compte prêt ouvert.", "Sécurité", "Aide et assistance"}));

    // Rebuilt in place: the content stays until both new answers are in.
    f.answerOnce(loansPath, ScriptedPeer::hold());
    page->redraw();
    QTRY_COMPARE(f.peer.heldCount(), 1);
    // The second dashboard request must have arrived as well, otherwise the check below could pass
    // merely because nothing had been asked yet.
    QTRY_COMPARE(f.requestsTo(dashboardPath).size(), 2);
    QCOMPARE(allTexts(page->view()->content()).value(2), QStringLiteral("Aucun carnet actif."));
    QVERIFY(!showsProgress(page));
    f.peer.releaseHeld(ScriptedPeer::json(
        200, R"({"loans":[{"code":"PD-3","principal":1,"remaining":1,"interest_amount":0,"paid":0,"due_date":"x"}]})"));
    // A loan where there was none before shows that the new answers did replace the content in the
    // end.
    QTRY_COMPARE(page->view()->content()->findChildren<ExpandablePanel*>().size(), 1);
}

void ClientSpacePagesTest::longLists()
{
    // Hundreds of groups, and more cards and loans than a client holds, all come on screen. The time is printed for the record, not
    // checked.
    QByteArray groups = R"({"groups":[)";
    // The comma goes in front of every element but the first, which keeps the JSON valid without
    // trimming anything afterwards.
    for (int i = 0; i < 300; ++i)
        groups += (i ? "," : "") + QByteArray(R"({"name":"Groupe )") + QByteArray::number(i) + R"(","members_count":5})";
    groups += "]}";
    // Cards and loans are panels of widgets (folding panels, card facts): a client holds a few of each.
    const int panels = 20;
    QByteArray cards = R"({"balance":0,"cards":[)";
    QByteArray loans = R"({"loans":[)";
    for (int i = 0; i < panels; ++i) {
        cards += (i ? "," : "") + QByteArray(R"({"name":"Carnet","code":"CA-)") + QByteArray::number(i)
                 + R"(","balance":1000,"mise":500,"position":3,"card_count":2,"periodicite_mise":"Mensuelle"})";
        loans +=
            (i ? "," : "") + QByteArray(R"({"code":"PD-)") + QByteArray::number(i)
            + R"(","principal":1000,"due_date":"2027-01-01","remaining":10,"status":"EN_COURS",)"
              R"("interest_amount":5,"paid":990,"repayments":[{"amount":330,"reference":"R","date":"2026-01-01"},)"
              R"({"amount":330,"reference":"R","date":"2026-02-01"},{"amount":330,"reference":"R","date":"2026-03-01"}]})";
    }
    cards += "]}";
    loans += "]}";

    ClientFixture f;
    f.answerAlways(groupsPath, groups);
    f.answerAlways(dashboardPath, cards);
    f.answerAlways(loansPath, loans);
    QElapsedTimer clock;
    // Written by the loadFinished handler and read after the loop has ended. It lives outside the
    // lambda below, which captures it by reference and is used for both pages.
    qint64 built = 0;
    // From the answer's arrival (the content is built then) to the window drawn with it.
    const auto timeBuildAndDraw = [&](AsyncView* view) -> std::pair<qint64, qint64> {
        // An event loop rather than a polling wait, which would sleep between its looks.
        QEventLoop loop;
        // The connection has to exist before the load ends: a loadFinished emitted earlier would
        // be missed and the loop would run until its timeout. With the loop as context object, the
        // connection disappears together with it when the lambda returns.
        QObject::connect(view, &AsyncView::loadFinished, &loop, [&] {
            built = clock.elapsed();
            loop.quit();
        });
        // Ends the loop after 10 seconds if no load finishes. Without content the result is then
        // -1 for both times, which the QVERIFY after each call turns into a failure.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        if (!view->content())
            return {-1, -1};
        // Lets pending layout and show events run first; grab then renders the window, so the
        // second time includes the painting.
        QCoreApplication::processEvents();
        f.window.grab();
        return std::make_pair(built, qint64(clock.elapsed()));
    };
    // Started before the page is made, so both times also include sending the request and waiting
    // for the answer.
    clock.start();
    auto* groupsPage = f.hold(new GroupsPage(*f.api));
    auto [groupsBuilt, groupsDrawn] = timeBuildAndDraw(groupsPage->view());
    QVERIFY(groupsBuilt >= 0);
    QCOMPARE(groupsPage->view()->content()->findChild<QListView*>()->model()->rowCount(), 300);
    // Removed before the next measurement, so that the window drawn then contains the profile
    // alone.
    delete groupsPage;
    clock.restart();
    auto* profile = f.hold(new ClientProfilePage(*f.api, QStringLiteral("Awa")));
    auto [profileBuilt, profileDrawn] = timeBuildAndDraw(profile->view());
    QVERIFY(profileBuilt >= 0);
    // The panels come as the page is scrolled: at its end, every card and loan is there.
    auto* scroll = qobject_cast<QScrollArea*>(profile->view()->content());
    QVERIFY(scroll);
    // Scrolls and counts in one step. QTRY_COMPARE calls it again on each try, and each call goes
    // to the maximum as it is by then, which can move further down as panels are added.
    const auto loanPanelsAtTheEnd = [&] {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        return int(scroll->findChildren<ExpandablePanel*>().size());
    };
    QTRY_COMPARE(loanPanelsAtTheEnd(), panels);
    // Three facts per card, for Mise, Position and Cartes: 20 cards make 60.
    QCOMPARE(profile->view()->content()->findChildren<CardFact*>().size(), 3 * panels);
    qInfo("300 groups: answer in and rows built after %lld ms, drawn after %lld ms", groupsBuilt, groupsDrawn);
    qInfo("%d cards and %d loans: answers in and panels built after %lld ms, drawn after %lld ms", panels, panels,
          profileBuilt, profileDrawn);
}

void ClientSpacePagesTest::closedPageIsLeftAlone_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("Accueil") << 0;
    QTest::newRow("Groupes") << 1;
    QTest::newRow("Opérations") << 2;
    QTest::newRow("Profil") << 3;
}

// Closes a page while its requests are still unanswered, then lets the answers go out. A reply
// handled on behalf of the deleted page could crash or put widgets into the window, so the test
// ends by looking for any.
void ClientSpacePagesTest::closedPageIsLeftAlone()
{
    QFETCH(int, tab);
    ClientFixture f;
    f.peer.setFallback([](const RecordedRequest&) { return ScriptedPeer::hold(); });
    // QPointer becomes null by itself if the page is destroyed by other means, and deleting null
    // does nothing.
    QPointer<TabPage> page = f.hold(client_tabs::make(*f.api, QStringLiteral("Awa"), tab, &f.window));
    const int expected = tab >= 2 ? 2 : 1; // operations and card list; dashboard and loans
    QTRY_COMPARE(f.peer.heldCount(), expected);
    delete page.data();
    // One body carries the keys for all four tabs, so it can answer whichever requests are being
    // held.
    const QByteArray bodies[] = {
        R"({"balance":1,"cards_count":1,"groups_count":1,"cards":[{"id":1,"code":"C","name":"N"}],)"
        R"("groups":[],"operations":[{"amount":1}],"loans":[]})",
    };
    for (int i = 0; i < expected; ++i)
        f.peer.releaseHeld(ScriptedPeer::json(200, bodies[0]));
    // A request sent after the releases ends after those answers reached the client, which drops them:
    // nothing appears in the window.
    f.peer.setFallback({});
    // Holding has to be switched off first, otherwise this last request would be held like the
    // others and would never finish.
    f.peer.enqueue(ScriptedPeer::json(200, R"({"groups":[]})"));
    QCOMPARE(outcomeOf(f.api->groups()), QStringLiteral("ok"));
    QCoreApplication::processEvents();
    // Not even the page itself is left: the window must have no child widgets at all, which also
    // rules out a late error text.
    QCOMPARE(f.window.findChildren<QWidget*>().size(), 0);
}

QTEST_MAIN(ClientSpacePagesTest)
#include "client_space_pages_test.moc"
