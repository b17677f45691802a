/*
 * Drives the manager's client card and direct loan pages through their real widgets, against a
 * scripted peer that records requests and gives the answers a test has set. A page test makes its
 * own fixture, sets its answers, pushes a page and clicks; answers must be set before the action
 * that sends the request. Results arrive later, so they are awaited with the QTRY macros. The
 * tests on writes count the POST requests, because a second one would record the money twice. The
 * folder for receipts, the list of opened files and the receipt desk are shared by the whole
 * class.
 */
#include "../manager_pages_fixture.h"
#include "journal/journal_desk.h"
#include "journal/money_journal.h"
#include "manager/card_tiles/card_tile_list.h"
#include "manager/card_tiles/card_tile_model.h"
#include "manager/client_cards/admin_card_operations_page.h"
#include "manager/client_cards/admin_client_cards_page.h"
#include "manager/client_cards/card_operation_dialog.h"
#include "manager/client_cards/client_record_pages.h"
#include "manager/direct_loans/direct_loans_page.h"
#include "manager/direct_loans/open_direct_loan_dialog.h"
#include "manager/direct_loans/repayment_dialog.h"
#include "manager/receipt_desk/receipt_dialog.h"
#include "manager/receipt_desk/receipt_numbering.h"
#include "manager/receipt_desk/receipt_offer.h"
#include "manager/typed_number.h"
#include "outcome.h"
#include "receipts/receipt_page.h"
#include "ui/api_error.h"
#include "ui/app_bar.h"
#include "ui/async_view.h"
#include "ui/busy_button.h"
#include "ui/calendar_view.h"
#include "ui/chip.h"
#include "ui/date_range_picker.h"
#include "ui/snack_bar.h"
#include "ui/text_field.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace {

// These paths carry no query. The tests count loans reads by the bare path and look at the
// recorded target when the filters matter.
const QByteArray operationsPath = "/api/tontine/admin/operations";
const QByteArray loansPath = "/api/tontine/admin/direct-loans";
// Holds the id of runningLoan(); change both together, or the scripted answers no longer meet the
// request of the repayment dialog.
const QByteArray repaymentPath = "/api/tontine/admin/direct-loans/41/repayments";

// Handed straight to repay(), so the repayment tests do not depend on what the loans list was
// answered.
Json runningLoan()
{
    return Json::parse(R"({"id":41,"code":"DL-0041","principal":20000.0,"contract_date":"2026-01-05","remaining":12000.0,
                           "due_date":"2026-03-05","status":"EN_COURS"})");
}

// The values a test types into a dialog; a null text leaves the field's start text.
struct Typed {
    // QString() and "" differ here: with a null fee the dialog keeps its start text 5000, with an
    // empty one the field is cleared.
    QString amount;
    QString interest;
    QString fee;
    // Index in the dialog's list of interest modes: 0 is FIXE, 1 is POURCENTAGE. It has no "leave
    // as is" value and is set each time a direct loan dialog is opened.
    int mode = 0;
    QString contract;
    QString due;

    // Leaves fee, contract date and due date null, so a direct loan keeps the start values of its
    // dialog and can be sent as it stands.
    static Typed amountOnly(const QString& amount, const QString& interest = QString())
    {
        Typed typed;
        typed.amount = amount;
        typed.interest = interest;
        return typed;
    }
};

void typeInto(TextField* field, const QString& text)
{
    // Deposits and withdrawals have no interest field and pass null here. The check is isNull()
    // and not isEmpty(), because an empty text must still clear the field.
    if (field && !text.isNull())
        field->edit()->setText(text);
}

// Opens the dialog of `kind` ("DEPOT", "RETRAIT", "PRET", "OPEN", "REPAY") on its page, given `desk`,
// and types.
ActionDialog* openDialog(ManagerPagesFixture& f, const QString& kind, const Typed& typed, const ReceiptDesk& desk = {})
{
    if (kind == u"OPEN" || kind == u"REPAY") {
        auto* page = f.push(new DirectLoansPage(*f.api, ManagerPagesFixture::client(), desk));
        // The first load has to be over before a test counts the reads of the list; otherwise that
        // load could be taken for a reload. On a timeout the null result reaches the caller's
        // check of the dialog.
        if (!QTest::qWaitFor([page] { return !page->view()->isLoading(); }))
            return nullptr;
        if (kind == u"REPAY") {
            // The loan comes from here and not from the list on the page, so the list may be
            // empty.
            RepaymentDialog* dialog = page->repay(runningLoan());
            typeInto(dialog->amountField(), typed.amount);
            return dialog;
        }
        OpenDirectLoanDialog* dialog = page->openLoan();
        typeInto(dialog->principalField(), typed.amount);
        typeInto(dialog->feeField(), typed.fee);
        dialog->modeBox()->setCurrentIndex(typed.mode);
        typeInto(dialog->interestField(), typed.interest);
        typeInto(dialog->contractDateField(), typed.contract);
        typeInto(dialog->dueDateField(), typed.due);
        return dialog;
    }
    auto* page =
        f.push(new AdminCardOperationsPage(*f.api, ManagerPagesFixture::client(), ManagerPagesFixture::card(), desk));
    // The kind is also the "type" sent to the service. Nothing is awaited first, as the page shows
    // the card record it was given.
    CardOperationDialog* dialog = page->createOperation(kind);
    typeInto(dialog->amountField(), typed.amount);
    typeInto(dialog->interestField(), typed.interest);
    return dialog;
}

// The request that confirming the dialog of `kind` sends.
QByteArray postFor(const QString& kind)
{
    // Gives method, blank and path, the form in which answers are scripted. The three card kinds
    // share one path and differ only in the body.
    return "POST " + (kind == u"OPEN" ? loansPath : kind == u"REPAY" ? repaymentPath : operationsPath);
}

// Reads the line edits in the order of the widget tree, so two lists taken from the same dialog
// can be compared field by field.
QStringList fieldTexts(const ActionDialog* dialog)
{
    QStringList result;
    for (const QLineEdit* field : dialog->content()->findChildren<QLineEdit*>())
        result << field->text();
    return result;
}

// Waits until the loans page on top has taken in its latest answer, so that nothing is left in flight.
void settleLoans(ManagerPagesFixture& f)
{
    // Call this only with the loans page on top, that is after OPEN or REPAY. A failed check
    // returns from this helper alone: the test is marked as failed but its remaining lines still
    // run.
    auto* page = qobject_cast<DirectLoansPage*>(f.navigator.top());
    QVERIFY(page);
    QTRY_VERIFY(!page->view()->isLoading());
}

QStringList texts(const QList<QLabel*>& labels)
{
    QStringList result;
    for (const QLabel* label : labels)
        result << label->text();
    return result;
}

}

// Qt Test runs initTestCase() first and then the slots in the order of their declaration. A slot
// ending in _data fills the table for the one named without that ending, which then runs once per
// row.
class ClientCardsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        applyProgramTheme();
        // Receipts go to a Documents folder of the test's own.
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        QDir(home.path()).mkpath(QStringLiteral("config"));
        // On Linux desktops Qt reads the place of the Documents folder from this file in the
        // configuration folder, hence the redirection above and the entry written here.
        QFile dirs(home.filePath(QStringLiteral("config/user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + home.filePath(QStringLiteral("Documents")).toUtf8() + "\"\n");
        dirs.close();
        // Checked before any receipt is made: if the redirection failed, receipts would land in
        // the Documents folder of whoever runs the tests. A failure here keeps the other slots
        // from running.
        QCOMPARE(ReceiptDialog::folder(), home.filePath(QStringLiteral("Documents")));
        // The second member replaces the opening of a saved file: it notes the address and reports
        // success, so no viewer is started during the tests.
        desk = ReceiptDesk{QStringLiteral("Moussa Koné"), [this](const QUrl& file) {
                               opened.append(file);
                               return true;
                           }};
    }
    void numberReading_data();
    void numberReading();
    void wireBytes_data();
    void wireBytes();
    void nothingSent_data();
    void nothingSent();
    void cardTiles_data();
    void cardTiles();
    void clientCardsPageFrame();
    void cardsInHandShowAtOnceThenRefresh_data();
    void cardsInHandShowAtOnceThenRefresh();
    void cardOperationsPage();
    void loanList_data();
    void loanList();
    void statusMenuAndPeriodPicker();
    void openButtonSitsUnderADialogsBackdrop();
    void popupsAreOpaque();
    void newestLoadWins();
    void refusalKeepsDialogAsTyped_data();
    void refusalKeepsDialogAsTyped();
    void unknownOutcome_data();
    void unknownOutcome();
    void refusedConnectionKeepsDialogSilently();
    void journalRecordsEachWriteFirst();
    void unknownOutcomeEndsWithTheReadBacksVerdict();
    void dialogClosedWhileSending_data();
    void dialogClosedWhileSending();
    void doubleClickSendsOnce_data();
    void doubleClickSendsOnce();
    void receiptOfARecordedOperation_data();
    void receiptOfARecordedOperation();
    void receiptPrintAndUnwritableFolder();
    void enterInAFieldSendsOnce_data();
    void enterInAFieldSendsOnce();
    void openDialogStartTexts();
    void doubleClickOpensAndStays();
    void pagesClosedWhileWaiting_data();
    void pagesClosedWhileWaiting();

private:
    // Lives as long as the test object and is removed with it, so receipts saved by one test are
    // still there for the next.
    QTemporaryDir home;
    // Filled by the function in the receipt desk. It outlives a single test, so a test that checks
    // it clears it first.
    QList<QUrl> opened;
    // The signed-in manager's, as the pages that offer receipts are given it.
    ReceiptDesk desk;
};

// A text that is not wholly a number reads as 0.0 and not as an error. The dialogs can then refuse
// bad and zero amounts alike, as nothingSent() shows.
void ClientCardsTest::numberReading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("whole") << "5000" << 5000.0;
    QTest::newRow("blanks around") << " \t2500 " << 2500.0;
    QTest::newRow("decimal point") << "12.5" << 12.5;
    QTest::newRow("exponent") << "2.5e3" << 2500.0;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("plus sign") << "+7" << 7.0;
    // The sign is kept: reading does not judge the value, which is left to each dialog.
    QTest::newRow("negative") << "-100" << -100.0;
    // A decimal comma is refused as a whole, so "1,5" becomes neither 1.5 nor 1. The same goes for
    // a blank between thousands.
    QTest::newRow("comma") << "1,5" << 0.0;
    QTest::newRow("grouped") << "1 000" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("text") << "abc" << 0.0;
    QTest::newRow("inf") << "inf" << 0.0;
    QTest::newRow("nan") << "nan" << 0.0;
    // Too large for a double, whose range ends near 1.8e308; the result is 0 and not infinity.
    QTest::newRow("overflow") << "1e400" << 0.0;
    QTest::newRow("hexadecimal") << "0x10" << 0.0;
    QTest::newRow("trailing text") << "12abc" << 0.0;
    // A digit of another script, which counts as a digit in Unicode but must not be read as 3.
    QTest::newRow("other digits") << QString::fromUtf8("٣") << 0.0;
}

void ClientCardsTest::numberReading()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    // QCOMPARE allows doubles a relative tolerance; for an expected 0.0 that leaves only zero
    // itself.
    QCOMPARE(typed_number::read(text), value);
}

