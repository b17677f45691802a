#include "../manager_pages_fixture.h"
#include "journal/journal_desk.h"
#include "journal/money_journal.h"
#include "manager/collection/collection_choice_page.h"
#include "manager/collection/collection_choices.h"
#include "manager/collection/collection_line_delegate.h"
#include "manager/collection/collection_sheet_model.h"
#include "manager/collection/collection_sheet_page.h"
#include "manager/collection/collection_sheet_view.h"
#include "manager/management/admin_management_page.h"
#include "manager/management/management_content.h"
#include "manager/receipt_desk/receipt_dialog.h"
#include "manager/typed_number.h"
#include "outcome.h"
#include "receipts/collection_receipt_page.h"
#include "ui/app_bar.h"
#include "ui/async_view.h"
#include "ui/busy_button.h"
#include "ui/dialogs.h"
#include "values/text_format.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

const QByteArray operationsPath = "/api/tontine/admin/operations";
using Outcome = CollectionLine::Outcome;

// Three cards of the group "Tontine Test", one without a group.
const char* const cardsAnswer = R"({"cards":[
  {"id":3,"code":"A12","name":"Carnet","client_id":7,"group_id":9,"group":"Tontine Test","mise":5000.0},
  {"id":4,"code":"A13","name":"Carnet","client_id":8,"group_id":9,"group":"Tontine Test","mise":1000.0},
  {"id":5,"code":"A14","name":"Carnet","client_id":9,"group_id":9,"group":"Tontine Test","mise":500.0},
  {"id":6,"code":"B01","name":"Épargne","client_id":7,"group_id":null,"periodicite_mise":"JOURNALIERE","mise":200.0}]})";
const char* const clientsAnswer = R"({"clients":[
  {"id":7,"code":"CL-0007","first_name":"Awa","last_name":"Diallo"},
  {"id":8,"code":"CL-0008","first_name":"Kossi","last_name":"Koné"},
  {"id":9,"code":"CL-0009","first_name":"Ama","last_name":"Kouassi"}]})";

QByteArray depositBody(int clientId, int cardId, const char* amount)
{
    return QStringLiteral(R"({"type":"DEPOT","client_id":%1,"card_id":%2,"amount":%3,"interest":0.0})")
        .arg(clientId)
        .arg(cardId)
        .arg(QString::fromLatin1(amount))
        .toUtf8();
}

struct CollectionFixture : ManagerPagesFixture {
    CollectionFixture()
    {
        defaults["GET /api/tontine/admin/cards"] = ScriptedPeer::json(200, cardsAnswer);
        defaults["GET /api/tontine/admin/clients"] = ScriptedPeer::json(200, clientsAnswer);
        JournalDesk::of(*api).signIn(QStringLiteral("admin"));
    }

    QList<QByteArray> depositBodies() const
    {
        QList<QByteArray> bodies;
        for (const RecordedRequest& request : requests("POST", operationsPath))
            bodies << request.body;
        return bodies;
    }

    // The choice page, loaded, then the sheet of the choice titled `title`.
    CollectionSheetPage* openSheet(const QString& title = QStringLiteral("Tontine Test"))
    {
        auto* choices = push(new CollectionChoicePage(*api, ReceiptDesk{QStringLiteral("Moussa Koné"), {}}));
        if (!QTest::qWaitFor([choices] { return choices->view()->content() != nullptr; }, 15000))
            return nullptr;
        for (size_t index = 0; index < choices->choices().size(); ++index)
            if (choices->choices()[index].title == title)
                choices->open(index);
        return qobject_cast<CollectionSheetPage*>(navigator.top());
    }

    dialogs::Frame* question(const char* name)
    {
        for (auto* frame : navigator.findChildren<dialogs::Frame*>(QString::fromLatin1(name)))
            if (!frame->isClosing())
                return frame;
        return nullptr;
    }
};

void clickTick(CollectionSheetView* view, int row)
{
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      CollectionLineDelegate::tickRect(view->visualRect(index)).center());
}

QString said(CollectionSheetView* view, int row)
{
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    QAccessibleInterface* line = list ? list->child(row) : nullptr;
    return line ? line->text(QAccessible::Name) : QString();
}

}

class CollectionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyProgramTheme(); }
    void choices();
    void amountRules_data();
    void amountRules();
    void eachLineOnceWithItsOutcome();
    void sumIsWhatIsSent();
    void roundEndsOnTheLineToLookAt();
    void journalVerdictShowsOnTheLine();
    void roundStopsWhereNothingLeaves();
    void offlineCopyIsNotSent();
    void leavingAsksWhatIsAtStake();
    void managementPageOpensTheCollection();
    void pageClosedWhileSending();
};

void CollectionTest::choices()
{
    const Json cards = Json::parse(R"([
        {"id":1,"group_id":2,"group":"Zèbres","periodicite_mise":"JOURNALIERE"},
        {"id":2,"group_id":null,"periodicite_mise":"MENSUELLE"},
        {"id":3,"group_id":1,"group":"Ânes"},
        {"id":4,"periodicite_mise":"JOURNALIERE"},
        {"id":5,"group_id":2,"group":"Zèbres"},
        {"id":6,"group":"Sans numéro"},
        {"id":7},
        "not a card",
        {"id":8,"group_id":3}])");
    QStringList found;
    for (const CollectionChoice& choice : collection_choices::from(cards)) {
        QStringList ids;
        for (const size_t index : choice.cards)
            ids << QString::number(cards.at(index)["id"].get<int>());
        found << choice.sheetName() + u'=' + ids.join(u',');
    }
    // Groups by name (accents as a French reader sorts them), then periodicities; a card keeps its
    // place in the list within its choice.
    QCOMPARE(found, QStringList({"Groupe : Ânes=3", "Groupe : Groupe n° 3=8", "Groupe : Sans numéro=6",
                                 "Groupe : Zèbres=1,5", "Périodicité : Journalière=4", "Périodicité : Mensuelle=2",
                                 "Périodicité : Sans périodicité=7"}));
    // Periodicities read as French words; an unknown code as it was sent.
    QCOMPARE(collection_choices::periodicityLabel(QStringLiteral("HEBDOMADAIRE")), QStringLiteral("Hebdomadaire"));
    QCOMPARE(collection_choices::periodicityLabel(QStringLiteral("TOUS_LES_3_JOURS")),
             QStringLiteral("TOUS_LES_3_JOURS"));

    // A line's holder comes from the client list; the card's own name for one not in it; the mise
    // (0 when absent) fills the amount.
    CollectionChoice all;
    all.cards = {0, 1, 2};
    const Json withHolders = Json::parse(
        R"([{"id":1,"client_id":7,"code":"A1","name":"Carnet","mise":2500.5},{"id":2,"client_id":99,"client":"Yao B"},
            {"id":3,"client_id":"7","mise":null}])");
    const auto lines = collection_choices::lines(withHolders, Json::parse(clientsAnswer)["clients"], all);
    QCOMPARE(int(lines.size()), 3);
    QCOMPARE(lines[0].holderName + u'|' + lines[0].holderCode + u'|' + lines[0].amountText,
             QStringLiteral("Awa Diallo|CL-0007|2500.5"));
    QCOMPARE(lines[1].holderName + u'|' + lines[1].amountText, QStringLiteral("Yao B|0"));
    // A holder id written as text is no id: the line cannot be sent, and says so.
    QVERIFY(!lines[2].clientId);
    CollectionSheetModel model({lines[2]});
    QVERIFY(!model.isEditable(0));
    QVERIFY(!model.toggleTick(0));
}

// clang-format off
void CollectionTest::amountRules_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("problem");
    QTest::newRow("as expected") << "5000" << true << "";
    QTest::newRow("exponent") << "2.5e3" << true << "";
    QTest::newRow("fraction") << "12.5" << true << "";
    QTest::newRow("empty") << "" << false << "Montant manquant.";
    QTest::newRow("text") << "abc" << false << "Montant illisible : des chiffres, et un point pour les décimales.";
    QTest::newRow("comma") << "1,5" << false << "Montant illisible : des chiffres, et un point pour les décimales.";
    QTest::newRow("inf") << "inf" << false << "Montant illisible : des chiffres, et un point pour les décimales.";
    QTest::newRow("nan") << "nan" << false << "Montant illisible : des chiffres, et un point pour les décimales.";
    QTest::newRow("overflow") << "1e400" << false << "Montant hors limites.";
    QTest::newRow("zero") << "0" << false << "Le montant doit être supérieur à zéro.";
    QTest::newRow("negative") << "-500" << false << "Le montant doit être supérieur à zéro.";
}
// clang-format on

