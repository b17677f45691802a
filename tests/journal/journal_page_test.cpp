/*
 * Drives the journal page, and the home page that opens it, through real clicks and keys while a
 * scripted peer plays the server. A fixture builds the API, a money journal in a temporary folder,
 * the desk joining them and a navigator holding the pages. Tests write entries straight into the
 * journal, open the page, act on its buttons, then compare three things: what the page shows, what
 * the journal holds and which requests reached the peer. Entries go in before the page opens, and
 * canned answers are set before the click that needs them. Changes that may reach the page later
 * are polled with the QTRY macros.
 */
#include "journal/journal_desk.h"
#include "journal/money_journal.h"
#include "manager/journal/journal_entry_model.h"
#include "manager/journal/journal_page.h"
#include "manager/receipt_desk/receipt_dialog.h"
#include "outcome.h"
#include "scripted_peer.h"
#include "shell/tontine_home_page.h"
#include "test_fixtures.h"
#include "ui/badge.h"
#include "ui/dialogs.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

using State = JournalEntry::State;
using Kind = JournalEntry::Kind;

// Used both to set the peer's answer and to count the requests received, so the two cannot drift
// apart.
const QByteArray operationsPath = "/api/tontine/admin/operations";

// A manager's window with a journal of the test's own, against the scripted peer.
struct JournalPageFixture {
    // Members are built in this order and destroyed in reverse. The peer and the store must exist
    // before the API that is made from them, and the folder must outlive whatever keeps a file in
    // it.
    QTemporaryDir folder;
    MemoryStore store;
    ScriptedPeer peer;
    PathRoutes routes;
    std::unique_ptr<TontineApi> api;
    Navigator navigator;

    JournalPageFixture() : api(apiFor(peer, &store))
    {
        // The handler goes in once, here. Tests change routes.standing afterwards, even in the
        // middle of a test, to decide what the next request gets.
        peer.setFallback(routes.handler());
        // The desk is tied to this API object, and desk() finds it again through the API. It must
        // be installed before a page is made on that API.
        JournalDesk::install(*api, std::make_unique<JournalDesk>(*api, std::make_unique<MoneyJournal>(folder.filePath(
                                                                           QStringLiteral("j.sqlite")))));
        desk().setReadBackDelays({});
        navigator.resize(1280, 720);
        // A plain widget lies at the bottom of the stack, so the first page a test pushes stands
        // at depth 2.
        navigator.push(new QWidget);
        navigator.show();
    }
    ~JournalPageFixture()
    {
        // The pages go first, while the API and the desk they work with still exist. The loop ends
        // because deleting the top page lowers the depth. Only then is the desk taken off the API,
        // before the members themselves are destroyed.
        while (navigator.depth() > 0)
            delete navigator.top();
        JournalDesk::install(*api, nullptr);
    }
    JournalDesk& desk() { return JournalDesk::of(*api); }
    MoneyJournal& journal() { return desk().journal(); }

    // An entry of `kind` for `amount`, sent `daysAgo` days ago, moved to `state`.
    qint64 add(Kind kind, double amount, State state, int daysAgo = 0, const QString& key = {})
    {
        JournalEntry facts;
        facts.kind = kind;
        facts.manager = QStringLiteral("admin");
        facts.service = api->baseUrl;
        // Card 3 and client 7 are the same for all entries made here, so entries of one kind and
        // amount look alike to the server. The check in waitingEntryIsSettledByTheManager depends
        // on that likeness.
        facts.cardId = 3;
        facts.clientId = 7;
        facts.cardCode = QStringLiteral("A12");
        facts.clientName = QStringLiteral("Awa Diallo");
        facts.amount = amount;
        facts.sentAt = QDateTime::currentDateTime().addDays(-daysAgo).addSecs(-120);
        facts.idempotencyKey = key;
        const qint64 number = journal().begin(facts);
        // The journal starts an entry as Pending and lets it become Verified or NotRecorded only
        // from ToCheck, so these two states take two steps. A single settle would be turned down
        // and leave the entry Pending.
        if (state == State::Verified || state == State::NotRecorded) {
            journal().settle(number, State::ToCheck);
            journal().settle(number, state);
        } else if (state != State::Pending) {
            // The other states are one step from Pending, and only a refusal carries a text. For
            // State::Pending itself neither branch runs, and the entry stays as begin() left it.
            journal().settle(number, state, state == State::Refused ? QStringLiteral("Solde insuffisant.") : QString());
        }
        return number;
    }
    JournalPage* open(ReceiptDesk receipts = {})
    {
        // Tests that print nothing leave the receipt desk at its default. The page joins the
        // navigator's stack, so the fixture's destructor deletes it with the rest.
        auto* page = new JournalPage(*api, std::move(receipts));
        navigator.push(page);
        return page;
    }
};

