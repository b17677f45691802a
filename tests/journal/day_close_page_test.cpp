/*
 * Drives the day-close page through its real widgets, from the journal screen to the printed and
 * exported result, against a scripted server and a journal in a temporary folder. A fixture fills
 * the journal with a few entries of known amounts, opens pages on a navigator and collects the
 * address of each document the program would open. The tests then click, type and read labels, and
 * compare the PDF text, the CSV rows and the stored closes with totals worked out from those
 * entries. Each test builds its own fixture, so a close made in one does not reach the next.
 */
#include "journal/journal_desk.h"
#include "journal/money_journal.h"
#include "manager/journal/day_close_page.h"
#include "manager/journal/journal_page.h"
#include "manager/receipt_desk/receipt_dialog.h"
#include "scripted_peer.h"
#include "test_fixtures.h"
#include "ui/dialogs.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

namespace {

using State = JournalEntry::State;
using Kind = JournalEntry::Kind;

// A manager's window with a journal of the test's own, its documents in a folder of the test's own.
struct DayCloseFixture {
    // Members are destroyed in reverse order, so the two temporary folders outlive the navigator
    // and the api. Store and peer must also stay above `api`, whose initializer already uses them.
    QTemporaryDir home;
    QTemporaryDir folder;
    MemoryStore store;
    ScriptedPeer peer;
    PathRoutes routes;
    std::unique_ptr<TontineApi> api;
    Navigator navigator;
    QList<QUrl> opened;

    DayCloseFixture() : api(apiFor(peer, &store))
    {
        // Qt on Linux finds the documents folder through user-dirs.dirs in the configuration
        // folder. Pointing both into `home` keeps the saved PDF and CSV files out of the real
        // user's documents. The variable holds for the whole process, and each new fixture sets it
        // again to its own folder.
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        QDir(home.path()).mkpath(QStringLiteral("config"));
        QFile dirs(home.filePath(QStringLiteral("config/user-dirs.dirs")));
        dirs.open(QIODevice::WriteOnly);
        dirs.write("XDG_DOCUMENTS_DIR=\"" + home.filePath(QStringLiteral("Documents")).toUtf8() + "\"\n");
        dirs.close();
        peer.setFallback(routes.handler());
        // The desk is looked up by its api, so it must be installed before the first call of
        // desk() or journal() below.
        JournalDesk::install(*api, std::make_unique<JournalDesk>(*api, std::make_unique<MoneyJournal>(folder.filePath(
                                                                           QStringLiteral("j.sqlite")))));
        desk().setReadBackDelays({});
        journal().setSetting(QStringLiteral("workstation"), QStringLiteral("CAISSE1"));
        desk().signIn(QStringLiteral("admin"));
        navigator.resize(1280, 800);
        // An empty page lies at the bottom of the stack, so popping a test's page still leaves one
        // to show.
        navigator.push(new QWidget);
        navigator.show();
    }
    ~DayCloseFixture()
    {
        // Pages hold references to the api and a callback into this fixture, so they go first,
        // while both still exist. The loop ends only because a deleted page leaves the navigator
        // and lowers its depth.
        while (navigator.depth() > 0)
            delete navigator.top();
        JournalDesk::install(*api, nullptr);
    }
    JournalDesk& desk() { return JournalDesk::of(*api); }
    MoneyJournal& journal() { return desk().journal(); }
    ReceiptDesk receipts()
    {
        // Stands in for the system's viewer: the address is noted in `opened` and reported as
        // opened. The callback captures `this`, so no page that holds this desk may outlive the
        // fixture.
        return ReceiptDesk{QStringLiteral("Moussa Koné"), [this](const QUrl& url) {
                               opened << url;
                               return true;
                           }};
    }