// clang-format off
void ClientCardsTest::wireBytes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("interest");
    QTest::addColumn<QString>("fee");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("contract");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");
    // A null text, so the field keeps what the dialog put there. Rows that want a field emptied
    // use "" instead.
    const QString none;
    QTest::newRow("deposit") << "DEPOT" << "5000" << none << none << 0 << none << operationsPath
                             << QByteArray(R"({"type":"DEPOT","client_id":7,"card_id":3,"amount":5000.0,"interest":0.0})");
    // The blanks around the amount must not reach the service. The dialog has no interest field,
    // yet the body still carries an interest of 0.0.
    QTest::newRow("withdrawal") << "RETRAIT" << " 1500.5 " << none << none << 0 << none << operationsPath
                                << QByteArray(R"({"type":"RETRAIT","client_id":7,"card_id":3,"amount":1500.5,"interest":0.0})");
    QTest::newRow("loan with interest") << "PRET" << "10000" << "1500" << none << 0 << none << operationsPath
                                        << QByteArray(R"({"type":"PRET","client_id":7,"card_id":3,"amount":10000.0,"interest":1500.0})");
    // Clearing the start text "0" still sends 0.0 and does not hold the loan back.
    QTest::newRow("loan, interest emptied") << "PRET" << "10000" << "" << none << 0 << none << operationsPath
                                            << QByteArray(R"({"type":"PRET","client_id":7,"card_id":3,"amount":10000.0,"interest":0.0})");
    // A negative interest on a card loan is sent as typed, whereas a direct loan with one is held
    // back, as nothingSent() checks.
    QTest::newRow("loan, negative interest") << "PRET" << "2.5e3" << "-3" << none << 0 << none << operationsPath
                                             << QByteArray(R"({"type":"PRET","client_id":7,"card_id":3,"amount":2500.0,"interest":-3.0})");
    // The cleared fee goes out as 0.0; the start value of 5000 must not come back.
    QTest::newRow("direct loan, fee cleared") << "OPEN" << "5000" << "10" << "" << 0 << "2026-01-05" << loansPath
        << QByteArray(R"({"client_id":7,"principal":5000.0,"opening_fee":0.0,"interest_mode":"FIXE","interest_value":10.0,)"
                      R"("contract_date":"2026-01-05","due_date":"2026-02-04","notes":null})");
    // Shows two things at once: a negative fee is passed on as typed, and blanks around the
    // contract date are cut off.
    QTest::newRow("direct loan, negative fee") << "OPEN" << "5000" << "10" << "-100" << 0 << " 2026-01-05 " << loansPath
        << QByteArray(R"({"client_id":7,"principal":5000.0,"opening_fee":-100.0,"interest_mode":"FIXE","interest_value":10.0,)"
                      R"("contract_date":"2026-01-05","due_date":"2026-02-04","notes":null})");
    QTest::newRow("direct loan, interest empty") << "OPEN" << "5000" << "" << "5000" << 0 << "2026-01-05" << loansPath
        << QByteArray(R"({"client_id":7,"principal":5000.0,"opening_fee":5000.0,"interest_mode":"FIXE","interest_value":0.0,)"
                      R"("contract_date":"2026-01-05","due_date":"2026-02-04","notes":null})");
    // Mode index 1 changes only the name of the mode; the 2.5 is sent as typed and is not turned
    // into an amount.
    QTest::newRow("direct loan, percentage") << "OPEN" << "80000" << "2.5" << "5000" << 1 << "2026-01-05" << loansPath
        << QByteArray(R"({"client_id":7,"principal":80000.0,"opening_fee":5000.0,"interest_mode":"POURCENTAGE","interest_value":2.5,)"
                      R"("contract_date":"2026-01-05","due_date":"2026-02-04","notes":null})");
    // A contract date of blanks is sent as an empty string. The due date is treated otherwise:
    // without one nothing is sent.
    QTest::newRow("direct loan, contract date empty") << "OPEN" << "5000" << "0" << "5000" << 0 << "  " << loansPath
        << QByteArray(R"({"client_id":7,"principal":5000.0,"opening_fee":5000.0,"interest_mode":"FIXE","interest_value":0.0,)"
                      R"("contract_date":"","due_date":"2026-02-04","notes":null})");
    QTest::newRow("repayment") << "REPAY" << " 2500 " << none << none << 0 << none << repaymentPath
                               << QByteArray(R"({"amount":2500.0})");
}
// clang-format on

void ClientCardsTest::wireBytes()
{
    QFETCH(QString, kind);
    QFETCH(QString, amount);
    QFETCH(QString, interest);
    QFETCH(QString, fee);
    QFETCH(int, mode);
    QFETCH(QString, contract);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    ManagerPagesFixture f;
    // The due date is typed with blanks around it in every row; the dialogs without that field
    // ignore it. The expected bodies hold it without the blanks.
    QPointer<ActionDialog> dialog =
        openDialog(f, kind, Typed{amount, interest, fee, mode, contract, QStringLiteral(" 2026-02-04 ")});
    QVERIFY(dialog);
    // Taken after the dialog opened, when the first load of the loans page is over, so a later
    // difference comes from a reload.
    const int loadsBefore = int(f.requests("GET", loansPath).size());
    QTest::mouseClick(dialog->confirm(), Qt::LeftButton);
    QTRY_COMPARE(f.posts().size(), 1);
    const RecordedRequest sent = f.posts().first();
    QCOMPARE(sent.target, target);
    // Compared byte for byte and not as parsed JSON: the order of the keys and the form 5000.0
    // instead of 5000 are part of what is checked.
    QCOMPARE(sent.body, body);
    QCOMPARE(sent.header("content-type"), QByteArray("application/json; charset=utf-8"));

    // Success closes the dialog: a card operation says so, a loan dialog reloads the list and says so.
    QTRY_VERIFY(!dialog || dialog->isClosing());
    if (kind == u"OPEN" || kind == u"REPAY") {
        // One reload and no more: QTRY_COMPARE waits for the request, which goes out only once the
        // answer to the write is in.
        QTRY_COMPARE(f.requests("GET", loansPath).size(), loadsBefore + 1);
        settleLoans(f);
        QCOMPARE(f.snack(),
                 kind == u"OPEN" ? QStringLiteral("Prêt direct ouvert.") : QStringLiteral("Remboursement enregistré."));
    } else {
        QTRY_COMPARE(f.snack(), QStringLiteral("Opération enregistrée."));
        auto* page = qobject_cast<AdminCardOperationsPage*>(f.navigator.top());
        QVERIFY(page);
        // The balance is the same for a deposit, a withdrawal and a loan: the page does not add or
        // subtract the operation itself.
        QCOMPARE(page->balanceLabel()->text(), QStringLiteral("Solde : 15000 FCFA"));
    }
    // Counted again at the end, after the follow-up work, to catch a write that was sent a second
    // time.
    QCOMPARE(f.posts().size(), 1);
}

// clang-format off
void ClientCardsTest::nothingSent_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("interest");
    QTest::addColumn<QString>("due");
    const QString none;
    const QStringList kinds{"DEPOT", "PRET", "OPEN", "REPAY"};
    // Texts that read as 0 or as a negative number, so each stops at the same rule: the amount
    // must be above zero. With four kinds this makes 28 rows.
    const QStringList amounts{"0", "-5", "abc", "", "1,5", "1 000", "inf"};
    for (const QString& kind : kinds)
        for (const QString& amount : amounts)
            QTest::addRow("%s amount '%s'", qPrintable(kind), qPrintable(amount)) << kind << amount << none << none;
    // Blanks count as no date. The amount is valid here, so it is the date alone that holds the
    // loan back.
    QTest::newRow("direct loan, blank due date") << "OPEN" << "5000" << none << "   ";
    QTest::newRow("direct loan, due date cleared") << "OPEN" << "5000" << none << "";
    QTest::newRow("direct loan, negative interest") << "OPEN" << "5000" << "-1" << none;
}
// clang-format on

void ClientCardsTest::nothingSent()
{
    QFETCH(QString, kind);
    QFETCH(QString, amount);
    QFETCH(QString, interest);
    QFETCH(QString, due);
    ManagerPagesFixture f;
    // A null due date leaves the start text in place, so the rows about amounts cannot pass merely
    // because a date is missing.
    QPointer<ActionDialog> dialog = openDialog(f, kind, Typed{amount, interest, QString(), 0, QString(), due});
    QVERIFY(dialog);
    // Clicked twice: the first attempt must neither send nor leave the button in a state where the
    // next one behaves differently.
    QTest::mouseClick(dialog->confirm(), Qt::LeftButton);
    QTest::mouseClick(dialog->confirm(), Qt::LeftButton);
    QVERIFY(!dialog->isSending());
    // A request that went out would reach the peer before this read, sent afterwards, is answered.
    finish(f.api->adminDirectLoans(7));
    QCOMPARE(f.posts().size(), 0);
    QVERIFY(dialog && !dialog->isClosing() && dialog->isVisible());
    QVERIFY(dialog->confirm()->isEnabled());
    // The dialog does not say why it sent nothing; it just stays open and usable.
    QCOMPARE(f.snack(), QString());
}

// clang-format off
void ClientCardsTest::cardTiles_data()
{
    QTest::addColumn<QByteArray>("card");
    // Rows with false leave their remaining texts empty, as the test returns before it reads them.
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QStringList>("facts");
    QTest::addColumn<QString>("footer");
    QTest::newRow("own card, every key")
        << QByteArray(R"({"id":1,"client_id":7,"name":"Épargne","group":null,"code":"A12","balance":15000.0,"mise":500.0,)"
                      R"("position":3,"card_count":5,"configured_card_count":12,"account_type":"Standard","periodicite_mise":"Journalière"})")
        << true << "Épargne" << "Code : A12" << "15000 FCFA" << QStringList{"500 FCFA", "3", "5 / 12"}
        << "Compte : Standard · Périodicité : Journalière";
    // Belongs to client 7 through the member list although its owner is 9. Without a name the
    // title starts with "Carte", and missing numbers read as 0.
    QTest::newRow("group member, bare record")
        << QByteArray(R"({"id":2,"client_id":9,"group":"Tontine A","group_member_ids":[4,7]})") << true
        << "Carte · Groupe : Tontine A" << "Code : Non attribué" << "0 FCFA" << QStringList{"0 FCFA", "0", "0"} << "";
    // An id written as 7.0 equals 7. A configured count of 0 is left out, so the fact reads "5"
    // and not "5 / 0".
    QTest::newRow("owner as a real") << QByteArray(R"({"id":3,"client_id":7.0,"card_count":5,"configured_card_count":0})")
                                     << true << "Carte" << "Code : Non attribué" << "0 FCFA"
                                     << QStringList{"0 FCFA", "0", "5"} << "";
    QTest::newRow("member as a real") << QByteArray(R"({"id":4,"client_id":9,"group_member_ids":[7.0],"card_count":5})")
                                      << true << "Carte" << "Code : Non attribué" << "0 FCFA"
                                      << QStringList{"0 FCFA", "0", "5"} << "";
    // The text "7" is not the number 7: ids are compared as numbers and no text is converted.
    QTest::newRow("owner as text") << QByteArray(R"({"id":5,"client_id":"7"})") << false << "" << "" << ""
                                   << QStringList{} << "";
    QTest::newRow("member as text") << QByteArray(R"({"id":6,"client_id":9,"group_member_ids":["7"]})") << false << ""
                                    << "" << "" << QStringList{} << "";
    // A null member list must be read as no members and not stop the reading of the card.
    QTest::newRow("another client's") << QByteArray(R"({"id":7,"client_id":8,"group_member_ids":null})") << false << ""
                                      << "" << "" << QStringList{} << "";
    // Halves are rounded away from zero: 2500.5 becomes 2501 and -2.5 becomes -3. With only a
    // periodicity, the footer keeps the label of the account with nothing after it.
    QTest::newRow("rounding, periodicity only")
        << QByteArray(R"({"id":8,"client_id":7,"name":"Carnet","balance":2500.5,"mise":-2.5,"position":"B","periodicite_mise":"Mensuelle"})")
        << true << "Carnet" << "Code : Non attribué" << "2501 FCFA" << QStringList{"-3 FCFA", "B", "0"}
        << "Compte :  · Périodicité : Mensuelle";
    // Text and null count as 0 in an amount. With only an account, the footer ends there and has
    // no empty part for the periodicity.
    QTest::newRow("balance not a number, account only")
        << QByteArray(R"({"id":9,"client_id":7,"balance":"beaucoup","mise":null,"code":null,"account_type":"Épargne"})")
        << true << "Carte" << "Code : Non attribué" << "0 FCFA" << QStringList{"0 FCFA", "0", "0"} << "Compte : Épargne";
}
// clang-format on