void choose(JournalPage* page, qint64 number)
{
    // Rows follow the page's order, not the entry numbers, so the model has to translate. The
    // number must be among the entries the page lists at that moment.
    page->list()->setCurrentIndex(page->model()->index(page->model()->rowOf(number)));
}

// The receipt dialog on screen, not one closing.
ReceiptDialog* shownReceipt(QWidget& window)
{
    // A confirmed dialog can still be a child of the window while it closes. Without the
    // isClosing() test, the lookup for the second receipt could return the first dialog.
    for (ReceiptDialog* dialog : window.findChildren<ReceiptDialog*>())
        if (!dialog->isClosing())
            return dialog;
    return nullptr;
}

// Gives the entry numbers from the top row down, so one comparison checks both which entries are
// listed and their order.
QList<qint64> numbers(const JournalPage* page)
{
    QList<qint64> shown;
    for (int row = 0; row < page->model()->rowCount(); ++row)
        shown << page->model()->entry(row).number;
    return shown;
}

}

class JournalPageTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other slots, so the theme is in place before the first
    // widget is made.
    void initTestCase() { applyProgramTheme(); }
    void daysEntriesWithTheirFigures();
    void waitingEntryIsSettledByTheManager();
    void resendAsksOnceAndLinksTheNewEntry();
    void aLargeDayIsOneModel();
    void keyedResendAsksOnceAndSettlesTheEntry();
    void homeShellCountsWhatWaitsAndOpensTheJournal();
    void receiptMadeAndReprintedFromTheJournal();
};