    // Writes one entry as the program would, begun first and then settled, and returns its number.
    // `Pending` is the state left by begin() alone, so nothing is settled for it.
    qint64 add(Kind kind, double amount, State state, const QString& manager = QStringLiteral("admin"))
    {
        JournalEntry facts;
        facts.kind = kind;
        facts.manager = manager;
        facts.service = api->baseUrl;
        facts.cardId = 3;
        facts.cardCode = QStringLiteral("A12");
        facts.clientName = QStringLiteral("Awa Diallo");
        facts.amount = amount;
        facts.sentAt = QDateTime::currentDateTime().addSecs(-120);
        const qint64 number = journal().begin(facts);
        if (state != State::Pending)
            journal().settle(number, state);
        return number;
    }
    // The amounts are chosen to be told apart in a text. Only the first two move the expected
    // cash, by 5000 - 1500 = 3500; the 7000 is still to be checked, and the 50000 belongs to
    // another manager, so finding it anywhere means the filter by manager failed.
    void seed()
    {
        add(Kind::Deposit, 5000, State::Recorded);
        add(Kind::Withdrawal, 1500, State::Recorded);
        add(Kind::Deposit, 7000, State::ToCheck);
        add(Kind::Deposit, 50000, State::Recorded, QStringLiteral("autre.responsable"));
    }
    JournalPage* openJournal()
    {
        auto* page = new JournalPage(*api, receipts());
        navigator.push(page);
        return page;
    }
};

// Sets the count of the denomination `label` on the page.
void count(DayClosePage* page, const QString& label, int quantity)
{
    // Fields are found by accessible name, so `label` must match to the character, including the
    // no-break space in "10 000".
    for (QSpinBox* field : page->countFields())
        if (field->accessibleName() == label) {
            field->setValue(quantity);
            return;
        }
    // QFAIL returns from this helper only: the test is marked failed, but its caller goes on to
    // the next line.
    QFAIL(qPrintable(label));
}

}

// The tests are private slots, which QTest finds and runs by itself. initTestCase runs once before
// them, and a failure there stops them all, so a machine without pdftotext gets one clear message.
class DayClosePageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        applyProgramTheme();
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("pdftotext is missing: scripts/setup installs poppler-utils");
    }
    void dayIsCountedAndClosedFromTheJournal();
    void secondCloseOfTheDayIsRefused();
    void closeChangedInItsFileIsNamedWhenTheJournalOpens();
    void serverListIsSetBesideTheJournal();
};