// Typing an amount ticks its line; one that is not an amount cannot be ticked, by typing or by Space,
// and the line says why, on screen and to a screen reader. Nothing is counted in the total for it.
void CollectionTest::amountRules()
{
    QFETCH(QString, typed);
    QFETCH(bool, ticked);
    QFETCH(QString, problem);
    CollectionFixture f;
    CollectionSheetPage* page = f.openSheet();
    QVERIFY(page);
    CollectionSheetView* view = page->sheetView();
    view->goTo(0);
    QLineEdit* editor = view->amountEditor();
    QCOMPARE(editor->text(), QStringLiteral("5000"));
    QVERIFY(editor->selectedText() == editor->text());
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, typed);
    const CollectionLine& line = page->sheet()->line(0);
    QCOMPARE(line.ticked, ticked);
    QCOMPARE(page->sheet()->index(0).data(CollectionSheetModel::CurrentProblemRole).toString(), problem);
    QCOMPARE(page->totalLabel()->text(),
             ticked ? QStringLiteral("1 dépôt coché · ") + text_format::exactAmountSum({typed_number::read(typed)})
                    : QStringLiteral("Aucun dépôt coché"));
    // A blank typed after the amount is no tick: it is ignored.
    QTest::keyClick(editor, Qt::Key_Space);
    QCOMPARE(line.ticked, ticked);
    QCOMPARE(editor->text(), typed);
    // Back on the line, Space unticks a good line, and cannot tick a bad one.
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Up);
    QTest::keyClick(editor, Qt::Key_Space);
    QCOMPARE(line.ticked, false);
    QCOMPARE(editor->text(), typed);
    QVERIFY(said(view, 0).contains(QStringLiteral("non payé")));
    if (!problem.isEmpty())
        QVERIFY2(said(view, 0).contains(problem), qPrintable(said(view, 0)));
    QCOMPARE(f.posts().size(), 0);
}