// A recorded entry's receipt is made from the journal screen and reprinted as a DUPLICATA with its
// number, in the layout kept; a refused entry and one "À vérifier" have none until it is settled as
// recorded, and then it takes the next number.
void JournalPageTest::receiptMadeAndReprintedFromTheJournal()
{
    QTemporaryDir home;
    // On Linux, Qt finds the Documents folder through user-dirs.dirs in the XDG configuration
    // folder. Pointing that at the temporary folder keeps the printed receipts out of the user's
    // own Documents.
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QDir(home.path()).mkpath(QStringLiteral("config"));
    QFile dirs(home.filePath(QStringLiteral("config/user-dirs.dirs")));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"" + home.filePath(QStringLiteral("Documents")).toUtf8() + "\"\n");
    dirs.close();
    // Checked before anything is printed: if the redirection did not take, the test stops here and
    // writes no receipt elsewhere.
    QCOMPARE(ReceiptDialog::folder(), home.filePath(QStringLiteral("Documents")));

    JournalPageFixture f;
    // The workstation's name becomes part of the receipt number: CAISSE1 gives SV-CAISSE1-, the
    // year, then a six-digit count.
    f.journal().setSetting(QStringLiteral("workstation"), QStringLiteral("CAISSE1"));
    // The entries are this manager's: the receipt names them as the desk does.
    f.desk().signIn(QStringLiteral("admin"));
    const qint64 recorded = f.add(Kind::Deposit, 5000, State::Recorded);
    const qint64 waiting = f.add(Kind::Deposit, 3000, State::ToCheck);
    const qint64 refused = f.add(Kind::Withdrawal, 2000, State::Refused);
    QList<QUrl> opened;
    // The callback stands in for the system's viewer. It notes the file and answers true, as if
    // the file had been opened, and the test then reads the PDF from that path.
    JournalPage* page = f.open(ReceiptDesk{QStringLiteral("Moussa Koné"), [&opened](const QUrl& file) {
                                               opened << file;
                                               return true;
                                           }});
    for (const qint64 none : {waiting, refused}) {
        choose(page, none);
        // isVisibleTo(page) asks whether the button would show if the page did, so the answer does
        // not depend on the window really being on screen.
        QVERIFY(!page->receiptButton()->isVisibleTo(page));
    }
    choose(page, recorded);
    QVERIFY(page->receiptButton()->isVisibleTo(page));
    QCOMPARE(page->receiptButton()->text(), QStringLiteral("Reçu"));

    // The original, on an 80 mm roll.
    QTest::mouseClick(page->receiptButton(), Qt::LeftButton);
    ReceiptDialog* dialog = shownReceipt(f.navigator);
    QVERIFY(dialog);
    const QString number = QStringLiteral("SV-CAISSE1-%1-000001").arg(QDate::currentDate().year());
    QCOMPARE(dialog->facts().number, number);
    QCOMPARE(dialog->facts().managerName, QStringLiteral("Moussa Koné"));
    QVERIFY(dialog->layoutBox());
    dialog->layoutBox()->setCurrentIndex(dialog->layoutBox()->findData(int(ReceiptLayout::Roll80)));
    // QComboBox sends activated() only when a user picks an item, not on setCurrentIndex(). The
    // signal is sent by hand so that the dialog reacts as it would to a real choice.
    emit dialog->layoutBox()->activated(dialog->layoutBox()->currentIndex());
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    QCOMPARE(opened.size(), 1);
    const QString original = opened.last().toLocalFile();
    QCOMPARE(QFileInfo(original).fileName(), QStringLiteral("Recu_") + number + QStringLiteral(".pdf"));
    const QString originalText = pdfText(original);
    // Both words are checked, since a receipt bearing the two marks would pass a test for one
    // alone. On failure the whole text of the PDF is printed.
    QVERIFY2(originalText.contains(u"ORIGINAL") && !originalText.contains(u"DUPLICATA"), qPrintable(originalText));
    QVERIFY(originalText.contains(QStringLiteral("N° ") + number));
    QVERIFY(originalText.contains(u"Cinq mille francs CFA"));

    // Reprinted: the same number and QR code, marked DUPLICATA, in the layout the workstation kept.
    QTRY_COMPARE(page->receiptButton()->text(), QStringLiteral("Réimprimer le reçu (DUPLICATA)"));
    QTest::mouseClick(page->receiptButton(), Qt::LeftButton);
    dialog = shownReceipt(f.navigator);
    QVERIFY(dialog);
    // The layout box was not touched in this second dialog, so Roll80 can only come from the
    // choice made in the first. Here layout() gives a ReceiptLayout, not QWidget's QLayout.
    QCOMPARE(dialog->layout(), ReceiptLayout::Roll80);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    QCOMPARE(opened.size(), 2);
    const QString duplicate = opened.last().toLocalFile();
    // The copy has a file name of its own, so the original is not overwritten and can still be
    // read below to compare the two codes.
    QCOMPARE(QFileInfo(duplicate).fileName(), QStringLiteral("Recu_") + number + QStringLiteral("_DUPLICATA.pdf"));
    const QString duplicateText = pdfText(duplicate);
    QVERIFY2(duplicateText.contains(u"DUPLICATA") && !duplicateText.contains(u"ORIGINAL"), qPrintable(duplicateText));
    QVERIFY(duplicateText.contains(QStringLiteral("N° ") + number));
    const QStringList code = pdfQrCodes(original);
    QCOMPARE(code.size(), 1);
    // The code carries the receipt number, the card code A12 and the amount 5000. Only its
    // beginning is fixed here; the next comparison requires the copy's code to be the same in
    // full.
    QVERIFY(code.first().startsWith(QStringLiteral("SV-RECU;N=") + number + QStringLiteral(";R=A12;M=5000;")));
    QCOMPARE(pdfQrCodes(duplicate), code);

    // "C’est celle-ci": the entry that waited is recorded, and its receipt takes the next number.
    choose(page, waiting);
    QTest::mouseClick(page->thisOneButton(), Qt::LeftButton);
    // Settling moves the entry: the list goes from 2, 3, 1 to 3, 2, 1, because entry 2 no longer
    // waits. The selection must follow the entry's number, not stay on row 0.
    QTRY_VERIFY(page->receiptButton()->isVisibleTo(page));
    QCOMPARE(page->chosen()->number, waiting);
    QTest::mouseClick(page->receiptButton(), Qt::LeftButton);
    dialog = shownReceipt(f.navigator);
    QVERIFY(dialog);
    // The count stands at 2 after three printable receipts, because the reprint used the first
    // number again.
    QCOMPARE(dialog->facts().number, QStringLiteral("SV-CAISSE1-%1-000002").arg(QDate::currentDate().year()));
    QCOMPARE(dialog->facts().copy, Receipt::Copy::Original);
    QCOMPARE(dialog->facts().amount, 3000.0);
    QVERIFY(f.journal().receiptProblems().isEmpty());
}