// From the journal screen: the day's figures of this manager only, the cash counted, a gap that needs
// its reason, the close asked once and numbered; then its PDF and CSV hold what was closed.
void DayClosePageTest::dayIsCountedAndClosedFromTheJournal()
{
    DayCloseFixture f;
    f.seed();
    JournalPage* journal = f.openJournal();
    QVERIFY(journal->chainLabel()->isHidden());
    QTest::mouseClick(journal->dayCloseButton(), Qt::LeftButton);
    auto* page = qobject_cast<DayClosePage*>(f.navigator.top());
    QVERIFY(page);
    // The screen writes its signs with a no-break space, and the minus is U+2212, not a hyphen; a
    // plain "-1500" would not match.
    QVERIFY(page->figuresLabel()->text().contains(QStringLiteral("+\u00a05000 FCFA")));
    QVERIFY(page->figuresLabel()->text().contains(QStringLiteral("\u2212\u00a01500 FCFA")));
    QVERIFY(!page->figuresLabel()->text().contains(QStringLiteral("50000")));
    QVERIFY(page->waitingLabel()->text().contains(QStringLiteral("7000 FCFA")));

    // Typed key by key, as a user would, so the page's own handling of input must bring the
    // figures up to date: 10000 + 5000 - 1500 = 13500.
    QTest::keyClicks(page->openingField(), QStringLiteral("10000"));
    QCOMPARE(page->close().expected(), 13500.0);
    QVERIFY(page->figuresLabel()->text().contains(QStringLiteral("13500 FCFA")));
    // 1 x 10000 + 3 x 1000 + 1 x 500 = 13500, exactly the expected cash, so the day can be closed
    // without a reason.
    count(page, QStringLiteral("Billet de 10\u00a0000"), 1);
    count(page, QStringLiteral("Billet de 1\u00a0000"), 3);
    count(page, QStringLiteral("Pièce de 500"), 1);
    QCOMPARE(page->countedLabel()->text(), QStringLiteral("13500 FCFA"));
    QCOMPARE(page->gapLabel()->text(), QStringLiteral("0 FCFA"));
    QVERIFY(page->closeButton()->isEnabled());
    // Two coins of 100 too many make 13700 counted against 13500 expected; the gap of +200 blocks
    // the close until a reason is given.
    count(page, QStringLiteral("Pièce de 100"), 2);
    QCOMPARE(page->gapLabel()->text(), QStringLiteral("+\u00a0200 FCFA"));
    QVERIFY(!page->closeButton()->isEnabled());
    QCOMPARE(page->problemLabel()->text(),
             QStringLiteral("Indiquez la raison de l’écart de caisse de 200 FCFA avant de clôturer."));
    // The reason begins with "=" on purpose. The PDF must show it as typed, while the CSV must put
    // an apostrophe before it, so that a spreadsheet reads text and not a formula.
    page->reasonField()->setText(QStringLiteral("=SOMME(A1) pièces d’un client"));
    QVERIFY(page->closeButton()->isEnabled());

    QTest::mouseClick(page->closeButton(), Qt::LeftButton);
    auto* question = f.navigator.window()->findChild<dialogs::Frame*>(QStringLiteral("closeQuestion"));
    QVERIFY(question);
    QCOMPARE(question->title(),
             QStringLiteral("Clôturer la journée du %1 ?").arg(QDate::currentDate().toString("dd/MM/yyyy")));
    QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(snack_bar::current(page), QStringLiteral("Journée close : clôture n° 1."));
    QVERIFY(page->titleLabel()->text().endsWith(QStringLiteral("Clôture n° 1")));
    QVERIFY(!page->openingField()->isEnabled());
    QVERIFY(page->closeButton()->isHidden());
    QCOMPARE(f.journal().closes().size(), std::size_t(1));

    // The A4 page and the roll, as the office reads them.
    QTest::mouseClick(page->pdfButton(), Qt::LeftButton);
    QCOMPARE(f.opened.size(), 1);
    const QString a4 = pdfText(f.opened[0].toLocalFile());
    // The check value is read from the journal and not from the page, which ties the printed paper
    // to the close as stored.
    for (const QString& wanted :
         {QStringLiteral("Arrêté de caisse"), QStringLiteral("Clôture n° 1"), QStringLiteral("Fond de caisse"),
          QStringLiteral("10000 FCFA"), QStringLiteral("Encaisse attendue"), QStringLiteral("13500 FCFA"),
          QStringLiteral("Total compté"), QStringLiteral("13700 FCFA"), QStringLiteral("+ 200 FCFA"),
          QStringLiteral("=SOMME(A1) pièces d’un client"), QStringLiteral("treize mille sept cents francs CFA"),
          QStringLiteral("Signature du responsable"), QStringLiteral("Moussa Koné (admin)"),
          QStringLiteral("Poste : CAISSE1"), f.journal().closes()[0].checkValue})
        QVERIFY2(a4.contains(wanted), qPrintable(wanted + QStringLiteral(" not in:\n") + a4));
    QVERIFY(!a4.contains(QStringLiteral("Projet")));
    QTest::mouseClick(page->rollButton(), Qt::LeftButton);
    QCOMPARE(f.opened.size(), 2);
    QVERIFY(f.opened[1].toLocalFile().endsWith(QStringLiteral("_n1_80mm.pdf")));
    const QString roll = pdfText(f.opened[1].toLocalFile());
    QVERIFY(roll.contains(QStringLiteral("Clôture n° 1")) && roll.contains(QStringLiteral("+ 200 FCFA")));

    // Through the preview, as it prints.
    QTest::mouseClick(page->previewButton(), Qt::LeftButton);
    ReceiptDialog* preview = f.navigator.window()->findChild<ReceiptDialog*>();
    QVERIFY(preview);
    QCOMPARE(preview->title(), QStringLiteral("Arrêté de caisse"));
    // The rectangle is an A4 sheet at 300 dots per inch (210 mm gives 2480, 297 mm gives 3508);
    // the whole statement must fit on one.
    QCOMPARE(preview->document().pageCount(QRectF(0, 0, 2480, 3508)), 1);
    QTest::mouseClick(preview->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(snack_bar::current(page).startsWith(QStringLiteral("Arrêté de caisse enregistré : ")));
    QCOMPARE(f.opened.size(), 3);
    QVERIFY(pdfText(f.opened[2].toLocalFile()).contains(QStringLiteral("Écart + 200 FCFA")));

    const QString csvPath = page->saveCsv();
    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    // The UTF-8 byte order mark lets spreadsheets read the accents. It is three bytes long, hence
    // mid(3) below, without which the first row would not compare equal.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList rows = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    // Whole rows are compared, not parts of them, so an extra field or a thousands separator
    // fails. Withdrawals carry a plain hyphen here, unlike on the screen.
    for (const QString& wanted :
         {QStringLiteral("Clôture;1"), QStringLiteral("Fond de caisse;;10000"), QStringLiteral("Dépôts;1;5000"),
          QStringLiteral("Retraits;1;-1500"), QStringLiteral("Encaisse attendue;;13500"),
          QStringLiteral("Total à vérifier;1;7000"), QStringLiteral("Pièce de 100;2;200"), QStringLiteral("Écart;;200"),
          QStringLiteral("Raison de l’écart;'=SOMME(A1) pièces d’un client")})
        QVERIFY2(rows.contains(wanted), qPrintable(wanted));
}

// Two screens of the same day (two windows, or one left open): the second close is refused in
// French, and the day stays closed as the first made it.
void DayClosePageTest::secondCloseOfTheDayIsRefused()
{
    DayCloseFixture f;
    f.seed();
    // Both pages are built before either closes, so the second still shows an open day when the
    // first one's close is written.
    auto* first = new DayClosePage(*f.api, f.receipts(), QDate::currentDate());
    auto* second = new DayClosePage(*f.api, f.receipts(), QDate::currentDate());
    f.navigator.push(second);
    f.navigator.push(first);
    // Nothing is counted, so the gap is 0 - 3500 and a reason is required. closeNow() is called
    // directly, without the question the button asks.
    first->reasonField()->setText(QStringLiteral("Fond non compté"));
    QVERIFY(first->closeNow());
    f.navigator.pop();
    // With a reason given, the gap no longer stands in the way, and the refusal can only come from
    // the day being closed already.
    second->reasonField()->setText(QStringLiteral("Deuxième essai"));
    QVERIFY(!second->closeNow());
    const QString refusal =
        QStringLiteral("La journée du %1 est déjà close (clôture n° 1) : une journée close ne se rouvre pas. "
                       "Une correction ira dans l’arrêté du jour suivant.")
            .arg(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    QCOMPARE(second->problemLabel()->text(), refusal);
    QCOMPARE(snack_bar::current(second), refusal);
    QCOMPARE(f.journal().closes().size(), std::size_t(1));
    // Opened again, the day shows as it was closed.
    auto* again = new DayClosePage(*f.api, f.receipts(), QDate::currentDate());
    f.navigator.push(again);
    QCOMPARE(again->close().number, qint64(1));
    QCOMPARE(again->close().reason, QStringLiteral("Fond non compté"));
    QVERIFY(again->closeButton()->isHidden());
}

// The journal screen checks the chain each time it opens: a close changed by hand in its file (its
// triggers dropped, with sqlite3) is named by its number.
void DayClosePageTest::closeChangedInItsFileIsNamedWhenTheJournalOpens()
{
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        QFAIL("sqlite3 is missing: scripts/setup installs it");
    DayCloseFixture f;
    f.seed();
    // With no opening cash and nothing counted, the gap is 0 - 3500 = -3500. The SQL below
    // searches for this very number, so a change to the amounts in seed() must be carried over
    // there.
    DayClose close = DayClose::of(f.journal(), QStringLiteral("admin"), QDate::currentDate());
    close.reason = QStringLiteral("Fond non compté");
    QVERIFY(close.close(f.journal(), QStringLiteral("CAISSE1")).close);
    QVERIFY(f.openJournal()->chainLabel()->isHidden());
    f.navigator.pop();

    QProcess run;
    // Run as a separate process on the file the fixture still has open. Exit code 0 shows that the
    // statements ran, not that replace() found its text; the label checked at the end shows that.
    run.start(QStringLiteral("sqlite3"),
              {f.journal().filePath, QStringLiteral("DROP TRIGGER closes_are_fixed; UPDATE closes SET facts = "
                                                    "replace(facts, '\"ecart\":-3500', '\"ecart\":0');")});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);
    JournalPage* journal = f.openJournal();
    QVERIFY(!journal->chainLabel()->isHidden());
    QCOMPARE(journal->chainLabel()->text(), QStringLiteral("La clôture n° 1 a été modifiée en dehors du programme."));
}

QTEST_MAIN(DayClosePageTest)
#include "day_close_page_test.moc"

// The day's card operations of this manager as the server lists them, beside the journal's: another
// operator's do not count, what only the server holds is named; a list that cannot be read says so.
void DayClosePageTest::serverListIsSetBesideTheJournal()
{
    DayCloseFixture f;
    f.seed();
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // Builds one operation in the server's JSON. %4 appears twice, so card 9 gives both the id 9
    // and the code "A9". Each arg() fills the lowest marker left, so the calls must follow the
    // markers' order.
    const auto operation = [&today](int id, const char* type, int amount, int card, const char* who) {
        return QStringLiteral(R"({"id":%1,"type":"%2","amount":%3,"interest":0,"client":"Awa Diallo","client_id":7,)"
                              R"("card_id":%4,"card_code":"A%4","group":null,"status":"EN_ATTENTE",)"
                              R"("date":"%5T16:30:00","operator":"%6"})")
            .arg(id)
            .arg(QLatin1String(type))
            .arg(amount)
            .arg(card)
            .arg(today, QString::fromUtf8(who));
    };
    // Operator names are matched to the name given by receipts(), not to the sign-in "admin". That
    // leaves 31, 32 and 34: two deposits of 5000 + 2500 = 7500 on the server against one of 5000
    // in the journal, and 34 is the one the journal lacks.
    const QString list = QStringLiteral("{\"operations\":[") + operation(31, "DEPOT", 5000, 3, "Moussa Koné") + u','
                         + operation(32, "RETRAIT", 1500, 3, "Moussa Koné") + u','
                         + operation(33, "DEPOT", 50000, 3, "Autre Responsable") + u','
                         + operation(34, "DEPOT", 2500, 9, "Moussa Koné") + QStringLiteral("]}");
    f.routes.standing["/api/tontine/admin/operations"] = ScriptedPeer::json(200, list.toUtf8());
    auto* page = new DayClosePage(*f.api, f.receipts(), QDate::currentDate());
    f.navigator.push(page);
    QTest::mouseClick(page->compareButton(), Qt::LeftButton);
    QTRY_VERIFY2(page->serverLabel()->text().contains(QStringLiteral("Sur le serveur")),
                 qPrintable(page->serverLabel()->text()));
    // The label holds HTML. Turned into plain text with its white space collapsed, the table's
    // cells follow each other on one line and can be searched as a phrase.
    QTextDocument shown;
    shown.setHtml(page->serverLabel()->text());
    const QString text = shown.toPlainText().simplified();
    for (const QString& wanted :
         {QStringLiteral("Journal Serveur Dépôts 1 · 5000 FCFA 2 · 7500 FCFA"),
          QStringLiteral("Retraits 1 · 1500 FCFA 1 · 1500 FCFA"),
          QStringLiteral("Sur le serveur, inconnue du journal : Dépôt de 2500 FCFA, carte A9, Awa Diallo, à 16:30 "
                         "(opération n° 34)."),
          QStringLiteral("ne sont pas comparés")})
        QVERIFY2(text.contains(wanted), qPrintable(wanted + QStringLiteral("\nnot in: ") + text));
    QVERIFY(!text.contains(QStringLiteral("50000")));
    QVERIFY(page->compareButton()->isEnabled());

    // The same route now answers 403, and the server's own message must reach the label in place
    // of the earlier table.
    f.routes.standing["/api/tontine/admin/operations"] =
        ScriptedPeer::json(403, R"({"error":"Accès réservé aux responsables."})");
    QTest::mouseClick(page->compareButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(page->serverLabel()->text(),
                              QStringLiteral("Liste du serveur indisponible : Accès réservé aux responsables."), 15000);
}
