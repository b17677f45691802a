/*
 * Loads the manager's profile page against a scripted peer and checks the counts, card tiles,
 * error text and reloads it shows. The tests queue answers under a method and path before they
 * push the page, because a dashboard or cards request without a queued answer gets the fixture's
 * 404. They then wait in QTRY macros, which run the event loop until the page's view holds content
 * or an error. New content appears once both requests are answered, and one failing request is
 * enough to get the error instead.
 */
#include "../manager_pages_fixture.h"
#include "manager/card_tiles/card_tile_list.h"
#include "manager/card_tiles/card_tile_model.h"
#include "manager/manager_tabs.h"
#include "manager/profile/profile_count.h"
#include "manager/profile/profile_page.h"
#include "manager/receipt_desk/receipt_offer.h"
#include "ui/about_dialog.h"
#include "ui/async_view.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// The fixture looks a request up by its full target first and then by its path, so these keys,
// which have no query, also match a request that carries one.
const QByteArray dashboardPath = "GET /api/tontine/admin/dashboard";
const QByteArray cardsPath = "GET /api/tontine/admin/cards";

QStringList labelTexts(const QWidget* widget)
{
    QStringList result;
    for (const QLabel* label : widget->findChildren<QLabel*>())
        result << label->text();
    return result;
}

}

class ManagerProfileTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyProgramTheme(); }
    void countsAndCardTiles();
    void emptyCompany();
    void aboutFromTheProfile();
    void eitherLoadFailing_data();
    void eitherLoadFailing();
    void chosenAgainReloadsInPlace();
    void tenThousandCardsAreRowsOfOneList();
};

void ManagerProfileTest::countsAndCardTiles()
{
    ManagerPagesFixture f;
    // The counts mix integers and a decimal: 58.0 must stay "58.0". The groups_count value must
    // not turn up, and the third tile, Opérations, reads 0.
    f.answer(dashboardPath, ScriptedPeer::json(200, R"({"clients_count":40,"cards_count":58.0,"groups_count":5})"));
    f.answer(cardsPath, ScriptedPeer::json(200, R"({"cards":[
        {"id":1,"code":"A12","client":"Awa Diallo","balance":15000.0,"mise":500.5,"position":3,"card_count":5},
        {"id":2,"balance":null,"mise":"?","position":null},
        {"id":3,"code":null,"client":"Moussa Traoré","balance":-2.5,"position":"B","card_count":2.0}]})"));
    // Index 2 has to give the profile tab. The cast returns null for another page type, and the
    // QVERIFY after it then ends the test.
    TabPage* tab = manager_tabs::make(*f.api, ReceiptDesk{QStringLiteral("admin"), {}}, 2, nullptr);
    auto* page = qobject_cast<ProfilePage*>(tab);
    QVERIFY(page);
    f.push(page);
    QVERIFY(page->view()->isLoading());
    QTRY_VERIFY(page->view()->content());
    // Both answers were asked for at once.
    QCOMPARE(f.requests("GET", "/api/tontine/admin/dashboard").size(), 1);
    QCOMPARE(f.requests("GET", "/api/tontine/admin/cards").size(), 1);

    QWidget* content = page->view()->content();
    const QStringList labels = labelTexts(content);
    for (const char* text : {"admin", "Responsable", "Carnets de l’entreprise", "Sécurité", "Aide et assistance"})
        QVERIFY2(labels.contains(QString::fromUtf8(text)), text);
    QStringList counts;
    for (const ProfileCount* count : content->findChildren<ProfileCount*>())
        counts << count->label + u'=' + count->value;
    QCOMPARE(counts, (QStringList{"Clients=40", "Carnets=58.0", "Opérations=0"}));

    CardTileList* list = page->tileList();
    QVERIFY(list);
    QCOMPARE(list->tiles()->rowCount(), 3);
    // Amounts are rounded to whole francs with halves going away from zero: 500.5 gives 501 and
    // -2.5 gives -3. Null, "?" or a missing amount gives 0. Positions and card counts keep the
    // text they came with, so "B" and "2.0" stay, and null or missing ones give 0. A missing or
    // null code falls back to "Carnet", a missing client to "Client".
    const struct {
        const char* title;
        const char* balance;
        QStringList facts;
    } expected[] = {{"A12 · Awa Diallo", "Solde : 15000 FCFA", {"501 FCFA", "3", "5"}},
                    {"Carnet · Client", "Solde : 0 FCFA", {"0 FCFA", "0", "0"}},
                    {"Carnet · Moussa Traoré", "Solde : -3 FCFA", {"0 FCFA", "B", "2.0"}}};
    for (int row = 0; row < 3; ++row) {
        const CardTile& tile = list->tiles()->tile(row);
        QCOMPARE(tile.title, QString::fromUtf8(expected[row].title));
        QCOMPARE(tile.subtitle, QString::fromUtf8(expected[row].balance));
        QStringList values;
        for (const CardTile::Fact& fact : tile.facts)
            values << fact.label + u'=' + fact.value;
        QCOMPARE(values, (QStringList{"Mise=" + expected[row].facts[0], "Position=" + expected[row].facts[1],
                                      "Cartes=" + expected[row].facts[2]}));
        QVERIFY(tile.amount.isEmpty() && tile.footer.isEmpty());
    }
    // The tiles are all on the page: the list grows to its rows rather than scrolling on its own.
    QVERIFY(list->height() >= list->visualRect(list->model()->index(2, 0)).bottom());
}