void JournalPageTest::daysEntriesWithTheirFigures()
{
    JournalPageFixture f;
    const qint64 deposit = f.add(Kind::Deposit, 5000, State::Recorded);
    const qint64 refused = f.add(Kind::Withdrawal, 2000, State::Refused);
    const qint64 waiting = f.add(Kind::Deposit, 3000, State::ToCheck);
    // The half franc is there for the rounding: 5000 + 1500.5 = 6500.5, which the figures below
    // show as 6501.
    const qint64 verified = f.add(Kind::Deposit, 1500.5, State::Verified);
    const qint64 yesterday = f.add(Kind::Repayment, 700, State::Recorded, 1);
    JournalPage* page = f.open();

    QVERIFY(page->dayLabel()->text().startsWith(u"Aujourd’hui, "));
    // What waits comes first, then the newest.
    QCOMPARE(numbers(page), (QList<qint64>{waiting, verified, refused, deposit}));
    // Yesterday's entry is left out, which makes four. A verified deposit counts as recorded,
    // hence two, while the 3000 still waiting stays out of the sum.
    QCOMPARE(page->figuresLabel()->text(), QStringLiteral("4 opérations · 1 à vérifier\n"
                                                          "Dépôts : 2 enregistrées (6501 FCFA) · 1 à vérifier\n"
                                                          "Retraits : 0 enregistrée (0 FCFA) · 1 refusée"));
    // Row 2 is the refused withdrawal. section(',', 1) drops what stands before the first comma
    // and keeps the rest, later commas included.
    QCOMPARE(page->model()->index(2).data(Qt::AccessibleTextRole).toString().section(u',', 1),
             QStringLiteral(" Retrait · 2000 FCFA, Awa Diallo · Carte A12, Refusée : Solde insuffisant."));
    // The first entry is the one shown, with its actions.
    QCOMPARE(page->chosen()->number, waiting);
    QVERIFY(page->thisOneButton()->isVisibleTo(page) && page->notThereButton()->isVisibleTo(page));
    QVERIFY(page->checkButton()->isVisibleTo(page));
    QVERIFY(!page->resendButton()->isVisibleTo(page));
    QVERIFY(page->detailsLabel()->text().contains(u"Pas encore vérifiée auprès du serveur."));

    page->stateBox()->setCurrentIndex(page->stateBox()->findData(int(State::Refused)));
    QCOMPARE(numbers(page), QList<qint64>{refused});
    QVERIFY(!page->thisOneButton()->isVisibleTo(page) && !page->resendButton()->isVisibleTo(page));
    // Index 0 lifts the state filter. Left on refused entries, the page would not list yesterday's
    // recorded one.
    page->stateBox()->setCurrentIndex(0);
    page->showDay(QDate::currentDate().addDays(-1));
    QVERIFY(page->dayLabel()->text().startsWith(u"Hier, "));
    QCOMPARE(numbers(page), QList<qint64>{yesterday});
    QVERIFY(page->figuresLabel()->text().contains(u"Remboursements : 1 enregistrée (700 FCFA)"));
    page->showDay(QDate::currentDate().addDays(-2));
    QCOMPARE(page->model()->rowCount(), 0);
    QVERIFY(page->figuresLabel()->text().startsWith(u"0 opération"));
}