void ClientCardsTest::cardTiles()
{
    QFETCH(QByteArray, card);
    QFETCH(bool, shown);
    QFETCH(QString, title);
    QFETCH(QString, code);
    QFETCH(QString, balance);
    QFETCH(QStringList, facts);
    QFETCH(QString, footer);
    ManagerPagesFixture f;
    f.answer("GET /api/tontine/admin/cards", ScriptedPeer::json(200, R"({"cards":[)" + card + "]}"));
    auto* page = f.push(new AdminClientCardsPage(*f.api, ManagerPagesFixture::client()));
    QTRY_VERIFY(page->view()->content());
    QWidget* content = page->view()->content();
    const QStringList labels = texts(content->findChildren<QLabel*>());
    QVERIFY(labels.contains(QStringLiteral("Sélectionnez une carte pour effectuer une opération.")));
    QVERIFY(content->findChild<QPushButton*>()->text() == QStringLiteral("Compte prêt direct"));
    // The line about no active card and the tile list exclude each other, so exactly one of them
    // is expected.
    QCOMPARE(labels.contains(QStringLiteral("Aucune carte active pour ce client.")), !shown);
    if (!shown) {
        QVERIFY(!page->tileList());
        return;
    }
    QVERIFY(page->tileList());
    QCOMPARE(page->tileList()->tiles()->rowCount(), 1);
    const CardTile& tile = page->tileList()->tiles()->tile(0);
    QCOMPARE(tile.title, title);
    QCOMPARE(tile.subtitle, code);
    QCOMPARE(tile.amount, balance);
    QStringList values;
    for (const CardTile::Fact& fact : tile.facts)
        values << fact.value;
    QCOMPARE(values, facts);
    // The three labels are joined into one text, which checks their wording and their order in a
    // single comparison.
    QCOMPARE(tile.facts[0].label + tile.facts[1].label + tile.facts[2].label, QStringLiteral("MisePositionCartes"));
    QCOMPARE(tile.footer, footer);
    // A screen reader hears the tile's texts in reading order, on one line.
    const QString said = page->tileList()->tiles()->index(0).data(Qt::AccessibleTextRole).toString();
    QVERIFY2(said.startsWith(title + ", " + code + ", ") && said.contains(", Mise : " + facts[0] + ", ")
                 && !said.contains('\n'),
             qPrintable(said));
}

void ClientCardsTest::cardsInHandShowAtOnceThenRefresh_data()
{
    // An empty text stands for a failed read: the test then answers with a 500.
    QTest::addColumn<QByteArray>("fresh");
    QTest::addColumn<QList<int>>("shownAfter");
    // Says whether the list widget is replaced. Keeping it when nothing changed for this client
    // leaves what is on screen undisturbed.
    QTest::addColumn<bool>("madeAgain");
    // A deposit elsewhere changed the balance, and the client joined a group's card.
    QTest::newRow("changed") << QByteArray(R"({"cards":[{"id":11,"client_id":7,"balance":600},)"
                                           R"({"id":12,"client_id":8},{"id":13,"group_member_ids":[7]}]})")
                             << QList<int>{11, 13} << true;
    // Another client's card changed: the client's tiles are left as they are.
    QTest::newRow("the same for this client")
        << QByteArray(R"({"cards":[{"id":11,"client_id":7,"balance":100},{"id":12,"client_id":8,"balance":9}]})")
        << QList<int>{11} << false;
    // The server fails the read: what was in hand stays, with no error view.
    QTest::newRow("fresh read fails") << QByteArray() << QList<int>{11} << false;
}

// Opened with the company's card list in hand, the page shows the client's cards from it at once,
// reads the list again, and updates the tiles only when the client's cards changed.
void ClientCardsTest::cardsInHandShowAtOnceThenRefresh()
{
    QFETCH(QByteArray, fresh);
    QFETCH(QList<int>, shownAfter);
    QFETCH(bool, madeAgain);
    ManagerPagesFixture f;
    // Holding the answer keeps the page in the state between its opening and the fresh read, so
    // that state can be checked at leisure.
    f.answer("GET /api/tontine/admin/cards", ScriptedPeer::hold());
    // Only the array is passed on, without the object around it. Card 12 belongs to client 8 and
    // must be filtered out here as in a fresh read.
    const Json inHand =
        Json::parse(R"({"cards":[{"id":11,"client_id":7,"balance":100},{"id":12,"client_id":8}]})")["cards"];
    client_record_pages::openClientCards(f.navigator.top(), *f.api, ManagerPagesFixture::client(), {}, inHand);
    auto* page = qobject_cast<AdminClientCardsPage*>(f.navigator.top());
    QVERIFY(page);
    // At once: the tiles, not the progress indicator; the fresh read under way.
    QVERIFY(page->tileList());
    QCOMPARE(page->shownCards().size(), std::size_t(1));
    QCOMPARE(page->tileList()->tiles()->tile(0).amount, QStringLiteral("100 FCFA"));
    // isVisibleTo() asks whether the line would show if the page did, so it does not depend on the
    // window being on screen yet.
    QVERIFY(page->refreshingLine()->isVisibleTo(page));
    QCOMPARE(page->refreshingLine()->text(), QStringLiteral("Actualisation…"));
    QTRY_COMPARE(f.peer.heldCount(), 1);
    // If the list is replaced and deleted, this pointer turns null and still differs from the new
    // list, so the comparison below holds whether or not the old one is gone.
    QPointer<CardTileList> before = page->tileList();

    f.peer.releaseHeld(fresh.isEmpty() ? ScriptedPeer::json(500, R"({"error":"Erreur serveur"})")
                                       : ScriptedPeer::json(200, fresh));
    // The line goes away after a success and after a failure alike, which makes it the sign that
    // the read is over.
    QTRY_VERIFY(!page->refreshingLine()->isVisibleTo(page));
    QTRY_COMPARE(page->tileList() != before.data(), madeAgain);
    QList<int> shown;
    for (const Json& card : page->shownCards())
        shown << card["id"].get<int>();
    QCOMPARE(shown, shownAfter);
    // A failed refresh must not cover usable cards with an error view; compare
    // clientCardsPageFrame(), where nothing was in hand and the error is shown.
    QVERIFY(page->view()->shownError().isEmpty());
    if (madeAgain)
        QCOMPARE(page->tileList()->tiles()->tile(0).amount, QStringLiteral("600 FCFA"));
    // Cards in hand save no request, but they must not cause a second one either.
    QCOMPARE(f.requests("GET", "/api/tontine/admin/cards").size(), 1);
}

void ClientCardsTest::clientCardsPageFrame()
{
    ManagerPagesFixture f;
    // A failed load keeps the title bar and its back control.
    f.answer("GET /api/tontine/admin/cards", ScriptedPeer::json(500, R"({"error":"Erreur serveur"})"));
    QWidget* root = f.navigator.top();
    client_record_pages::openClientCards(root, *f.api, Json::parse(R"({"id":7,"first_name":"Awa"})"), {});
    auto* failed = qobject_cast<AdminClientCardsPage*>(f.navigator.top());
    QVERIFY(failed);
    // The client has no last name, and the blank between the names stays at the end of the title.
    QCOMPARE(failed->appBar()->title(), QStringLiteral("Cartes de Awa "));
    QTRY_COMPARE(failed->view()->shownError(), QStringLiteral("Impossible de charger les cartes."));
    QVERIFY(failed->appBar()->isVisible());
    f.navigator.pop();
    QCOMPARE(f.navigator.top(), root);

    // Cards keep the server's order; a tap opens the card's page with that very record.
    f.answer("GET /api/tontine/admin/cards",
             ScriptedPeer::json(200, R"({"cards":[{"id":11,"client_id":7,"code":"B2"},{"id":12,"client_id":8},)"
                                     R"({"id":13,"client_id":9,"group_member_ids":[7],"balance":"?"}]})"));
    // A new page loads again although the failed one is gone, which makes two reads so far; the
    // count further down relies on this.
    auto* page = f.push(new AdminClientCardsPage(*f.api, ManagerPagesFixture::client()));
    QCOMPARE(page->appBar()->title(), QStringLiteral("Cartes de Awa Diallo"));
    QTRY_VERIFY(page->tileList());
    // Cards 11 and 13 remain, the second through its member list. Card 12 belongs to another
    // client and is left out.
    QCOMPARE(page->shownCards().size(), std::size_t(2));
    QCOMPARE(page->shownCards()[0]["id"].get<int>(), 11);
    QCOMPARE(page->shownCards()[1]["id"].get<int>(), 13);
    CardTileList* list = page->tileList();
    QTRY_VERIFY(list->isVisible());
    // Tiles are painted by the list and are not widgets of their own, so the click needs the
    // rectangle of the second row and goes to the viewport.
    const QRect second = list->visualRect(list->model()->index(1, 0));
    QVERIFY(second.isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    auto* operations = qobject_cast<AdminCardOperationsPage*>(f.navigator.top());
    QVERIFY(operations);
    // Card 13 has no code and the balance "?", so the texts for missing values prove that the
    // second record was handed over and not the first, whose code is B2.
    QCOMPARE(operations->codeLabel()->text(), QStringLiteral("Carte"));
    QCOMPARE(operations->balanceLabel()->text(), QStringLiteral("Solde : 0 FCFA"));
    f.navigator.pop();
    QCOMPARE(f.navigator.top(), page);
    // Back again: nothing reloads.
    QCOMPARE(f.requests("GET", "/api/tontine/admin/cards").size(), 2);

    // The first button found in the content is the one to the direct loans, whose text cardTiles()
    // checks.
    QTest::mouseClick(page->view()->content()->findChild<QPushButton*>(), Qt::LeftButton);
    auto* loans = qobject_cast<DirectLoansPage*>(f.navigator.top());
    QVERIFY(loans);
    QTRY_VERIFY(loans->view()->content());
    // The loans are asked for by client id, and without a filter nothing else stands in the query.
    QCOMPARE(f.requests("GET", loansPath).first().target, QByteArray("/api/tontine/admin/direct-loans?client_id=7"));
}

void ClientCardsTest::cardOperationsPage()
{
    ManagerPagesFixture f;
    // A balance with a half shows the rounding of the label: 2500.5 becomes 2501.
    auto* page = f.push(new AdminCardOperationsPage(*f.api, ManagerPagesFixture::client(),
                                                    Json::parse(R"({"id":3,"code":"A12","balance":2500.5})")));
    QCOMPARE(page->appBar()->title(), QStringLiteral("Opérations sur la carte"));
    QCOMPARE(page->codeLabel()->text(), QStringLiteral("A12"));
    QCOMPARE(page->balanceLabel()->text(), QStringLiteral("Solde : 2501 FCFA"));
    const QStringList buttons{page->depositButton()->text(), page->withdrawalButton()->text(),
                              page->loanButton()->text()};
    QCOMPARE(buttons, (QStringList{"Effectuer un dépôt", "Effectuer un retrait", "Accorder un prêt"}));
    QVERIFY(page->depositButton()->width() > page->width() / 2);

    const struct {
        QPushButton* button;
        const char* title;
        bool interest;
    } cases[] = {{page->depositButton(), "Dépôt · A12", false},
                 {page->withdrawalButton(), "Retrait · A12", false},
                 {page->loanButton(), "Prêt · A12", true}};
    for (const auto& each : cases) {
        QTest::mouseClick(each.button, Qt::LeftButton);
        // Finds a dialog anywhere under the navigator, so the one of the previous round must be
        // gone first. The wait at the end of the loop sees to that.
        auto* dialog = f.navigator.findChild<CardOperationDialog*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QString::fromUtf8(each.title));
        QCOMPARE(dialog->amountField()->label(), QStringLiteral("Montant (FCFA)"));
        QCOMPARE(dialog->amountField()->text(), QString());
        // Only the loan asks for interest; the accessor gives null for the other two kinds.
        QCOMPARE(dialog->interestField() != nullptr, each.interest);
        if (dialog->interestField()) {
            QCOMPARE(dialog->interestField()->label(), QStringLiteral("Intérêt"));
            QCOMPARE(dialog->interestField()->text(), QStringLiteral("0"));
            // Typed so that the fresh dialog after the loop can show that the 99 was not carried
            // over to it.
            dialog->interestField()->edit()->setText(QStringLiteral("99"));
        }
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Annuler"));
        QCOMPARE(dialog->confirm()->text(), QStringLiteral("Valider"));
        // Typed texts go with the dialog: the next one starts afresh.
        dialog->amountField()->edit()->setText(QStringLiteral("700"));
        // The dialog is deleted some time after the click on "Annuler", so a guarded pointer is
        // used to wait for it.
        QPointer<CardOperationDialog> gone = dialog;
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(gone.isNull());
    }
    QCOMPARE(page->loanButton()->isEnabled(), true);
    CardOperationDialog* again = page->createOperation(QStringLiteral("PRET"));
    QCOMPARE(again->amountField()->text(), QString());
    QCOMPARE(again->interestField()->text(), QStringLiteral("0"));
    QCOMPARE(f.posts().size(), 0);

    // A card without a code or a numeric balance.
    auto* bare = f.push(
        new AdminCardOperationsPage(*f.api, ManagerPagesFixture::client(), Json::parse(R"({"id":4,"balance":null})")));
    QCOMPARE(bare->codeLabel()->text(), QStringLiteral("Carte"));
    QCOMPARE(bare->balanceLabel()->text(), QStringLiteral("Solde : 0 FCFA"));
    // The word "Carte" that replaces a missing code on the page is used in the title of the dialog
    // too.
    QCOMPARE(bare->createOperation(QStringLiteral("RETRAIT"))->title(), QStringLiteral("Retrait · Carte"));
    // A kind that is neither a deposit nor a withdrawal falls back to the label of the loan.
    QCOMPARE(CardOperationDialog::labelOf(QStringLiteral("AUTRE")), QStringLiteral("Prêt"));
}