void ManagerProfileTest::emptyCompany()
{
    ManagerPagesFixture f;
    f.answer(dashboardPath, ScriptedPeer::json(200, R"({})"));
    f.answer(cardsPath, ScriptedPeer::json(200, R"({"cards":[]})"));
    auto* page = f.push(new ProfilePage(*f.api, QStringLiteral("Responsable")));
    QTRY_VERIFY(page->view()->content());
    QWidget* content = page->view()->content();
    const QStringList labels = labelTexts(content);
    QVERIFY(labels.contains(QStringLiteral("Aucun carnet actif.")));
    QVERIFY(labels.contains(QStringLiteral("Sécurité")));
    QVERIFY(labels.contains(QStringLiteral("Aide et assistance")));
    // With no cards there is no list at all, so tileList() is null and callers must test it before
    // use.
    QVERIFY(!page->tileList());
    QStringList counts;
    for (const ProfileCount* count : content->findChildren<ProfileCount*>())
        counts << count->value;
    QCOMPARE(counts, (QStringList{"0", "0", "0"}));

    // On a narrow window the three counts wrap onto more lines.
    const auto tiles = content->findChildren<ProfileCount*>();
    f.navigator.resize(1280, 720);
    // Equal tops for the first and third count mean one row. The layout settles in the event loop,
    // hence the retrying checks after both resizes.
    QTRY_COMPARE(tiles[0]->y(), tiles[2]->y());
    f.navigator.resize(360, 720);
    QTRY_VERIFY(tiles[2]->y() > tiles[0]->y());
}

void ManagerProfileTest::aboutFromTheProfile()
{
    ManagerPagesFixture f;
    f.answer(dashboardPath, ScriptedPeer::json(200, R"({})"));
    f.answer(cardsPath, ScriptedPeer::json(200, R"({"cards":[]})"));
    auto* page = f.push(new ProfilePage(*f.api, QStringLiteral("Responsable")));
    QTRY_VERIFY(page->view()->content());
    QPushButton* about = nullptr;
    for (QPushButton* button : page->view()->content()->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("À propos"))
            about = button;
    QVERIFY(about);
    // From the keyboard: the entry takes the focus, Space opens the dialog over the window.
    QVERIFY(about->focusPolicy() & Qt::TabFocus);
    about->setFocus();
    QTest::keyClick(about, Qt::Key_Space);
    // The dialog is looked up as soon as keyClick() returns, so opening it must not block until it
    // is closed. QPointer turns null when the dialog is destroyed, so the last check waits for its
    // deletion, not just for it to be hidden.
    QPointer<AboutDialog> dialog = f.navigator.findChild<AboutDialog*>();
    QVERIFY(dialog);
    QVERIFY(dialog->componentTable()->topLevelItemCount() > 0);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(!dialog);
}

void ManagerProfileTest::eitherLoadFailing_data()
{
    QTest::addColumn<QByteArray>("dashboard");
    QTest::addColumn<QByteArray>("cards");
    // One body carries both keys, so it can serve as the good answer to either request.
    const QByteArray fine = ScriptedPeer::json(200, R"({"clients_count":1,"cards":[]})").bytes;
    const QByteArray refused = ScriptedPeer::json(500, R"({"error":"Erreur serveur"})").bytes;
    // A 200 with "cartes" instead of "cards" must count as a failure, not as an empty list.
    const QByteArray malformed = ScriptedPeer::json(200, R"({"cartes":[]})").bytes;
    QTest::newRow("dashboard refused") << refused << fine;
    QTest::newRow("cards refused") << fine << refused;
    QTest::newRow("cards malformed") << fine << malformed;
    QTest::newRow("both refused") << refused << refused;
}