// Each ticked line goes as the card dialog's deposit, one request at a time; a refused line stays
// ticked with the server's message, a line whose answer is lost is unticked and marked, and neither
// goes again until the manager saves again, the unknown one only once he has ticked it again.
void CollectionTest::eachLineOnceWithItsOutcome()
{
    CollectionFixture f;
    CollectionSheetPage* page = f.openSheet();
    QVERIFY(page);
    CollectionSheetView* view = page->sheetView();
    QCOMPARE(page->sheet()->rowCount(), 3);
    QVERIFY(said(view, 0).startsWith(QStringLiteral("Awa Diallo, code CL-0007, carte A12 Carnet, attendu 5000 FCFA, "
                                                    "montant 5000, non payé")));
    for (int row = 0; row < 3; ++row)
        clickTick(view, row);
    QCOMPARE(page->totalLabel()->text(), QStringLiteral("3 dépôts cochés · 6500 FCFA"));
    f.answer("POST " + operationsPath, ScriptedPeer::hold());
    f.answer("POST " + operationsPath, ScriptedPeer::json(404, R"({"error":"Carte introuvable."})"));
    f.answer("POST " + operationsPath, ScriptedPeer::closeAfterRequest());

    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    dialogs::Frame* question = f.question("collectionQuestion");
    QVERIFY(question);
    QCOMPARE(question->title(), QStringLiteral("Enregistrer 3 dépôts pour un total de 6500 FCFA ?"));
    QCOMPARE(f.posts().size(), 0);
    QTest::mouseClick(question->confirmButton(), Qt::LeftButton);

    // One request at a time: the second waits for the first's answer.
    QTRY_COMPARE(f.peer.heldCount(), 1);
    QCOMPARE(f.posts().size(), 1);
    QCOMPARE(page->sheet()->line(0).outcome, Outcome::Sending);
    QVERIFY(page->saveButton()->isBusy());
    QVERIFY(!page->sheet()->toggleTick(1));
    page->save();
    QVERIFY(!f.question("collectionQuestion"));
    QSignalSpy finished(page, &CollectionSheetPage::roundFinished);
    f.peer.releaseHeld(ScriptedPeer::json(201, R"({"ok":true})"));
    QVERIFY(finished.wait(15000));

    QCOMPARE(f.depositBodies(),
             QList<QByteArray>({depositBody(7, 3, "5000.0"), depositBody(8, 4, "1000.0"), depositBody(9, 5, "500.0")}));
    const QStringList outcomes{"Enregistré", "Refusé : Carte introuvable.",
                               "Résultat inconnu : vérifiez avant de recommencer."};
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(CollectionSheetModel::outcomeText(page->sheet()->line(row)), outcomes[row]);
        QVERIFY2(said(view, row).endsWith(outcomes[row]), qPrintable(said(view, row)));
    }
    QCOMPARE(page->sheet()->line(1).ticked, true);
    QCOMPARE(page->sheet()->line(2).ticked, false);
    QCOMPARE(f.snack(), QStringLiteral("1 dépôt au résultat inconnu : le programme vérifie sur le serveur s’il a été "
                                       "enregistré. Ne le renvoyez pas."));
    // What was recorded comes first, then the lines to look at by name, then what is still ticked.
    QCOMPARE(page->summaryLabel()->text(), QStringLiteral("Enregistré : 1 dépôt · 5000 FCFA"));
    QCOMPARE(page->attentionLabel()->text(),
             QStringLiteral("Résultat inconnu : Ama Kouassi (A14) · Refusé : Kossi Koné (A13)"));
    QCOMPARE(page->totalLabel()->text(), QStringLiteral("1 dépôt coché · 1000 FCFA"));
    QCOMPARE(view->currentIndex().row(), 1);
    // A recorded line no longer changes.
    QVERIFY(!page->sheet()->setAmountText(0, QStringLiteral("1")));
    // Typing on the unknown line does not tick it: only the manager's own tick does.
    view->goTo(2);
    QTest::keyClicks(view->amountEditor(), QStringLiteral("600"));
    QCOMPARE(page->sheet()->line(2).ticked, false);

    // Saved again: the refused line only.
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    question = f.question("collectionQuestion");
    QVERIFY(question);
    QCOMPARE(question->title(), QStringLiteral("Enregistrer 1 dépôt pour un total de 1000 FCFA ?"));
    QVERIFY(!qobject_cast<QLabel*>(question->content())->text().contains(QStringLiteral("inconnu")));
    QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
    QVERIFY(finished.wait(15000));
    QCOMPARE(f.depositBodies().size(), 4);
    QCOMPARE(f.depositBodies().last(), depositBody(8, 4, "1000.0"));
    QCOMPARE(f.snack(), QStringLiteral("Collecte envoyée : 1 dépôt enregistré."));

    // The unknown line, checked and ticked again: the question names it, and it goes once more.
    QTest::keyClick(view->amountEditor(), Qt::Key_Space);
    QVERIFY(page->sheet()->line(2).ticked);
    page->save();
    question = f.question("collectionQuestion");
    QVERIFY(question);
    QCOMPARE(question->title(), QStringLiteral("Enregistrer 1 dépôt pour un total de 600 FCFA ?"));
    QVERIFY(qobject_cast<QLabel*>(question->content())->text().startsWith(CollectionSheetPage::unknownBeforeText(1)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(finished.wait(15000));
    QCOMPARE(f.depositBodies().size(), 5);
    QCOMPARE(f.depositBodies().last(), depositBody(9, 5, "600.0"));
    QCOMPARE(page->sheet()->countOf(Outcome::Recorded), 3);
    QCOMPARE(page->leaveQuestion(), QString());

    QCOMPARE(page->summaryLabel()->text(), QStringLiteral("Enregistrés : 3 dépôts · 6600 FCFA"));
    QVERIFY(page->attentionLabel()->isHidden());

    // The receipt lists every sending, the unknown one before the line went again included, and says
    // which recorded deposit followed an unknown one of the same card.
    QTest::mouseClick(page->receiptButton(), Qt::LeftButton);
    auto* receipt = f.navigator.findChild<ReceiptDialog*>();
    QVERIFY(receipt);
    QCOMPARE(receipt->title(), QStringLiteral("Reçu de collecte"));
    const CollectionReceipt facts = page->receipt();
    QStringList sends;
    for (const CollectionReceipt::Line& line : facts.lines)
        sends << line.cardCode + u' ' + QString::number(line.amount) + u' ' + collection_receipt_page::outcomeText(line);
    QCOMPARE(sends, QStringList({"A12 5000 Enregistré", "A13 1000 Refusé : Carte introuvable.", "A13 1000 Enregistré",
                                 "A14 500 INCONNU : à vérifier", "A14 600 Enregistré (renvoi)"}));
    QCOMPARE(facts.managerName, QStringLiteral("Moussa Koné"));
    QCOMPARE(facts.totalOf(CollectionReceipt::Line::Outcome::Recorded), 6600.0);
    const QStringList totals = collection_receipt_page::totals(facts);
    QCOMPARE(totals.value(0), QStringLiteral("Total enregistré : 3 dépôts, 6600 FCFA"));
    QCOMPARE(totals.value(1), QStringLiteral("À vérifier : dont 1 renvoyé après un résultat inconnu de la même "
                                             "carte, peut-être en double"));
    QCOMPARE(totals.value(2),
             QStringLiteral("À vérifier avant de compter la caisse : 1 dépôt au résultat inconnu, 500 FCFA"));
}

// The sum in the footer and in the question is the sum of the amounts exactly as they go out; blanks
// typed in an amount are part of the typing, never a tick.
void CollectionTest::sumIsWhatIsSent()
{
    CollectionFixture f;
    CollectionSheetPage* page = f.openSheet();
    QVERIFY(page);
    CollectionSheetView* view = page->sheetView();
    const char* const typed[] = {" 2500 ", "1e3", "5000.5"};
    for (int row = 0; row < 3; ++row) {
        view->goTo(row);
        for (const QChar key : QString::fromLatin1(typed[row]))
            QTest::keyClick(view->amountEditor(), key.toLatin1());
        QVERIFY2(page->sheet()->line(row).ticked, typed[row]);
    }
    QCOMPARE(page->sheet()->line(0).amountText, QStringLiteral("2500"));
    QCOMPARE(page->totalLabel()->text(), QStringLiteral("3 dépôts cochés · 8500.5 FCFA"));
    page->save();
    dialogs::Frame* question = f.question("collectionQuestion");
    QVERIFY(question);
    QCOMPARE(question->title(), QStringLiteral("Enregistrer 3 dépôts pour un total de 8500.5 FCFA ?"));
    QSignalSpy finished(page, &CollectionSheetPage::roundFinished);
    QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
    QVERIFY(finished.wait(15000));
    QCOMPARE(f.depositBodies(),
             QList<QByteArray>({depositBody(7, 3, "2500.0"), depositBody(8, 4, "1000.0"), depositBody(9, 5, "5000.5")}));
    QCOMPARE(page->summaryLabel()->text(), QStringLiteral("Enregistrés : 3 dépôts · 8500.5 FCFA"));
}

// After a round of a long sheet, the first line that needs the manager's eye is brought into view
// and named, wherever the list stood.
void CollectionTest::roundEndsOnTheLineToLookAt()
{
    CollectionFixture f;
    QByteArray cards = R"({"cards":[)";
    QByteArray clients = R"({"clients":[)";
    for (int k = 1; k <= 30; ++k) {
        const QByteArray n = QByteArray::number(k);
        cards += QByteArray(k > 1 ? "," : "") + R"({"id":)" + n + R"(,"code":"K-)" + n + R"(","client_id":)" + n
                 + R"(,"group_id":1,"group":"Grand groupe","mise":100.0})";
        clients += QByteArray(k > 1 ? "," : "") + R"({"id":)" + n + R"(,"code":"CL-)" + n
                   + R"(","first_name":"Client","last_name":")" + n + R"("})";
    }
    f.defaults["GET /api/tontine/admin/cards"] = ScriptedPeer::json(200, cards + "]}");
    f.defaults["GET /api/tontine/admin/clients"] = ScriptedPeer::json(200, clients + "]}");
    CollectionSheetPage* page = f.openSheet(QStringLiteral("Grand groupe"));
    QVERIFY(page);
    CollectionSheetView* view = page->sheetView();
    for (int row = 0; row < 30; ++row)
        page->sheet()->toggleTick(row);
    for (int k = 1; k <= 30; ++k)
        f.answer("POST " + operationsPath, k == 26 ? ScriptedPeer::json(400, R"({"error":"Carte bloquée."})")
                                                   : ScriptedPeer::json(201, R"({"ok":true})"));
    view->verticalScrollBar()->setValue(0);
    QSignalSpy finished(page, &CollectionSheetPage::roundFinished);
    page->save();
    QTest::mouseClick(f.question("collectionQuestion")->confirmButton(), Qt::LeftButton);
    QVERIFY(finished.wait(15000));
    QCOMPARE(page->summaryLabel()->text(), QStringLiteral("Enregistrés : 29 dépôts · 2900 FCFA"));
    QCOMPARE(page->attentionLabel()->text(), QStringLiteral("Refusé : Client 26 (K-26)"));
    QCOMPARE(view->currentIndex().row(), 25);
    QVERIFY(view->viewport()->rect().contains(view->visualRect(view->currentIndex())));
}