// clang-format off
void ClientCardsTest::loanList_data()
{
    QTest::addColumn<QString>("status");
    // Two null dates mean that no period is set; the test then skips setContractPeriod() and
    // expects one load fewer.
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QByteArray>("loans");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QStringList>("chips");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("subtitles");
    QTest::addColumn<int>("repayButtons");
    const QByteArray base = "/api/tontine/admin/direct-loans?client_id=7";
    QTest::newRow("empty, no filter") << "TOUS" << QDate() << QDate() << QByteArray("[]") << base << QStringList{}
                                      << "Aucun compte prêt ne correspond aux filtres." << QStringList{} << QStringList{} << 0;
    // The remaining 4999.5 is shown as 5000. A running loan offers the repayment button.
    QTest::newRow("one running loan")
        << "TOUS" << QDate() << QDate()
        << QByteArray(R"([{"id":41,"code":"DL-0041","principal":5000.0,"contract_date":"2026-01-05","remaining":4999.5,"due_date":"2026-02-04","status":"EN_COURS"}])")
        << base << QStringList{} << "1 prêt affiché" << QStringList{"DL-0041 · 5000 FCFA"}
        << QStringList{"Contrat : 2026-01-05 · Reste : 5000 FCFA · Échéance : 2026-02-04"} << 1;
    // Status names are compared exactly, so "en_cours" in small letters does not count as running
    // and gets no button. Missing dates and codes leave their places empty.
    QTest::newRow("status filter, two loans")
        << "REMBOURSE" << QDate() << QDate()
        << QByteArray(R"([{"id":1,"code":"DL-1","principal":1000,"remaining":0,"status":"REMBOURSE"},)"
                      R"({"id":2,"principal":12.5,"contract_date":"2025-12-01","remaining":null,"status":"en_cours"}])")
        << base + "&status=REMBOURSE" << QStringList{"Remboursés", "Réinitialiser"} << "2 prêts affichés"
        << QStringList{"DL-1 · 1000 FCFA", " · 13 FCFA"}
        << QStringList{"Contrat :  · Reste : 0 FCFA · Échéance : ", "Contrat : 2025-12-01 · Reste : 0 FCFA · Échéance : "} << 0;
    // Without a status the query holds the two dates only, and the chip shows the period in the
    // same form of date.
    QTest::newRow("period only")
        << "TOUS" << QDate(2024, 1, 1) << QDate(2024, 3, 31) << QByteArray("[]")
        << base + "&date_start=2024-01-01&date_end=2024-03-31" << QStringList{"2024-01-01 au 2024-03-31", "Réinitialiser"}
        << "Aucun compte prêt ne correspond aux filtres." << QStringList{} << QStringList{} << 0;
    // The third loan has no status and therefore no button, which leaves 2 buttons for 3 loans.
    QTest::newRow("both filters, three loans")
        << "EN_COURS" << QDate(2024, 1, 1) << QDate(2024, 3, 31)
        << QByteArray(R"([{"id":1,"status":"EN_COURS"},{"id":2,"status":"EN_COURS"},{"id":3}])")
        << base + "&status=EN_COURS&date_start=2024-01-01&date_end=2024-03-31"
        << QStringList{"En cours", "2024-01-01 au 2024-03-31", "Réinitialiser"} << "3 prêts affichés"
        << QStringList{" · 0 FCFA", " · 0 FCFA", " · 0 FCFA"}
        << QStringList(3, QStringLiteral("Contrat :  · Reste : 0 FCFA · Échéance : ")) << 2;
}
// clang-format on

void ClientCardsTest::loanList()
{
    QFETCH(QString, status);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QByteArray, loans);
    QFETCH(QByteArray, target);
    QFETCH(QStringList, chips);
    QFETCH(QString, summary);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, subtitles);
    QFETCH(int, repayButtons);
    ManagerPagesFixture f;
    auto* page = f.push(new DirectLoansPage(*f.api, ManagerPagesFixture::client()));
    // The first load has to be over before the answer below is set; in the rows without a filter
    // it has the same target and would use that answer up.
    QTRY_VERIFY(page->view()->content());
    f.answer("GET " + target, ScriptedPeer::json(200, R"({"loans":)" + loans + "}"));
    if (first.isValid())
        page->setContractPeriod({first, last});
    // Set last, so the final request carries both filters. It reloads for "TOUS" as well, which
    // the count of loads below relies on.
    page->setStatus(status);
    // One load when the page opens, one for the period if the row has one, and one for the status.
    const int expectedLoads = first.isValid() ? 3 : 2;
    QTRY_COMPARE(f.requests("GET", loansPath).size(), expectedLoads);
    QTRY_VERIFY(!page->view()->isLoading());
    QCOMPARE(f.requests("GET", loansPath).last().target, target);

    QWidget* content = page->view()->content();
    QVERIFY(content);
    QCOMPARE(content->findChild<QLabel*>(QStringLiteral("clientName"))->text(), QStringLiteral("Awa Diallo"));
    QStringList chipTexts;
    for (const Chip* chip : content->findChildren<Chip*>())
        chipTexts << chip->text();
    QCOMPARE(chipTexts, chips);
    const bool empty = titles.isEmpty();
    // The summary stands in one of two labels with different names, depending on whether loans are
    // shown; the line after this checks that the other one is absent.
    QCOMPARE(content->findChild<QLabel*>(empty ? QStringLiteral("emptyLine") : QStringLiteral("countLine"))->text(),
             summary);
    QVERIFY(!content->findChild<QLabel*>(empty ? QStringLiteral("countLine") : QStringLiteral("emptyLine")));
    QCOMPARE(texts(content->findChildren<QLabel*>(QStringLiteral("loanTitle"))), titles);
    QCOMPARE(texts(content->findChildren<QLabel*>(QStringLiteral("loanSubtitle"))), subtitles);
    const auto buttons = content->findChildren<QToolButton*>(QStringLiteral("repayButton"));
    QCOMPARE(int(buttons.size()), repayButtons);
    // Each loan has either the button or the mark. With 3 loans and 2 buttons, 1 mark is left.
    QCOMPARE(int(content->findChildren<QLabel*>(QStringLiteral("repaidMark")).size()), int(titles.size()) - repayButtons);
    for (const QToolButton* button : buttons)
        QCOMPARE(button->toolTip(), QStringLiteral("Enregistrer un remboursement"));
    if (!buttons.isEmpty()) {
        QTest::mouseClick(buttons.first(), Qt::LeftButton);
        auto* dialog = f.navigator.findChild<RepaymentDialog*>();
        QVERIFY(dialog);
        // The part of the title before the separator is the code: "DL-0041 · 5000 FCFA" gives
        // "DL-0041". A loan without a code leaves nothing after the word.
        QCOMPARE(dialog->title(), QStringLiteral("Remboursement ") + titles.first().section(QStringLiteral(" · "), 0, 0));
        QCOMPARE(dialog->amountField()->label(), QStringLiteral("Montant reçu (FCFA)"));
        QCOMPARE(dialog->confirm()->text(), QStringLiteral("Enregistrer"));
    }

    // "Réinitialiser" clears both filters and reloads without them.
    if (!chips.isEmpty()) {
        // The reset chip comes last in the row. The click is delivered to the chip itself, so a
        // repayment dialog still open from above does not catch it.
        Chip* reset = content->findChildren<Chip*>().last();
        QTest::mouseClick(reset, Qt::LeftButton);
        QTRY_COMPARE(f.requests("GET", loansPath).size(), expectedLoads + 1);
        QCOMPARE(f.requests("GET", loansPath).last().target, QByteArray("/api/tontine/admin/direct-loans?client_id=7"));
        QTRY_VERIFY(!page->view()->isLoading());
        QVERIFY(page->view()->content()->findChildren<Chip*>().isEmpty());
        // With no status chosen the filter is an empty text and not "TOUS".
        QCOMPARE(page->statusFilter(), QString());
        QVERIFY(!page->contractPeriod());
    }
}

// The floating "Ouvrir" button is part of the page: an open dialog's backdrop dims it and takes its
// clicks, also after the window was resized under the dialog.
void ClientCardsTest::openButtonSitsUnderADialogsBackdrop()
{
    ManagerPagesFixture f;
    auto* page = f.push(new DirectLoansPage(*f.api, ManagerPagesFixture::client()));
    QTRY_VERIFY(page->view()->content());
    QPushButton* open = page->openButton();
    // Worked out anew at each call, because the resize below moves the button.
    const auto centre = [&] { return open->mapTo(&f.navigator, open->rect().center()); };
    // The colour before the dialog opens is the reference for the dimming; both grabs take the
    // same spot of the button.
    const QColor bright = f.navigator.grab().toImage().pixelColor(centre());

    QPointer<OpenDirectLoanDialog> dialog = page->openLoan();
    f.navigator.resize(1100, 700);
    // The layout follows the resize later. In a window 1100 wide, a right edge beyond 1000 shows
    // that the button has moved to its new corner.
    QTRY_VERIFY(open->isVisible() && open->geometry().right() > 1000);
    // childAt() gives the topmost widget at the point: the dialog, whose backdrop must cover the
    // button's new place too and not just the area it had when it opened.
    QCOMPARE(f.navigator.childAt(centre()), static_cast<QWidget*>(dialog.data()));
    const QColor dimmed = f.navigator.grab().toImage().pixelColor(centre());
    const QString colours = dimmed.name() + QStringLiteral(" over ") + bright.name();
    QVERIFY2(dimmed.lightness() < bright.lightness(), qPrintable(colours));
    // A click on the backdrop closes the dialog. The point is mapped into the dialog, since the
    // click is sent to that widget.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->mapFrom(&f.navigator, centre()));
    QTRY_VERIFY(!dialog);
    QCOMPARE(f.posts().size(), 0);
}

// Menus and drop-down lists draw their own opaque, square background, so they show whether or not
// the display composites translucent windows.
void ClientCardsTest::popupsAreOpaque()
{
    ManagerPagesFixture f;
    auto* page = f.push(new DirectLoansPage(*f.api, ManagerPagesFixture::client()));
    QTRY_VERIFY(page->view()->content());
    // Shared by the menu and the drop-down list. A failed check leaves only this lambda, and the
    // test goes on after it.
    const auto checkOpaque = [](QWidget* popup) {
        QVERIFY(popup->isVisible());
        QVERIFY(!popup->testAttribute(Qt::WA_TranslucentBackground));
        const QImage image = popup->grab().toImage();
        // The corners are where a rounded popup would let its background show through, so full
        // opacity there means a filled square.
        for (const QPoint& corner : {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
                                     QPoint(image.width() - 1, image.height() - 1)})
            QCOMPARE(image.pixelColor(corner).alpha(), 255);
    };
    QMenu* menu = page->statusMenu();
    // popup() returns at once, whereas exec() would block the test until the menu is closed.
    menu->popup(page->statusButton()->mapToGlobal(QPoint(0, page->statusButton()->height())));
    QTRY_VERIFY(menu->isVisible());
    checkOpaque(menu);
    menu->close();

    QPointer<OpenDirectLoanDialog> dialog = page->openLoan();
    dialog->modeBox()->showPopup();
    // The list sits in a popup window of its own, so the frame to check is the window of the view
    // and not the combo box.
    QWidget* list = dialog->modeBox()->view()->window();
    QTRY_VERIFY(list->isVisible());
    checkOpaque(list);
    dialog->modeBox()->hidePopup();
}