void JournalPageTest::waitingEntryIsSettledByTheManager()
{
    JournalPageFixture f;
    const qint64 recorded = f.add(Kind::Deposit, 5000, State::Recorded);
    const qint64 first = f.add(Kind::Deposit, 5000, State::ToCheck);
    const qint64 loan = f.add(Kind::Loan, 9000, State::ToCheck);
    JournalPage* page = f.open();
    // The server holds three deposits like it, one of them the recorded one: the read cannot tell
    // which, and it holds no such loan.
    const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toLatin1();
    // Builds three server records that differ only by id, with a comma before the second and
    // third. Their type, amount, client and card are those of the fixture's 5000 deposits.
    QByteArray records;
    for (int id : {1, 2, 3})
        records += QByteArray(id > 1 ? "," : "") + "{\"id\":" + QByteArray::number(id)
                   + ",\"type\":\"DEPOT\",\"amount\":5000.0,\"client_id\":7,\"card_id\":3,\"date\":\"" + today
                   + "T08:00:00\"}";
    f.routes.standing[operationsPath] = ScriptedPeer::json(200, "{\"operations\":[" + records + "]}");
    QTest::mouseClick(page->checkButton(), Qt::LeftButton);
    QTRY_VERIFY(!f.desk().isChecking());
    // No record matches the loan, so the check settles it as not recorded. The deposit has three
    // matches, less the one accounted for by the entry already recorded; two remain, so it must go
    // on waiting.
    QTRY_COMPARE(f.journal().entry(loan)->state, State::NotRecorded);
    QCOMPARE(f.journal().entry(first)->state, State::ToCheck);
    // Before the check the loan, being newer, stood above the deposit. Once it is settled, the
    // deposit is the only entry waiting and takes the first row.
    QTRY_COMPARE(numbers(page).first(), first);
    page->list()->setCurrentIndex(page->model()->index(0));
    QVERIFY(page->detailsLabel()->text().contains(
        u"2 enregistrements du serveur pourraient être celle-ci : vérifiez-les, puis choisissez."));

    QTest::mouseClick(page->thisOneButton(), Qt::LeftButton);
    QCOMPARE(f.journal().entry(first)->state, State::Verified);
    QCOMPARE(f.journal().entry(first)->settledBy, JournalEntry::SettledBy::Manager);
    // Written to the journal while the page is open: the page has to pick it up by itself and put
    // it on top.
    const qint64 another = f.add(Kind::Deposit, 5000, State::ToCheck);
    QTRY_COMPARE(numbers(page).first(), another);
    page->list()->setCurrentIndex(page->model()->index(0));
    QTest::mouseClick(page->notThereButton(), Qt::LeftButton);
    QCOMPARE(f.journal().entry(another)->state, State::NotRecorded);
    QCOMPARE(f.journal().entry(recorded)->state, State::Recorded);
    // The manager's two answers change the journal only. Neither may send the operation to the
    // server again.
    QCOMPARE(f.peer.requestsTo(operationsPath, "POST").size(), 0);
}

void JournalPageTest::resendAsksOnceAndLinksTheNewEntry()
{
    JournalPageFixture f;
    const qint64 lost = f.add(Kind::Deposit, 5000, State::NotRecorded);
    JournalPage* page = f.open();
    QCOMPARE(page->chosen()->number, lost);
    QVERIFY(page->resendButton()->isVisibleTo(page));
    QVERIFY(!page->thisOneButton()->isVisibleTo(page));

    // Asked, and not confirmed: nothing goes.
    QTest::mouseClick(page->resendButton(), Qt::LeftButton);
    auto* question = f.navigator.window()->findChild<dialogs::Frame*>(QStringLiteral("resendQuestion"));
    QVERIFY(question);
    QCOMPARE(question->title(), QStringLiteral("Renvoyer cette opération ?"));
    QTest::mouseClick(question->cancelButton(), Qt::LeftButton);
    // Waits until the first question is really gone; otherwise the next lookup by the same name
    // could find the old frame instead of the new one.
    QTRY_VERIFY(!f.navigator.window()->findChild<dialogs::Frame*>(QStringLiteral("resendQuestion")));
    // Counts requests of all sorts, so this also shows that opening the page sent nothing.
    QCOMPARE(f.peer.requests.size(), 0);

    f.routes.standing[operationsPath] = ScriptedPeer::json(201, R"({"ok":true})");
    QTest::mouseClick(page->resendButton(), Qt::LeftButton);
    question = f.navigator.window()->findChild<dialogs::Frame*>(QStringLiteral("resendQuestion"));
    QVERIFY(question);
    QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(snack_bar::current(page), QStringLiteral("Opération enregistrée."));
    QCOMPARE(f.peer.requestsTo(operationsPath, "POST").size(), 1);
    const std::vector<JournalEntry> today = f.journal().entriesOn(QDate::currentDate());
    QCOMPARE(today.size(), size_t(2));
    // Called with the day alone, entriesOn() lists by rising number, unlike the page, so the new
    // entry is the last. It points back to the lost one through resendOf.
    QCOMPARE(today.back().resendOf, std::optional<qint64>(lost));
    QCOMPARE(today.back().state, State::Recorded);
    // Sent again once: the first entry offers it no more... but stays "Non enregistrée".
    QCOMPARE(finish(f.desk().resend(lost)).kind, WriteOutcome::Kind::NotSent);
    QCOMPARE(f.peer.requestsTo(operationsPath, "POST").size(), 1);
}