// Each line is an entry of the journal of money writes. An unknown line shows the journal's verdict:
// held by the server, it is recorded and no longer changes; not held, it may be ticked and sent
// again, as a new entry that names the first; the receipt keeps both sendings.
void CollectionTest::journalVerdictShowsOnTheLine()
{
    CollectionFixture f;
    CollectionSheetPage* page = f.openSheet();
    QVERIFY(page);
    JournalDesk& journal = JournalDesk::of(*f.api);
    journal.setReadBackDelays({});
    page->sheet()->toggleTick(0);
    page->sheet()->toggleTick(1);
    f.answer("POST " + operationsPath, ScriptedPeer::closeAfterRequest());
    f.answer("POST " + operationsPath, ScriptedPeer::closeAfterRequest());
    QSignalSpy finished(page, &CollectionSheetPage::roundFinished);
    page->save();
    QTest::mouseClick(f.question("collectionQuestion")->confirmButton(), Qt::LeftButton);
    QVERIFY(finished.wait(15000));
    const qint64 first = page->sheet()->line(0).sends.back().entry;
    const qint64 second = page->sheet()->line(1).sends.back().entry;
    QVERIFY(first > 0 && second > first);
    QCOMPARE(journal.journal().entry(first)->state, JournalEntry::State::ToCheck);
    QCOMPARE(journal.journal().entry(first)->kind, JournalEntry::Kind::RoundLine);
    QCOMPARE(journal.journal().entry(first)->clientName, QStringLiteral("Awa Diallo"));

    QVERIFY(journal.decide(first, true));
    QCOMPARE(CollectionSheetModel::outcomeText(page->sheet()->line(0)), QStringLiteral("Enregistré (vérifié)"));
    QVERIFY(!page->sheet()->isEditable(0));
    QVERIFY(f.snack().startsWith(QStringLiteral("Vérification faite : le dépôt est bien enregistré")));
    QVERIFY(journal.decide(second, false));
    QCOMPARE(CollectionSheetModel::outcomeText(page->sheet()->line(1)),
             QStringLiteral("Non enregistré : vous pouvez le renvoyer."));
    QCOMPARE(page->attentionLabel()->text(), QStringLiteral("Non enregistré : Kossi Koné (A13)"));
    QCOMPARE(page->summaryLabel()->text(), QStringLiteral("Enregistré : 1 dépôt · 5000 FCFA"));

    // Known not to be there, the line is paid like any other: typing ticks it.
    page->sheetView()->goTo(1);
    QTest::keyClicks(page->sheetView()->amountEditor(), QStringLiteral("1000"));
    QVERIFY(page->sheet()->line(1).ticked);
    page->save();
    QTest::mouseClick(f.question("collectionQuestion")->confirmButton(), Qt::LeftButton);
    QVERIFY(finished.wait(15000));
    QCOMPARE(f.depositBodies().size(), 3);
    const qint64 again = page->sheet()->line(1).sends.back().entry;
    QCOMPARE(journal.journal().entry(again)->resendOf, std::optional<qint64>(second));
    QCOMPARE(journal.journal().entry(again)->state, JournalEntry::State::Recorded);

    QStringList sends;
    for (const CollectionReceipt::Line& line : page->receipt().lines)
        sends << line.cardCode + u' ' + collection_receipt_page::outcomeText(line);
    QCOMPARE(sends, QStringList({"A12 Enregistré (vérifié)", "A13 Non enregistré (vérifié)", "A13 Enregistré"}));
    QCOMPARE(collection_receipt_page::totals(page->receipt()).value(0),
             QStringLiteral("Total enregistré : 2 dépôts, 6000 FCFA"));
}