void ClientCardsTest::statusMenuAndPeriodPicker()
{
    ManagerPagesFixture f;
    auto* page = f.push(new DirectLoansPage(*f.api, ManagerPagesFixture::client()));
    QCOMPARE(page->appBar()->title(), QStringLiteral("Compte prêt direct"));
    QCOMPARE(page->statusButton()->toolTip(), QStringLiteral("Filtrer par statut"));
    QCOMPARE(page->periodButton()->toolTip(), QStringLiteral("Filtrer par période de contrat"));
    QCOMPARE(page->openButton()->text(), QStringLiteral("Ouvrir"));
    QTRY_VERIFY(page->view()->content());
    QVERIFY(page->openButton()->isVisible());
    QVERIFY(page->openButton()->geometry().right() > page->width() / 2);
    QVERIFY(page->openButton()->geometry().bottom() > page->height() / 2);

    QMenu* menu = page->statusMenu();
    // Sends the signal that goes out before a menu is shown, so the marks are brought up to date
    // and can be read without opening it.
    const auto marks = [menu] {
        emit menu->aboutToShow();
        QList<bool> checked;
        for (QAction* action : menu->actions())
            checked << action->isChecked();
        return checked;
    };
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << action->text();
    QCOMPARE(entries, (QStringList{"Tous les statuts", "En cours", "Remboursés"}));
    QCOMPARE(marks(), (QList<bool>{true, false, false}));
    menu->actions()[1]->trigger();
    QTRY_COMPARE(f.requests("GET", loansPath).size(), 2);
    QVERIFY(f.requests("GET", loansPath).last().target.endsWith("&status=EN_COURS"));
    QCOMPARE(marks(), (QList<bool>{false, true, false}));
    // "Tous les statuts" reloads without a status in the query; it does not filter the loans at
    // hand.
    menu->actions()[0]->trigger();
    QTRY_COMPARE(f.requests("GET", loansPath).size(), 3);
    // The same choice again still reloads.
    menu->actions()[0]->trigger();
    QTRY_COMPARE(f.requests("GET", loansPath).size(), 4);
    QCOMPARE(f.requests("GET", loansPath).last().target, QByteArray("/api/tontine/admin/direct-loans?client_id=7"));
    QCOMPARE(marks(), (QList<bool>{true, false, false}));

    // The picker spans 1 January 2000 to 3650 days from now; dismissing it changes nothing.
    QTest::mouseClick(page->periodButton(), Qt::LeftButton);
    QPointer<DateRangePicker> picker = f.navigator.findChild<DateRangePicker*>();
    QVERIFY(picker);
    QCOMPARE(picker->calendar()->minimumDate(), QDate(2000, 1, 1));
    // 315360000 seconds are 3650 days of 86400 seconds. Counting in seconds and not in calendar
    // days can matter for the date when the clocks change in between.
    QCOMPARE(picker->calendar()->maximumDate(), QDateTime::currentDateTime().addSecs(315360000).date());
    QVERIFY(!picker->rangeStart());
    QCOMPARE(picker->cancelButton()->text(), QStringLiteral("Annuler"));
    QCOMPARE(picker->confirmButton()->text(), QStringLiteral("Valider"));
    QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(picker.isNull());
    // Gives a reload sent by mistake the chance to go out before the count is checked.
    QCoreApplication::processEvents();
    QCOMPARE(f.requests("GET", loansPath).size(), 4);
    QVERIFY(!page->contractPeriod());
    QVERIFY(page->view()->content()->findChildren<Chip*>().isEmpty());

    QTest::mouseClick(page->periodButton(), Qt::LeftButton);
    picker = f.navigator.findChild<DateRangePicker*>();
    QVERIFY(picker);
    // The later day is chosen first on purpose: the picker puts the two in order, so the request
    // starts at 1 January.
    picker->chooseDay(QDate(2025, 3, 31));
    picker->chooseDay(QDate(2025, 1, 1));
    QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(f.requests("GET", loansPath).size(), 5);
    QVERIFY(f.requests("GET", loansPath).last().target.endsWith("&date_start=2025-01-01&date_end=2025-03-31"));
    // The old picker must be gone before the button is clicked again, or the search below could
    // find it instead of the new one.
    QTRY_VERIFY(picker.isNull());
    // The current period is preselected the next time.
    QTest::mouseClick(page->periodButton(), Qt::LeftButton);
    picker = f.navigator.findChild<DateRangePicker*>();
    QVERIFY(picker);
    QCOMPARE(picker->rangeStart(), std::optional<QDate>(QDate(2025, 1, 1)));
    QCOMPARE(picker->rangeEnd(), std::optional<QDate>(QDate(2025, 3, 31)));
}

void ClientCardsTest::newestLoadWins()
{
    ManagerPagesFixture f;
    const QByteArray base = "GET /api/tontine/admin/direct-loans?client_id=7";
    f.answer(base, ScriptedPeer::json(200, R"({"loans":[{"id":1,"code":"DL-A","status":"EN_COURS"}]})"));
    auto* page = f.push(new DirectLoansPage(*f.api, ManagerPagesFixture::client()));
    QTRY_VERIFY(page->view()->content());
    // Attached after the first load, so it counts only the loads that follow.
    QSignalSpy outcomes(page->view(), &AsyncView::loadFinished);
    // Looks the content up at each call, as a load may replace it; a stored pointer could outlive
    // its widget.
    const auto shownTitles = [page] {
        return texts(page->view()->content()->findChildren<QLabel*>(QStringLiteral("loanTitle")));
    };
    QCOMPARE(shownTitles(), QStringList{"DL-A · 0 FCFA"});

    // The load for "En cours" is held back while the one for "Remboursés" is answered at once, so
    // the later request overtakes the earlier.
    f.answer(base + "&status=EN_COURS", ScriptedPeer::hold());
    f.answer(base + "&status=REMBOURSE",
             ScriptedPeer::json(200, R"({"loans":[{"id":2,"code":"DL-B","status":"REMBOURSE"},{"id":3,"code":"DL-C"}]})"));
    page->setStatus(QStringLiteral("EN_COURS"));
    QTRY_COMPARE(f.peer.heldCount(), 1);
    // While the new load runs, the former list stays.
    QVERIFY(page->view()->content());
    QCOMPARE(shownTitles(), QStringList{"DL-A · 0 FCFA"});

    page->setStatus(QStringLiteral("REMBOURSE"));
    // One finished load for two started: the overtaken one has not reported anything.
    QTRY_COMPARE(outcomes.size(), 1);
    QCOMPARE(shownTitles(), (QStringList{"DL-B · 0 FCFA", "DL-C · 0 FCFA"}));

    // The older load ends last, as a failure: ignored.
    f.peer.releaseHeld(ScriptedPeer::json(500, R"({"error":"Erreur serveur"})"));
    // A read sent after the release gives the late failure time to arrive; without it the checks
    // below could pass too early.
    finish(f.api->adminDirectLoans(7));
    QCoreApplication::processEvents();
    // The dropped load must not even be announced as finished, or listeners would take it for the
    // end of the current one.
    QCOMPARE(outcomes.size(), 1);
    QCOMPARE(page->view()->shownError(), QString());
    QCOMPARE(shownTitles(), (QStringList{"DL-B · 0 FCFA", "DL-C · 0 FCFA"}));
    QCOMPARE(page->view()->content()->findChild<QLabel*>(QStringLiteral("countLine"))->text(),
             QStringLiteral("2 prêts affichés"));

    // A failed load replaces the list; the error view stays while the next one runs.
    f.answer(base, ScriptedPeer::json(400, R"({"error":"Refusé"})"));
    page->setStatus(QStringLiteral("TOUS"));
    QTRY_COMPARE(page->view()->shownError(), QStringLiteral("Impossible de charger les prêts."));
    // Holds the next load, so the moment between the failure and the new list can be looked at.
    f.answer(base, ScriptedPeer::hold());
    page->refresh();
    QTRY_COMPARE(f.peer.heldCount(), 1);
    // A running reload changes nothing on screen, be it a list or an error; only its result does.
    QCOMPARE(page->view()->shownError(), QStringLiteral("Impossible de charger les prêts."));
    f.peer.releaseHeld(ScriptedPeer::json(200, R"({"loans":[]})"));
    QTRY_VERIFY(page->view()->content());
    QCOMPARE(page->view()->content()->findChild<QLabel*>(QStringLiteral("emptyLine"))->text(),
             QStringLiteral("Aucun compte prêt ne correspond aux filtres."));
}

// clang-format off
void ClientCardsTest::refusalKeepsDialogAsTyped_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("post");
    QTest::newRow("deposit") << "DEPOT" << "POST " + operationsPath;
    QTest::newRow("loan on a card") << "PRET" << "POST " + operationsPath;
    QTest::newRow("direct loan") << "OPEN" << "POST " + loansPath;
    QTest::newRow("repayment") << "REPAY" << "POST " + repaymentPath;
}
// clang-format on

void ClientCardsTest::refusalKeepsDialogAsTyped()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, post);
    ManagerPagesFixture f;
    // The words of the service are shown to the manager unchanged.
    const QString message = QStringLiteral("Les montants doivent être des FCFA entiers.");
    f.answer(post, ScriptedPeer::json(400, R"({"error":"Les montants doivent être des FCFA entiers."})"));
    // The half in 2500.5 suits the message about whole amounts: the dialog sends it all the same
    // and leaves that rule to the service.
    QPointer<ActionDialog> dialog =
        openDialog(f, kind, Typed::amountOnly(QStringLiteral("2500.5"), QStringLiteral("12")));
    QVERIFY(dialog);
    // The fields are kept as pointers and read again later; that holds because the dialog is
    // expected to stay open throughout.
    const QList<QLineEdit*> fields = dialog->content()->findChildren<QLineEdit*>();
    QStringList typed;
    for (const QLineEdit* field : fields)
        typed << field->text();
    const int loads = int(f.requests("GET", loansPath).size());

    QTest::mouseClick(dialog->confirm(), Qt::LeftButton);
    QTRY_COMPARE(f.snack(), message);
    // Nothing was recorded: no receipt is offered.
    QVERIFY(!snack_bar::currentAction(&f.navigator));
    QVERIFY(dialog && !dialog->isClosing() && dialog->isVisible());
    QTRY_VERIFY(dialog->confirm()->isEnabled());
    QVERIFY(!dialog->isSending());
    QStringList after;
    for (const QLineEdit* field : fields)
        after << field->text();
    QCOMPARE(after, typed);
    // A refusal changed nothing on the service, so the loans are not read again. After an unknown
    // outcome they are.
    QCOMPARE(f.requests("GET", loansPath).size(), loads);

    // Corrected and sent again: recorded, closed, and the list (if any) reloaded.
    fields.first()->setText(QStringLiteral("2500"));
    // The refusal was scripted for one request; this one gets the usual answer of the fixture.
    QTest::mouseClick(dialog->confirm(), Qt::LeftButton);
    QTRY_VERIFY(!dialog || dialog->isClosing());
    QCOMPARE(f.posts().size(), 2);
    // The corrected amount must be read from the field at the second click. The refused body held
    // 2500.5, which does not contain this text.
    QVERIFY(f.posts().last().body.contains("2500.0"));
    if (kind == u"OPEN" || kind == u"REPAY") {
        // The single reload belongs to the recorded attempt, as the refused one added none.
        QTRY_COMPARE(f.requests("GET", loansPath).size(), loads + 1);
        settleLoans(f);
    } else {
        QTRY_COMPARE(f.snack(), QStringLiteral("Opération enregistrée."));
    }
}