void JournalPageTest::keyedResendAsksOnceAndSettlesTheEntry()
{
    JournalPageFixture f;
    const QString key = QStringLiteral("9e2b6c4d-1f3a-4e5b-8c7d-0a1b2c3d4e5f");
    const qint64 waiting = f.add(Kind::Deposit, 5000, State::ToCheck, 0, key);
    f.desk().signIn(QStringLiteral("admin"));
    // A service that takes no key: the entry waits with the usual choices only.
    JournalPage* page = f.open();
    QCOMPARE(page->chosen()->number, waiting);
    QVERIFY(page->thisOneButton()->isVisibleTo(page));
    QVERIFY(!page->resendWithKeyButton()->isVisibleTo(page));
    f.navigator.pop();

    // The button depends on the API having a key header as well as on the entry having a key. The
    // page is opened anew so that it is built with the header set.
    f.api->setIdempotencyHeader("Idempotency-Key");
    page = f.open();
    QVERIFY(page->resendWithKeyButton()->isVisibleTo(page));
    QVERIFY(page->detailsLabel()->text().contains(QStringLiteral("Clé anti-doublon : ") + key));
    f.routes.standing[operationsPath] = ScriptedPeer::json(201, R"({"ok":true})");
    QTest::mouseClick(page->resendWithKeyButton(), Qt::LeftButton);
    auto* question = f.navigator.window()->findChild<dialogs::Frame*>(QStringLiteral("resendWithKeyQuestion"));
    QVERIFY(question);
    QCOMPARE(question->title(), QStringLiteral("Renvoyer sans risque de doublon\u00a0?"));
    QCOMPARE(f.peer.requests.size(), 0);
    QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(snack_bar::current(page), QStringLiteral("Opération enregistrée : le serveur la tient une seule fois."));
    QCOMPARE(f.peer.requestsTo(operationsPath, "POST").size(), 1);
    // HTTP header names ignore case, so the lower-case lookup finds the Idempotency-Key set above.
    // Its value must be the key first stored with the entry, not a fresh one.
    QCOMPARE(f.peer.requestsTo(operationsPath, "POST").first().header("idempotency-key"), key.toLatin1());
    // The same entry, settled; no new one.
    QCOMPARE(f.journal().entriesOn(QDate::currentDate()).size(), size_t(1));
    // Verified and not Recorded, because an entry that waits cannot become Recorded. A plain
    // resend would have left two entries here.
    QCOMPARE(f.journal().entry(waiting)->state, State::Verified);
    QTRY_VERIFY(page->detailsLabel()->text().contains(u"Confirmée par le renvoi avec sa clé le "));
    QVERIFY(page->detailsLabel()->text().contains(u"Renvoyée avec sa clé : 1 fois, la dernière le "));
    QVERIFY(!page->resendWithKeyButton()->isVisibleTo(page));
    QVERIFY(!page->thisOneButton()->isVisibleTo(page));
}