// A line that cannot leave (the server cannot be reached) stops the round: it and the lines after it
// stay ticked as typed, and nothing was sent.
void CollectionTest::roundStopsWhereNothingLeaves()
{
    CollectionFixture f;
    CollectionSheetPage* page = f.openSheet();
    QVERIFY(page);
    for (int row = 0; row < 3; ++row)
        clickTick(page->sheetView(), row);
    f.peer.stopListening();
    QSignalSpy finished(page, &CollectionSheetPage::roundFinished);
    page->save();
    QTest::mouseClick(f.question("collectionQuestion")->confirmButton(), Qt::LeftButton);
    QVERIFY(finished.wait(15000));
    QCOMPARE(f.posts().size(), 0);
    QCOMPARE(page->sheet()->line(0).outcome, Outcome::NotSent);
    QCOMPARE(page->sheet()->line(1).outcome, Outcome::None);
    for (int row = 0; row < 3; ++row)
        QVERIFY(page->sheet()->line(row).ticked);
    QCOMPARE(page->totalLabel()->text(), QStringLiteral("3 dépôts cochés · 6500 FCFA"));
    QVERIFY(f.snack().startsWith(QStringLiteral("Serveur injoignable : l’envoi s’est arrêté.")));
}

// A sheet made from the offline copy says so and keeps what is typed; once the server answers again
// ("Réessayer"), it can be sent.
void CollectionTest::offlineCopyIsNotSent()
{
    CollectionFixture f;
    finish(f.api->adminCards());
    finish(f.api->adminClients());
    // An answer cut short: the server cannot be read, and the copy answers instead.
    f.answer("GET /api/tontine/admin/cards",
             ScriptedPeer::raw("HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ncontent-length: 90\r\n\r\n{"));
    CollectionSheetPage* page = f.openSheet();
    QVERIFY(page);
    QVERIFY(page->isOffline());
    QVERIFY(page->offlineBanner()->isVisible());
    page->sheetView()->goTo(1);
    QTest::keyClicks(page->sheetView()->amountEditor(), QStringLiteral("750"));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    QVERIFY(!f.question("collectionQuestion"));
    QCOMPARE(f.snack(), QStringLiteral("Serveur injoignable : la collecte ne peut pas être envoyée pour l’instant. "
                                       "Ce qui est saisi est gardé."));
    QCOMPARE(f.posts().size(), 0);
    QVERIFY(page->sheet()->line(1).ticked);
    QCOMPARE(page->sheet()->line(1).amountText, QStringLiteral("750"));

    QTest::mouseClick(page->retryButton(), Qt::LeftButton);
    QTRY_VERIFY(!page->isOffline());
    QVERIFY(!page->offlineBanner()->isVisible());
    QCOMPARE(page->sheet()->line(1).amountText, QStringLiteral("750"));
    page->save();
    QVERIFY(f.question("collectionQuestion"));
}