// clang-format off
void ClientCardsTest::unknownOutcome_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<ScriptedPeer::Answer>("answer");
    QTest::addColumn<QString>("told"); // what the message says happened
    // The status says success but the body is no JSON, so it cannot be taken as proof that the
    // write was recorded.
    const ScriptedPeer::Answer unreadable = ScriptedPeer::json(200, "<html>");
    // Announces 90 bytes and delivers only a few before the end, so the answer is known to be
    // incomplete.
    const ScriptedPeer::Answer cutShort =
        ScriptedPeer::raw("HTTP/1.1 201 Created\r\ncontent-type: application/json\r\ncontent-length: 90\r\n\r\n{\"ok\":tr");
    const ScriptedPeer::Answer closed = ScriptedPeer::closeAfterRequest();
    // The head and a few bytes arrive and then nothing more. The connection stays open, so it
    // takes a time limit to end the wait; the message is the one for an answer cut short.
    const ScriptedPeer::Answer stalled = ScriptedPeer::stallAfter("HTTP/1.1 201 Created\r\ncontent-type: application/json\r\ncontent-length: 90\r\n\r\n{\"ok\":");
    // The five kinds with six faults each make 30 rows; one more for direct loans follows.
    for (const char* kind : {"DEPOT", "RETRAIT", "PRET", "OPEN", "REPAY"}) {
        QTest::addRow("%s, unreadable 200", kind) << kind << unreadable << "Réponse du serveur illisible";
        QTest::addRow("%s, body cut short", kind) << kind << cutShort << "Réponse du serveur coupée";
        QTest::addRow("%s, closed after the request", kind) << kind << closed << "Connexion coupée avant la réponse";
        QTest::addRow("%s, no answer within the deadline", kind) << kind << ScriptedPeer::hold() << "Aucune réponse du serveur dans le délai";
        QTest::addRow("%s, answer stalls midway", kind) << kind << stalled << "Réponse du serveur coupée";
        // A 500 may come after the service has stored the write, so it counts as unknown, unlike
        // the 400 and 409 answers, which are refusals.
        QTest::addRow("%s, server error", kind) << kind << ScriptedPeer::json(500, R"({"error":"Erreur interne du serveur."})") << "Erreur du serveur";
    }
    // Valid JSON is not enough for a direct loan: without the loan in it the answer is treated as
    // unreadable.
    QTest::newRow("OPEN, answer without its loan") << "OPEN" << ScriptedPeer::json(201, R"({"ok":true})") << "Réponse du serveur illisible";
}
// clang-format on

// The request went out and what the server did is unknown: the manager is told to check until the
// message is closed, the dialog stays as typed and can be sent again, and the loans list is reloaded
// behind it. A server that goes silent ends the same way, at the deadline.
void ClientCardsTest::unknownOutcome()
{
    QFETCH(QString, kind);
    QFETCH(ScriptedPeer::Answer, answer);
    QFETCH(QString, told);
    // The timings are set here because the rows with a silent server wait until a limit is
    // reached; they have to end within the 15 seconds allowed below.
    ManagerPagesFixture f(LinkTimings{std::chrono::milliseconds(1000), std::chrono::seconds(20)});
    f.answer(postFor(kind), answer);
    QPointer<ActionDialog> dialog = openDialog(f, kind, Typed::amountOnly(QStringLiteral("3000"), QStringLiteral("5")));
    QVERIFY(dialog);
    const QStringList typed = fieldTexts(dialog);
    const int loads = int(f.requests("GET", loansPath).size());

    QTest::mouseClick(dialog->confirm(), Qt::LeftButton);
    // True as soon as the click returns, before any answer, so the dialog is locked against a
    // second click from the start.
    QVERIFY(dialog->isSending());
    // The message says what happened, in a few words, and that the money may have moved.
    QTRY_VERIFY_WITH_TIMEOUT(f.snack().startsWith(told + QStringLiteral(" : ")), 15000);
    // The rest of the message is the same for every fault; only the words before the colon depend
    // on what happened.
    QCOMPARE(f.snack().mid(told.size()),
             QStringLiteral(" : l’opération a peut-être été enregistrée. Vérifiez avant de recommencer."));
    // No receipt is offered: its one action closes the message.
    QPushButton* close = snack_bar::currentAction(&f.navigator);
    // A recorded write would have "Reçu" here; offering a receipt now would vouch for money that
    // may not have moved.
    QVERIFY(close && close->text() == u"Fermer");
    QVERIFY(!f.navigator.findChild<ReceiptDialog*>());
    QVERIFY(dialog && !dialog->isClosing() && dialog->isVisible());
    QVERIFY(!dialog->isSending());
    QVERIFY(dialog->confirm()->isEnabled());
    QCOMPARE(fieldTexts(dialog), typed);
    QCOMPARE(f.posts().size(), 1);
    if (kind == u"OPEN" || kind == u"REPAY") {
        // The list is read again so that the manager can see whether the loan or the repayment is
        // there before sending again.
        QTRY_COMPARE(f.requests("GET", loansPath).size(), loads + 1);
        settleLoans(f);
    }

    // Checked and sent again on purpose: it goes.
    QTest::mouseClick(dialog->confirm(), Qt::LeftButton);
    QTRY_VERIFY(!dialog || dialog->isClosing());
    // Two requests for two deliberate clicks: the program itself does not repeat a write whose
    // outcome is unknown.
    QCOMPARE(f.posts().size(), 2);
    if (kind == u"OPEN" || kind == u"REPAY")
        settleLoans(f);
}

// Nothing reached the server: the dialog stays as typed and says nothing, as before.
void ClientCardsTest::refusedConnectionKeepsDialogSilently()
{
    for (const char* kind : {"DEPOT", "PRET", "OPEN", "REPAY"}) {
        ManagerPagesFixture f;
        QPointer<ActionDialog> dialog =
            openDialog(f, QString::fromLatin1(kind), Typed::amountOnly(QStringLiteral("3000")));
        QVERIFY(dialog);
        const int loads = int(f.requests("GET", loansPath).size());
        // Only now, because the loans page needed the peer for its first load. From here on a
        // connection is refused and the request cannot leave.
        f.peer.stopListening();
        QTest::mouseClick(dialog->confirm(), Qt::LeftButton);
        QVERIFY(dialog->isSending());
        QTRY_VERIFY(!dialog->isSending());
        QVERIFY(dialog->confirm()->isEnabled());
        QVERIFY(dialog && !dialog->isClosing());
        QCOMPARE(f.snack(), QString());
        // No request arrived, so nothing can have been recorded; that is why neither a warning nor
        // a reload follows.
        QCOMPARE(f.posts().size(), 0);
        QCOMPARE(f.requests("GET", loansPath).size(), loads);
    }
}

// Each dialog's write is in the journal with what the manager saw; a journal that cannot be written
// sends nothing and says why, and the dialog stays as typed.
void ClientCardsTest::journalRecordsEachWriteFirst()
{
    for (const char* kind : {"DEPOT", "PRET", "OPEN", "REPAY"}) {
        ManagerPagesFixture f;
        QPointer<ActionDialog> dialog =
            openDialog(f, QString::fromLatin1(kind), Typed::amountOnly(QStringLiteral("3000"), QStringLiteral("5")));
        QVERIFY(dialog);
        MoneyJournal& journal = JournalDesk::of(*f.api).journal();
        // Entries of other tests may already stand in the journal for today, so the difference is
        // checked and not the total.
        const size_t before = journal.entriesOn(QDate::currentDate()).size();
        const QString holder = QStringLiteral("holder");
        {
            // Another program holds the journal's file.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holder);
            db.setDatabaseName(journal.filePath);
            QVERIFY(db.open());
            // An exclusive SQLite transaction keeps other connections from writing to the file
            // until the rollback, so the entry cannot be made.
            QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
            QTest::mouseClick(dialog->confirm(), Qt::LeftButton);
            // The wait is longer than usual, since the journal may go on trying for a while before
            // it gives the file up as locked.
            QTRY_COMPARE_WITH_TIMEOUT(f.snack(), QStringLiteral("Journal indisponible : le fichier est verrouillé."),
                                      10000);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        // Qt wants no object of a connection left when it is removed; the block above ends so that
        // the database object is gone by now.
        QSqlDatabase::removeDatabase(holder);
        // Shows the order of the steps: the entry comes before the request, so without an entry
        // there is no write.
        QCOMPARE(f.posts().size(), 0);
        QVERIFY(dialog && !dialog->isClosing() && !dialog->isSending());

        // The same dialog, not filled in again, now sends, as the lock is gone.
        QTest::mouseClick(dialog->confirm(), Qt::LeftButton);
        QTRY_VERIFY(!dialog || dialog->isClosing());
        QCOMPARE(f.posts().size(), 1);
        const std::vector<JournalEntry> today = journal.entriesOn(QDate::currentDate());
        // Exactly one more: the attempt that met the lock left no entry behind.
        QCOMPARE(today.size(), before + 1);
        const JournalEntry& entry = today.back();
        QCOMPARE(entry.stateText(), QStringLiteral("Enregistrée"));
        QCOMPARE(entry.amount, 3000.0);
        QCOMPARE(entry.service, f.api->baseUrl);
        QCOMPARE(entry.clientName, QStringLiteral("Awa Diallo"));
        QCOMPARE(entry.clientCode, QStringLiteral("CL-0007"));
        // The kind is a plain character pointer; wrapping the other side in QByteArray compares
        // the texts and not the addresses.
        if (kind == QByteArray("OPEN")) {
            QCOMPARE(entry.kind, JournalEntry::Kind::DirectLoan);
            QCOMPARE(entry.clientId, std::optional<qint64>(7));
            // The fee was not typed, so the journal must hold the start value of the dialog, as it
            // was sent.
            QCOMPARE(entry.openingFee, 5000.0);
            QCOMPARE(entry.interestMode, QStringLiteral("FIXE"));
        } else if (kind == QByteArray("REPAY")) {
            QCOMPARE(entry.kind, JournalEntry::Kind::Repayment);
            QCOMPARE(entry.loanId, std::optional<qint64>(41));
        } else {
            QCOMPARE(entry.kind, JournalEntry::cardKind(QString::fromLatin1(kind)));
            QCOMPARE(entry.cardCode, QStringLiteral("A12"));
            // The 5 was passed for all kinds, but a deposit has no field for it, so its entry
            // holds 0.
            QCOMPARE(entry.interest, kind == QByteArray("PRET") ? 5.0 : 0.0);
        }
        if (kind == QByteArray("OPEN") || kind == QByteArray("REPAY"))
            settleLoans(f);
    }
}

// The lasting message of an unknown outcome gives way to what the journal's read-back found.
void ClientCardsTest::unknownOutcomeEndsWithTheReadBacksVerdict()
{
    ManagerPagesFixture f;
    f.answer(postFor(QStringLiteral("DEPOT")), ScriptedPeer::closeAfterRequest());
    // An amount of this test's own: the journal of the test program holds the other tests' deposits.
    QPointer<ActionDialog> dialog = openDialog(f, QStringLiteral("DEPOT"), Typed::amountOnly(QStringLiteral("3137")));
    QVERIFY(dialog);
    QTest::mouseClick(dialog->confirm(), Qt::LeftButton);
    QTRY_COMPARE(f.snack(), ActionDialog::unknownOutcomeText(Failure::Exchange::ConnectionCut));
    // A read that tells nothing: the message says so, and the write still waits.
    f.answer("GET /api/tontine/admin/operations", ScriptedPeer::json(500, R"({"error":"Panne"})"));
    JournalDesk& desk = JournalDesk::of(*f.api);
    // Runs the read-back to its end. Its list was answered with a 500, so it has learnt nothing
    // about the write.
    finish(desk.checkNow());
    QCOMPARE(f.snack(), ActionDialog::undecidedText);
    // Then one that finds it: checking while it reads, then the verdict.
    f.answer("GET /api/tontine/admin/operations", ScriptedPeer::hold());
    // Started without waiting for it: its read is held, and finish() would wait for an answer that
    // is given only further down.
    QCoro::connect(desk.checkNow(), &f.peer, [] {});
    QTRY_COMPARE(f.peer.heldCount(), 1);
    // While the check runs the message still names the cause, here the cut connection, so the
    // manager does not lose sight of what happened.
    QCOMPARE(f.snack(), ActionDialog::checkingText(Failure::Exchange::ConnectionCut));
    const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toLatin1();
    // The record has the type, amount, client and card of the deposit and today's date, and the
    // journal holds no other write of 3137, so one record settles it.
    f.peer.releaseHeld(ScriptedPeer::json(200, R"({"operations":[{"id":80,"type":"DEPOT","amount":3137.0,"interest":0.0,)"
                                               R"("client_id":7,"card_id":3,"status":"EN_ATTENTE","date":")"
                                                   + today + R"(T10:00:00"}]})"));
    QTRY_COMPARE(f.snack(), JournalDesk::verdictText(JournalEntry::State::Verified));
    // The literal text is checked next to the function's result, so a change of the wording does
    // not go unnoticed.
    QCOMPARE(f.snack(), QStringLiteral("Vérification faite : l’opération est bien enregistrée sur le serveur."));
    // The check only reads: the deposit was sent once and is not sent again to find out about it.
    QCOMPARE(f.posts().size(), 1);
}