void JournalPageTest::aLargeDayIsOneModel()
{
    JournalPageFixture f;
    // Entry 1 is written by the journal itself and serves as the pattern that the bulk insert
    // copies.
    f.add(Kind::Deposit, 1000, State::ToCheck);
    {
        // Written in one go, as a long day would have left it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bulk"));
        db.setDatabaseName(f.journal().filePath);
        QVERIFY(db.open());
        QSqlQuery query(db);
        // One transaction for all the inserts; otherwise SQLite would commit each of the 9999 rows
        // separately, which is far slower.
        query.exec(QStringLiteral("BEGIN"));
        // Manager, service, card, client and sending time are copied from entry 1, so all the rows
        // fall on the same day. The three placeholders are kind, amount and state, and the values
        // must be bound in that order.
        query.prepare(QStringLiteral("INSERT INTO entries (manager, service, sent_at, kind, card_id, client_id,"
                                     " client_name, amount, interest, opening_fee, state) SELECT manager, service,"
                                     " sent_at, ?, card_id, client_id, client_name, ?, 0, 0, ? FROM entries"
                                     " WHERE number = 1"));
        for (int i = 1; i < 10000; ++i) {
            query.addBindValue(i % 3 ? QStringLiteral("COLLECTE") : QStringLiteral("DEPOT"));
            query.addBindValue(1000 + i);
            // Multiples of 500 up to 9500 give 19 waiting entries; with entry 1 that makes 20. Row
            // i receives number i + 1.
            query.addBindValue(i % 500 ? QStringLiteral("ENREGISTREE") : QStringLiteral("A_VERIFIER"));
            QVERIFY(query.exec());
        }
        QVERIFY(query.exec(QStringLiteral("COMMIT")));
        db.close();
    }
    // A connection may be removed only once nothing uses it, hence the inner block: the database
    // and query objects are gone by now.
    QSqlDatabase::removeDatabase(QStringLiteral("bulk"));
    JournalPage* page = f.open();
    QCOMPARE(page->model()->rowCount(), 10000);
    QCOMPARE(page->model()->entry(0).state, State::ToCheck);
    // The 20 waiting entries fill rows 0 to 19, so row 20 is the first recorded one.
    QCOMPARE(page->model()->entry(19).state, State::ToCheck);
    QCOMPARE(page->model()->entry(20).state, State::Recorded);
    QVERIFY(page->figuresLabel()->text().startsWith(u"10000 opérations · 20 à vérifier"));
    page->list()->scrollToBottom();
    QTest::qWait(1);
    // All rows share one sending time, so the higher number comes first. Entry 2, from i = 1, is
    // the lowest recorded and ends the list, since entry 1 waits and sits at row 19. The top row
    // is i = 9500, number 9501.
    QCOMPARE(page->model()->entry(9999).number, qint64(2));
    QCOMPARE(page->model()->entry(0).number, qint64(9501));
}

void JournalPageTest::homeShellCountsWhatWaitsAndOpensTheJournal()
{
    JournalPageFixture f;
    f.routes.standing["/api/tontine/admin/dashboard"] = ScriptedPeer::json(200, R"({"clients_count":0})");
    f.add(Kind::Deposit, 5000, State::ToCheck);
    auto* home = new TontineHomePage(*f.api, roleTabs(), true, QStringLiteral("admin"));
    f.navigator.push(home);
    QVERIFY(home->journalButton());
    QVERIFY(home->waitingBadge()->isVisibleTo(home));
    QCOMPARE(home->waitingBadge()->text(), QStringLiteral("1"));
    QCOMPARE(home->journalButton()->accessibleName(), QStringLiteral("Journal, 1 à vérifier"));
    // The test never signs in by itself: making the home page has told the desk who the manager
    // is.
    QCOMPARE(f.desk().manager(), QStringLiteral("admin"));
    f.journal().settle(1, State::Verified);
    QTRY_VERIFY(!home->waitingBadge()->isVisibleTo(home));
    f.add(Kind::Loan, 100, State::ToCheck);
    QTRY_COMPARE(home->waitingBadge()->text(), QStringLiteral("1"));

    // From a screen pushed over the shell, Ctrl+J opens the journal, once.
    auto* other = new QLineEdit;
    f.navigator.push(other);
    f.navigator.activateWindow();
    // Keys reach a shortcut only in the active window, so the test waits for activation before it
    // sends any.
    QVERIFY(QTest::qWaitForWindowActive(&f.navigator));
    other->setFocus();
    QTest::keyClick(other, Qt::Key_J, Qt::ControlModifier);
    QTRY_VERIFY(qobject_cast<JournalPage*>(f.navigator.top()));
    QTest::keyClick(f.navigator.top(), Qt::Key_J, Qt::ControlModifier);
    home->openJournal();
    // The plain widget, the home page, the line edit and one journal make 4. The second Ctrl+J and
    // the direct call added nothing.
    QCOMPARE(f.navigator.depth(), 4);
    // A client has no journal.
    auto* client = new TontineHomePage(*f.api, roleTabs(), false, QStringLiteral("Awa"));
    QVERIFY(!client->journalButton());
    // This page was never pushed, so the fixture's destructor would not reach it.
    delete client;
}

// Pages are widgets and need the full QApplication that this macro creates.
QTEST_MAIN(JournalPageTest)
#include "journal_page_test.moc"