// Leaving asks while something is at stake (a round under way, unknown lines, ticked lines not
// sent); "Rester" keeps the sheet as it is, "Quitter" goes back.
void CollectionTest::leavingAsksWhatIsAtStake()
{
    CollectionFixture f;
    CollectionSheetPage* page = f.openSheet();
    QVERIFY(page);
    QWidget* choices = f.navigator.widget(f.navigator.depth() - 2);
    QCOMPARE(page->leaveQuestion(), QString());
    clickTick(page->sheetView(), 0);
    clickTick(page->sheetView(), 1);
    QCOMPARE(page->leaveQuestion(), QStringLiteral("2 dépôts cochés ne sont pas enregistrés : leur saisie sera perdue."));

    f.answer("POST " + operationsPath, ScriptedPeer::closeAfterRequest());
    f.answer("POST " + operationsPath, ScriptedPeer::hold());
    page->save();
    QTest::mouseClick(f.question("collectionQuestion")->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(f.peer.heldCount(), 1);
    QCOMPARE(page->leaveQuestion(),
             QStringLiteral("Un envoi est en cours : le dépôt en route partira sans que vous voyiez son résultat, et "
                            "les suivants ne partiront pas.\n1 dépôt a un résultat inconnu : vérifiez-le avant de "
                            "recommencer."));
    // Escape is the back control: it asks.
    QTest::keyClick(page->sheetView()->amountEditor(), Qt::Key_Escape);
    dialogs::Frame* leave = f.question("leaveQuestion");
    QVERIFY(leave);
    QCOMPARE(leave->title(), QStringLiteral("Quitter la collecte ?"));
    QTest::mouseClick(leave->cancelButton(), Qt::LeftButton);
    QCOMPARE(f.navigator.top(), page);

    QSignalSpy finished(page, &CollectionSheetPage::roundFinished);
    f.peer.releaseHeld(ScriptedPeer::json(201, R"({"ok":true})"));
    QVERIFY(finished.wait(15000));
    QTest::mouseClick(page->appBar()->findChild<QToolButton*>(), Qt::LeftButton);
    leave = f.question("leaveQuestion");
    QVERIFY(leave);
    QTest::mouseClick(leave->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(f.navigator.top(), choices);
    QCOMPARE(f.posts().size(), 2);
}

void CollectionTest::managementPageOpensTheCollection()
{
    CollectionFixture f;
    for (const char* path : {"/api/tontine/admin/groups", "/api/tontine/admin/operations"})
        f.defaults["GET " + QByteArray(path)] = ScriptedPeer::json(200, QByteArray(R"({"groups":[],"operations":[]})"));
    auto* management = f.push(new AdminManagementPage(*f.api, ReceiptDesk{QStringLiteral("Moussa Koné"), {}}));
    QTRY_VERIFY(management->content());
    QCOMPARE(management->content()->collectionButton()->text(), QStringLiteral("Collecte"));
    QTest::mouseClick(management->content()->collectionButton(), Qt::LeftButton);
    auto* choices = qobject_cast<CollectionChoicePage*>(f.navigator.top());
    QVERIFY(choices);
    QTRY_VERIFY(choices->choiceList());
    QCOMPARE(choices->choices().size(), size_t(2));
}

// Closed while a deposit is under way, the sheet stops: the request ends, nothing after it is sent.
void CollectionTest::pageClosedWhileSending()
{
    CollectionFixture f;
    QPointer<CollectionSheetPage> page = f.openSheet();
    QVERIFY(page);
    for (int row = 0; row < 3; ++row)
        clickTick(page->sheetView(), row);
    f.answer("POST " + operationsPath, ScriptedPeer::hold());
    page->save();
    QTest::mouseClick(f.question("collectionQuestion")->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(f.peer.heldCount(), 1);
    f.navigator.pop();
    QTRY_VERIFY(page.isNull());
    f.peer.releaseHeld(ScriptedPeer::json(201, R"({"ok":true})"));
    finish(f.api->adminCards());
    QCOMPARE(f.posts().size(), 1);
}

QTEST_MAIN(CollectionTest)
#include "collection_test.moc"