void ClientCardsTest::dialogClosedWhileSending_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("snack");
    // The further reads of the loans list that the outcome causes, besides the one the test makes
    // itself.
    QTest::addColumn<int>("reloads");
    // The table keeps the raw bytes of the whole answer, which the test later hands to the held
    // request as they are.
    const QByteArray recorded = ScriptedPeer::json(201, R"({"ok":true,"loan":{"id":50}})").bytes;
    const QByteArray refused = ScriptedPeer::json(409, R"({"error":"Prêt déjà remboursé."})").bytes;
    const QByteArray unreadable = ScriptedPeer::json(200, "<html>").bytes;
    for (const char* kind : {"DEPOT", "PRET", "OPEN", "REPAY"}) {
        // Only the loans page has a list to read again, so a card operation of unknown outcome
        // gives the message alone.
        const bool loans = kind == QByteArray("OPEN") || kind == QByteArray("REPAY");
        // Once the dialog is gone a success is not announced, and the loans are not read again
        // either.
        QTest::addRow("%s recorded", kind) << kind << recorded << "" << 0;
        // A refusal still tells the manager, while the page is open, that nothing was recorded.
        QTest::addRow("%s refused", kind) << kind << refused << "Prêt déjà remboursé." << 0;
        // An unknown outcome too, with the list reloaded so that it can be checked.
        QTest::addRow("%s unreadable", kind) << kind << unreadable << ActionDialog::unknownOutcomeText() << int(loans);
    }
}

void ClientCardsTest::dialogClosedWhileSending()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, answer);
    QFETCH(QString, snack);
    QFETCH(int, reloads);
    ManagerPagesFixture f;
    f.answer(postFor(kind), ScriptedPeer::hold());
    QPointer<ActionDialog> dialog = openDialog(f, kind, Typed::amountOnly(QStringLiteral("1000")));
    QVERIFY(dialog);
    QWidget* page = f.navigator.top();
    const int loads = int(f.requests("GET", loansPath).size());
    QTest::mouseClick(dialog->confirm(), Qt::LeftButton);
    // Waits until the request has reached the peer; closing earlier would test a write that had
    // not left yet.
    QTRY_COMPARE(f.peer.heldCount(), 1);
    QVERIFY(dialog->cancelButton()->isEnabled());
    // "Annuler" closes the dialog but does not take the write back: the answer is still awaited
    // and dealt with.
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(dialog.isNull());

    f.peer.releaseHeld(ScriptedPeer::raw(answer));
    // Made so that the released answer has been handled before the checks. It is itself a read of
    // the loans path, hence the 1 in the count below.
    finish(f.api->adminDirectLoans(7));
    QTRY_COMPARE(f.snack(), snack);
    QCoreApplication::processEvents();
    // Looked at twice because an expected empty message is met at once; the events in between give
    // a late one the chance to appear.
    QCOMPARE(f.snack(), snack);
    // The synchronising read, and the reload after an unknown outcome.
    QTRY_COMPARE(f.requests("GET", loansPath).size(), loads + 1 + reloads);
    if (reloads)
        settleLoans(f);
    QCOMPARE(f.navigator.top(), page);
    // Closing the dialog caused neither a second attempt nor a request to undo the first.
    QCOMPARE(f.posts().size(), 1);
}

void ClientCardsTest::doubleClickSendsOnce_data()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"DEPOT", "RETRAIT", "PRET", "OPEN", "REPAY"})
        QTest::newRow(kind) << kind;
}

namespace {

// The held request is the only one: another request still gets through while it runs, nothing more
// is posted, and the dialog closes once the answer comes.
void sentOnceThenClosed(ManagerPagesFixture& f, const QPointer<ActionDialog>& dialog, const QString& kind)
{
    // Were a second write on its way, it would have arrived by the time this read is answered, so
    // the count after it can be relied on.
    finish(f.api->adminDirectLoans(7));
    QCOMPARE(f.posts().size(), 1);
    // Has the loan that a direct loan needs for its success; without it that dialog would stay
    // open with a warning.
    f.peer.releaseHeld(ScriptedPeer::json(201, R"({"ok":true,"loan":{"id":50}})"));
    QTRY_VERIFY(!dialog || dialog->isClosing());
    QCOMPARE(f.posts().size(), 1);
    if (kind == u"OPEN" || kind == u"REPAY")
        settleLoans(f);
}

}

void ClientCardsTest::doubleClickSendsOnce()
{
    QFETCH(QString, kind);
    ManagerPagesFixture f;
    const QByteArray post = kind == u"OPEN"    ? "POST " + loansPath
                            : kind == u"REPAY" ? "POST " + repaymentPath
                                               : "POST " + operationsPath;
    f.answer(post, ScriptedPeer::hold());
    QPointer<ActionDialog> dialog = openDialog(f, kind, Typed::amountOnly(QStringLiteral("1000")));
    QVERIFY(dialog);
    QTest::mouseClick(dialog->confirm(), Qt::LeftButton);
    // A double click and another single click follow before any answer, as from an impatient hand.
    // Each lands on a button that is already busy.
    QTest::mouseDClick(dialog->confirm(), Qt::LeftButton);
    QTest::mouseClick(dialog->confirm(), Qt::LeftButton);
    QTRY_COMPARE(f.peer.heldCount(), 1);
    // While it runs: the button is busy; the fields and "Annuler" stay usable.
    QVERIFY(dialog->isSending());
    QVERIFY(dialog->confirm()->isBusy());
    // Being busy also disables the button, which is what keeps the further clicks from sending.
    QVERIFY(!dialog->confirm()->isEnabled());
    QVERIFY(dialog->cancelButton()->isEnabled());
    for (const QLineEdit* field : dialog->content()->findChildren<QLineEdit*>())
        QVERIFY(field->isEnabled() && !field->isReadOnly());
    sentOnceThenClosed(f, dialog, kind);
}

void ClientCardsTest::enterInAFieldSendsOnce_data()
{
    // Uses the same rows, so a kind added for the double click is tried with the Enter key too.
    doubleClickSendsOnce_data();
}

void ClientCardsTest::enterInAFieldSendsOnce()
{
    QFETCH(QString, kind);
    ManagerPagesFixture f;
    // Key presses need a focused field, and a field has the focus only in the active window, hence
    // the wait for it.
    f.navigator.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.navigator));
    f.answer(postFor(kind), ScriptedPeer::hold());
    // The null amount leaves the field as the dialog opens it, which is empty; the digits are
    // typed as keys below.
    QPointer<ActionDialog> dialog = openDialog(f, kind, Typed::amountOnly(QString()));
    QVERIFY(dialog);
    QLineEdit* amount = dialog->content()->findChildren<QLineEdit*>().value(0);
    // value(0) gives null if the dialog has no field, so the check covers that as well. The amount
    // must have the focus without a click.
    QVERIFY(amount && amount->hasFocus());
    // Nothing to send yet: Enter does nothing.
    QTest::keyClick(amount, Qt::Key_Return);
    QVERIFY(!dialog->isSending());
    QTest::keyClicks(amount, QStringLiteral("1000"));
    // Return, the Enter key of the number pad and Return again: the first sends, and the other two
    // must be ignored while the write runs.
    QTest::keyClick(amount, Qt::Key_Return);
    QTest::keyClick(amount, Qt::Key_Enter);
    QTest::keyClick(amount, Qt::Key_Return);
    QTRY_COMPARE(f.peer.heldCount(), 1);
    QVERIFY(dialog->isSending());
    sentOnceThenClosed(f, dialog, kind);
}

// clang-format off
void ClientCardsTest::receiptOfARecordedOperation_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("status");
    QTest::newRow("deposit") << "DEPOT" << "Opération enregistrée." << "Dépôt" << "Carte A12" << "En attente de validation";
    QTest::newRow("withdrawal") << "RETRAIT" << "Opération enregistrée." << "Retrait" << "Carte A12" << "En attente de validation";
    QTest::newRow("loan on a card") << "PRET" << "Opération enregistrée." << "Prêt" << "Carte A12" << "En attente de validation";
    QTest::newRow("direct loan") << "OPEN" << "Prêt direct ouvert." << "Ouverture d’un prêt direct" << "Prêt DL-0050" << "Prêt en cours";
    // The answer of the service names loan DL-0050, but the receipt must refer to the loan the
    // repayment was made on, DL-0041.
    QTest::newRow("repayment") << "REPAY" << "Remboursement enregistré." << "Remboursement de prêt direct"
                               << "Prêt DL-0041" << "Prêt en cours";
}
// clang-format on

void ClientCardsTest::receiptOfARecordedOperation()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(QString, operation);
    QFETCH(QString, reference);
    QFETCH(QString, status);
    ManagerPagesFixture f;
    opened.clear();
    const bool ofLoan = kind == u"OPEN" || kind == u"REPAY";
    // Card operations come back under "operation" and loans under "loan"; the status on the
    // receipt is taken from there.
    f.answer(postFor(kind),
             ScriptedPeer::json(201, ofLoan ? R"({"ok":true,"loan":{"id":50,"code":"DL-0050","status":"EN_COURS"}})"
                                            : R"({"operation":{"id":9,"status":"EN_ATTENTE"}})"));
    QPointer<ActionDialog> dialog = openDialog(f, kind, Typed::amountOnly(QStringLiteral("1500")), desk);
    QVERIFY(dialog);
    QTest::mouseClick(dialog->confirm(), Qt::LeftButton);
    QTRY_COMPARE(f.snack(), message);
    // The action belongs to the message of the success, so it can be reached although the dialog
    // is closing.
    QPushButton* action = snack_bar::currentAction(&f.navigator);
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("Reçu"));
    // Typed after the request left, a new amount does not change what was recorded.
    if (dialog)
        dialog->content()->findChild<QLineEdit*>()->setText(QStringLiteral("99"));
    QTest::mouseClick(action, Qt::LeftButton);
    QPointer<ReceiptDialog> receipt = f.navigator.findChild<ReceiptDialog*>();
    QVERIFY(receipt);
    const Receipt& facts = receipt->facts();
    // The facts are those of the moment of sending: the amount stays 1500 although 99 was typed
    // after it.
    QCOMPARE(facts.operation, operation);
    QCOMPARE(facts.amount, 1500.0);
    QCOMPARE(facts.referenceLabel + u' ' + facts.reference, reference);
    QCOMPARE(facts.clientName, QStringLiteral("Awa Diallo"));
    QCOMPARE(facts.clientCode, QStringLiteral("CL-0007"));
    QCOMPARE(facts.managerName, QStringLiteral("Moussa Koné"));
    QCOMPARE(facts.recordedAt.date(), QDate::currentDate());

    // "Enregistrer en PDF": into Documents, under a name with the date, the time and the code, then opened.
    QTest::mouseClick(receipt->confirmButton(), Qt::LeftButton);
    // The file is written within the click, so it can be opened right below without waiting.
    QVERIFY(!receipt || receipt->isClosing());
    const QString path = QDir(ReceiptDialog::folder()).filePath(receipt_page::fileName(facts));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // A PDF file starts with these five bytes; this tells a real document from an empty or partial
    // file.
    QVERIFY(saved.read(5) == "%PDF-");
    // The whole list is compared, so the file must have been opened exactly once.
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    QCOMPARE(f.snack(), QStringLiteral("Reçu enregistré : ") + QDir::toNativeSeparators(path));

    // The file as the client gets it: the original, numbered as the journal numbered it, with the
    // amount in words, the server's status and a QR code of the journal's facts.
    MoneyJournal& journal = JournalDesk::of(*f.api).journal();
    const std::vector<IssuedReceipt> made = journal.receipts();
    QVERIFY(!made.empty());
    // The newest receipt is last. Those of other tests may stand before it, as the journal is
    // shared.
    const IssuedReceipt& mine = made.back();
    // Saving as PDF counts as a print. This is the first one, so the file says ORIGINAL; the word
    // DUPLICATA must not be in it.
    QCOMPARE(mine.prints, 1);
    QCOMPARE(facts.number, mine.number());
    // Follows the receipt back to its journal entry, to check that the write behind it was
    // recorded.
    const JournalEntry entry = *journal.entry(*mine.entry);
    QCOMPARE(entry.state, JournalEntry::State::Recorded);
    const QString text = pdfText(path);
    for (const QString& expected :
         {QStringLiteral("ORIGINAL"), QStringLiteral("N° ") + mine.number(),
          operation + QStringLiteral(" 1500 FCFA Mille cinq cents francs CFA"), QStringLiteral("Statut ") + status,
          QStringLiteral("Contrôle : ") + mine.checkValue, receipt_numbering::companyName()})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in: ") + text));
    QVERIFY(!text.contains(u"DUPLICATA"));
    // The service's own date is preferred, and the time of sending is used only when the answer
    // had none.
    const QDateTime when = (entry.serverDate.isValid() ? entry.serverDate : entry.sentAt).toLocalTime();
    // A local time is written without its offset in ISO form; converting it to a fixed offset
    // first adds it. The reference loses its label, so "Carte A12" becomes "A12", and the amount
    // has no decimals.
    QCOMPARE(pdfQrCodes(path),
             QStringList{QStringLiteral("SV-RECU;N=%1;R=%2;M=1500;D=%3;K=%4")
                             .arg(mine.number(), reference.section(u' ', 1),
                                  when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODate), mine.checkValue)});
    if (ofLoan)
        settleLoans(f);
}