void ManagerProfileTest::eitherLoadFailing()
{
    QFETCH(QByteArray, dashboard);
    QFETCH(QByteArray, cards);
    ManagerPagesFixture f;
    f.answer(dashboardPath, ScriptedPeer::raw(dashboard));
    f.answer(cardsPath, ScriptedPeer::raw(cards));
    auto* page = f.push(new ProfilePage(*f.api, QStringLiteral("admin")));
    QTRY_COMPARE(page->view()->shownError(), QStringLiteral("Impossible de charger le profil Responsable."));
    QVERIFY(!page->view()->content());
}

void ManagerProfileTest::chosenAgainReloadsInPlace()
{
    ManagerPagesFixture f;
    f.answer(dashboardPath, ScriptedPeer::json(200, R"({"clients_count":1})"));
    f.answer(cardsPath, ScriptedPeer::json(200, R"({"cards":[]})"));
    auto* page = f.push(new ProfilePage(*f.api, QStringLiteral("admin")));
    QTRY_VERIFY(page->view()->content());
    // If the old content is deleted during the reload this pointer reads null, so a new widget
    // placed at the same address can't be taken for the old one.
    QPointer<QWidget> first = page->view()->content();

    f.answer(dashboardPath, ScriptedPeer::hold());
    f.answer(cardsPath, ScriptedPeer::json(200, R"({"cards":[{"code":"Z9"}]})"));
    page->redraw();
    // Both waits are needed before the next check: without them it could pass just because the
    // reload had not reached the peer yet.
    QTRY_COMPARE(f.peer.heldCount(), 1);
    QTRY_COMPARE(f.requests("GET", "/api/tontine/admin/cards").size(), 2);
    // Until both answers are in, the former content stays.
    QCOMPARE(page->view()->content(), first.data());
    f.peer.releaseHeld(ScriptedPeer::json(200, R"({"clients_count":2})"));
    QTRY_VERIFY(page->view()->content() && page->view()->content() != first.data());
    QVERIFY(page->tileList());
    QCOMPARE(page->tileList()->tiles()->tile(0).title, QStringLiteral("Z9 · Client"));
}

void ManagerProfileTest::tenThousandCardsAreRowsOfOneList()
{
    ManagerPagesFixture f;
    QByteArray cards = R"({"cards":[)";
    for (int index = 0; index < 10000; ++index) {
        if (index)
            cards += ',';
        cards += R"({"id":)" + QByteArray::number(index) + R"(,"code":"C)" + QByteArray::number(index)
                 + R"(","client":"Client )" + QByteArray::number(index)
                 + R"(","balance":1000.0,"mise":100.0,"position":1,"card_count":1})";
    }
    cards += "]}";
    f.answer(dashboardPath, ScriptedPeer::json(200, R"({"cards_count":10000})"));
    f.answer(cardsPath, ScriptedPeer::json(200, cards));
    auto* page = f.push(new ProfilePage(*f.api, QStringLiteral("admin")));
    // Ten thousand cards get 20 seconds here in place of QTRY_VERIFY's default of five.
    QTRY_VERIFY_WITH_TIMEOUT(page->view()->content(), 20000);
    CardTileList* list = page->tileList();
    QVERIFY(list);
    QCOMPARE(list->tiles()->rowCount(), 10000);
    // Tiles are made as they are needed: a few screens' worth so far, and the last one on demand.
    QVERIFY(list->tiles()->tilesMade() < 100);
    // Asked for after the count of tiles made, because this call may itself build a tile.
    QCOMPARE(list->tiles()->tile(9999).title, QStringLiteral("C9999 · Client 9999"));
    // One list widget, not a widget per card.
    QVERIFY(list->findChildren<QWidget*>().size() < 20);
    // The last row ends inside the list's own height, so 10,000 rows are laid out at full length
    // even though few tiles have been built.
    QVERIFY(list->visualRect(list->model()->index(9999, 0)).bottom() <= list->height());
}

QTEST_MAIN(ManagerProfileTest)
#include "manager_profile_test.moc"