void ClientCardsTest::receiptPrintAndUnwritableFolder()
{
    ManagerPagesFixture f;
    QPointer<ActionDialog> dialog =
        openDialog(f, QStringLiteral("DEPOT"), Typed::amountOnly(QStringLiteral("1500")), desk);
    QTest::mouseClick(dialog->confirm(), Qt::LeftButton);
    QTRY_VERIFY(snack_bar::currentAction(&f.navigator));
    QTest::mouseClick(snack_bar::currentAction(&f.navigator), Qt::LeftButton);
    QPointer<ReceiptDialog> receipt = f.navigator.findChild<ReceiptDialog*>();
    QVERIFY(receipt);

    // "Imprimer" asks the system's print dialog; cancelled, the receipt stays on screen.
    bool printDialogShown = false;
    // The print dialog blocks the click that opens it, so its answer is arranged beforehand: the
    // timer fires in the dialog's own event loop and cancels it.
    QTimer::singleShot(0, this, [&printDialogShown] {
        if (auto* print = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            printDialogShown = true;
            print->reject();
        }
    });
    QTest::mouseClick(receipt->printButton(), Qt::LeftButton);
    // Without this check the test would also pass if no print dialog had come up at all.
    QVERIFY(printDialogShown);
    QVERIFY(receipt && !receipt->isClosing());

    // A Documents folder that cannot be made: the manager is told and the receipt stays.
    const QString folder = ReceiptDialog::folder();
    // The folder may exist from an earlier receipt. A plain file is then put in its place, so
    // creating the folder fails for any user, whatever the access rights.
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    opened.clear();
    QTest::mouseClick(receipt->confirmButton(), Qt::LeftButton);
    QCOMPARE(f.snack(), QStringLiteral("Impossible d’enregistrer le reçu dans ") + QDir::toNativeSeparators(folder)
                            + QStringLiteral("."));
    QVERIFY(receipt && !receipt->isClosing());
    // Nothing was saved, so nothing may be opened.
    QVERIFY(opened.isEmpty());
    // Frees the path, so that a later receipt can make its folder there again.
    QFile::remove(folder);
}

void ClientCardsTest::openDialogStartTexts()
{
    ManagerPagesFixture f;
    auto* page = f.push(new DirectLoansPage(*f.api, ManagerPagesFixture::client()));
    QTRY_VERIFY(page->view()->content());
    QTest::mouseClick(page->openButton(), Qt::LeftButton);
    QPointer<OpenDirectLoanDialog> dialog = f.navigator.findChild<OpenDirectLoanDialog*>();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("Ouvrir un compte prêt"));
    QCOMPARE(dialog->confirm()->text(), QStringLiteral("Créer"));
    QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Annuler"));
    // Both dates below are worked out from this reading: the contract is dated today and falls due
    // 2592000 seconds later, which is 30 days of 86400 seconds.
    const QDateTime now = QDateTime::currentDateTime();
    const struct {
        TextField* field;
        const char* label;
        QString text;
    } expected[] = {{dialog->principalField(), "Montant du prêt (FCFA)", QString()},
                    {dialog->feeField(), "Frais d’ouverture (FCFA)", QStringLiteral("5000")},
                    {dialog->interestField(), "Intérêt (FCFA)", QString()},
                    {dialog->contractDateField(), "Date du contrat (AAAA-MM-JJ)", now.date().toString(Qt::ISODate)},
                    {dialog->dueDateField(), "Échéance (AAAA-MM-JJ)", now.addSecs(2592000).date().toString(Qt::ISODate)}};
    for (const auto& each : expected) {
        QCOMPARE(each.field->label(), QString::fromUtf8(each.label));
        QCOMPARE(each.field->text(), each.text);
    }
    QCOMPARE(dialog->modeBox()->count(), 2);
    QCOMPARE(dialog->modeBox()->itemText(0), QStringLiteral("Montant fixe"));
    QCOMPARE(dialog->modeBox()->itemText(1), QStringLiteral("Pourcentage"));
    QCOMPARE(dialog->interestMode(), QStringLiteral("FIXE"));

    // A typed interest survives the change of mode: only the label and the meaning change, so 7
    // FCFA becomes 7 %.
    dialog->interestField()->edit()->setText(QStringLiteral("7"));
    dialog->modeBox()->setCurrentIndex(1);
    QCOMPARE(dialog->interestField()->label(), QStringLiteral("Intérêt (%)"));
    QCOMPARE(dialog->interestField()->text(), QStringLiteral("7"));
    QCOMPARE(dialog->interestMode(), QStringLiteral("POURCENTAGE"));
    dialog->modeBox()->setCurrentIndex(0);
    QCOMPARE(dialog->interestField()->label(), QStringLiteral("Intérêt (FCFA)"));
    // Leaves the dialog on the percentage, so that the next one starting with the fixed mode
    // proves something.
    dialog->modeBox()->setCurrentIndex(1);

    // Escape closes it as "Annuler"; the next opening starts from the start texts again.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(dialog.isNull());
    // Opened through the page again, which has to build a new dialog and not reuse the texts of
    // the closed one.
    OpenDirectLoanDialog* again = page->openLoan();
    QCOMPARE(again->interestMode(), QStringLiteral("FIXE"));
    QCOMPARE(again->interestField()->text(), QString());
    QCOMPARE(again->interestField()->label(), QStringLiteral("Intérêt (FCFA)"));
    QCOMPARE(f.posts().size(), 0);
}

// A double-click where one click is meant: the second press lands on what the first one opened and
// must not act there. The clicks go through the window, as the system delivers them.
void ClientCardsTest::doubleClickOpensAndStays()
{
    ManagerPagesFixture f;
    f.answer("GET /api/tontine/admin/cards",
             ScriptedPeer::json(200, R"({"cards":[{"id":11,"client_id":7,"code":"B2","balance":100}]})"));
    auto* cards = f.push(new AdminClientCardsPage(*f.api, ManagerPagesFixture::client()));
    QTRY_VERIFY(cards->tileList() && cards->tileList()->isVisible());
    // Events sent to the window find their widget by position. Sent to a widget, the second press
    // could not land on what has opened in the meantime.
    QWindow* window = f.navigator.windowHandle();

    // A point of the card's tile where the card's page, once open, has its deposit button.
    CardTileList* list = cards->tileList();
    // Mapped from the list into the navigator, so it can be compared with the place of a button on
    // another page.
    const QRect tile(list->viewport()->mapTo(&f.navigator, list->visualRect(list->model()->index(0, 0)).topLeft()),
                     list->visualRect(list->model()->index(0, 0)).size());
    // A trial run: the page is opened once with a single click just to learn where its deposit
    // button lies, and is then closed again.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    auto* opened = qobject_cast<AdminCardOperationsPage*>(f.navigator.top());
    QVERIFY(opened);
    const QRect button(opened->depositButton()->mapTo(&f.navigator, QPoint()), opened->depositButton()->size());
    // The overlap of the tile and the button. A double click at its centre starts on the tile and
    // would end on the button.
    const QRect both = tile & button;
    // If a change of the layout moves the two apart, the test stops here instead of passing
    // without testing anything.
    QVERIFY(!both.isEmpty());
    f.navigator.pop();
    QCoreApplication::processEvents();

    // The card's page opens and nothing more.
    QTest::mouseDClick(window, Qt::LeftButton, {}, both.center());
    QCoreApplication::processEvents();
    auto* operations = qobject_cast<AdminCardOperationsPage*>(f.navigator.top());
    QVERIFY(operations);
    // The start page, the list of cards and the card's page: one page was opened, not two.
    QCOMPARE(f.navigator.depth(), 3);
    // The second press must not have reached the deposit button that now lies under the pointer.
    QVERIFY(!f.navigator.findChild<CardOperationDialog*>());
    QPushButton* deposit = operations->depositButton();

    // The dialog opens over the pointer and stays.
    QTest::mouseDClick(window, Qt::LeftButton, {}, deposit->mapTo(&f.navigator, deposit->rect().center()));
    QCoreApplication::processEvents();
    auto* dialog = f.navigator.findChild<CardOperationDialog*>();
    QVERIFY(dialog);
    // The second press falls on the new dialog or its backdrop, where a click would normally close
    // it.
    QVERIFY(!dialog->isClosing());
}

void ClientCardsTest::pagesClosedWhileWaiting_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("answer");
    const QByteArray recorded = ScriptedPeer::json(201, R"({"ok":true,"loan":{"id":50}})").bytes;
    const QByteArray refused = ScriptedPeer::json(400, R"({"error":"Refusé"})").bytes;
    for (const char* kind : {"DEPOT", "OPEN", "REPAY"}) {
        QTest::addRow("%s recorded", kind) << kind << recorded;
        QTest::addRow("%s refused", kind) << kind << refused;
    }
    // These two kinds open no dialog: it is the first load of the page that is still awaited when
    // the page goes.
    QTest::newRow("cards load") << "CARDS" << ScriptedPeer::json(200, R"({"cards":[{"id":1,"client_id":7}]})").bytes;
    QTest::newRow("loans load") << "LOANS" << ScriptedPeer::json(200, R"({"loans":[{"id":1}]})").bytes;
}

void ClientCardsTest::pagesClosedWhileWaiting()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, answer);
    ManagerPagesFixture f;
    // Guarded, because the test waits for the page to be deleted and must not touch it afterwards.
    QPointer<QWidget> page;
    if (kind == u"CARDS") {
        f.answer("GET /api/tontine/admin/cards", ScriptedPeer::hold());
        page = f.push(new AdminClientCardsPage(*f.api, ManagerPagesFixture::client()));
    } else if (kind == u"LOANS") {
        f.answer("GET " + loansPath, ScriptedPeer::hold());
        page = f.push(new DirectLoansPage(*f.api, ManagerPagesFixture::client()));
    } else {
        const QByteArray post = kind == u"OPEN"    ? "POST " + loansPath
                                : kind == u"REPAY" ? "POST " + repaymentPath
                                                   : "POST " + operationsPath;
        f.answer(post, ScriptedPeer::hold());
        QPointer<ActionDialog> dialog = openDialog(f, kind, Typed::amountOnly(QStringLiteral("1000")));
        QVERIFY(dialog);
        // The page under the dialog, which is the one that pop() takes away below.
        page = f.navigator.top();
        QTest::mouseClick(dialog->confirm(), Qt::LeftButton);
    }
    // The request has to be at the peer first, so that the page is closed with an answer really
    // outstanding.
    QTRY_COMPARE(f.peer.heldCount(), 1);
    // Back to the page below while the answer is awaited: the page goes, its dialog with it.
    f.navigator.pop();
    QTRY_VERIFY(page.isNull());
    QTRY_VERIFY(!f.navigator.findChild<ActionDialog*>());
    // Counted after the page is gone, so the only read still to come is the one this test makes
    // itself.
    const int loads = int(f.requests("GET", loansPath).size());
    f.peer.releaseHeld(ScriptedPeer::raw(answer));
    finish(f.api->adminDirectLoans(7));
    QCoreApplication::processEvents();
    // With the page closed even a refusal is not shown, unlike in dialogClosedWhileSending(),
    // where only the dialog had gone.
    QCOMPARE(f.snack(), QString());
    // The 1 is this test's own read; an answer that comes too late must not reload the list of a
    // closed page.
    QCOMPARE(f.requests("GET", loansPath).size(), loads + 1);
    QCOMPARE(f.navigator.depth(), 1);
}

// Creates a QApplication, which the widgets need; the journal's tests do without a user interface.
// The generated file below is included because the class with Q_OBJECT is defined in this source
// file.
QTEST_MAIN(ClientCardsTest)
#include "client_cards_test.moc"
