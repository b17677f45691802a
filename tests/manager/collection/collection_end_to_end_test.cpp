/*
 * Drives the collection window from the choice of a group to the printed receipt, against a
 * running reference service instead of scripted answers. Each test builds its own Round: service,
 * API client, window and choice page. Lines are then ticked through simulated mouse or key events,
 * and the round is confirmed and awaited through the page's roundFinished signal. What was
 * recorded is read straight from the service's SQLite file, so the check does not depend on what
 * the window or the API client reports. The mouse test goes on to the PDF receipt, its journal
 * entry and its reprint.
 */
#include "journal/journal_desk.h"
#include "journal/money_journal.h"
#include "manager/collection/collection_choice_page.h"
#include "manager/collection/collection_line_delegate.h"
#include "manager/collection/collection_sheet_model.h"
#include "manager/collection/collection_sheet_page.h"
#include "manager/collection/collection_sheet_view.h"
#include "manager/receipt_desk/receipt_dialog.h"
#include "manager/receipt_desk/receipt_offer.h"
#include "manager/typed_number.h"
#include "outcome.h"
#include "reference_service.h"
#include "test_fixtures.h"
#include "ui/async_view.h"
#include "ui/busy_button.h"
#include "ui/dialogs.h"
#include "ui/navigator.h"
#include "values/french_words.h"
#include "values/text_format.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>

namespace {

// Used both to find the row in the choice list and as the bound value of the SQL query, so it must
// match the service's group name character for character, typographic apostrophe included.
const QString groupName = QStringLiteral("Tontine des vendeuses du marché d’Agoè");

// The deposits the service holds on the group's cards: card code → the amounts recorded, in order.
std::map<QString, QList<qint64>> depositsInService(const ReferenceService& service)
{
    std::map<QString, QList<qint64>> found;
    {
        // A named connection leaves Qt's default one alone, and the read-only option keeps this
        // check from altering the data the service is working with. If the file cannot be opened,
        // the result is an empty map and the callers' comparisons fail.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("service"));
        db.setDatabaseName(service.databasePath());
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            // Cards without a deposit produce no row and so no key in the map. A card paid twice
            // keeps both amounts in its list, which is how a double sending shows up.
            query.prepare(QStringLiteral("SELECT c.code, o.amount FROM operations o JOIN cards c ON c.id = o.card_id "
                                         "JOIN tontine_groups g ON g.id = c.group_id WHERE g.name = ? AND o.type = "
                                         "'DEPOT' ORDER BY o.id"));
            query.addBindValue(groupName);
            query.exec();
            while (query.next())
                found[query.value(0).toString()].append(query.value(1).toLongLong());
        }
    }
    // A connection may be removed only when no QSqlDatabase or QSqlQuery still uses it. The inner
    // block above destroys both first, and the name is then free for the next call.
    QSqlDatabase::removeDatabase(QStringLiteral("service"));
    return found;
}

}

// A collector's round against the real service: the group of 30 cards it makes with
// "--collection-group 30", recorded through the window, counted in the service's own data.
class CollectionEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void twentyEightOfThirty();
    void keyboardAlone();

private:
    // Members are destroyed in reverse order, so the order matters: the navigator goes before the
    // API that its pages refer to, the API before the store whose address it was given, and the
    // service last.
    struct Round {
        std::unique_ptr<ReferenceService> service;
        MemoryStore store;
        std::unique_ptr<TontineApi> api;
        std::unique_ptr<Navigator> navigator;
        CollectionChoicePage* choices = nullptr;
    };
    // A fresh service, the manager signed in, the choice page loaded in a shown window.
    bool start(Round& round);

    QTemporaryDir home;
    // Files the receipt desk asked to open, for the whole test object and not per round. The mouse
    // test expects exactly 1 and then 2 entries, so a test that prints a receipt before it would
    // shift those counts.
    QList<QUrl> opened;
};

void CollectionEndToEndTest::initTestCase()
{
    applyProgramTheme();
    // On Linux, Qt finds the documents folder through user-dirs.dirs in this directory. Setting it
    // before any page exists sends the receipts to the temporary home and not to the user's own
    // documents.
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QDir(home.path()).mkpath(QStringLiteral("config"));
    QFile dirs(home.filePath(QStringLiteral("config/user-dirs.dirs")));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"" + home.filePath(QStringLiteral("Documents")).toUtf8() + "\"\n");
    // Closing flushes the buffered line to disk, so that a later lookup of the documents folder
    // can read it.
    dirs.close();
    // Checked before any round starts, so a missing tool fails at once with its remedy and not
    // after a whole round, when the PDF is read.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("pdftotext is missing: scripts/setup installs poppler-utils");
}

bool CollectionEndToEndTest::start(Round& round)
{
    round.service = std::make_unique<ReferenceService>(
        QStringList{QStringLiteral("--demo"), QStringLiteral("--collection-group"), QStringLiteral("30")});
    if (!round.service->isRunning())
        return false;
    round.api = apiFor(round.service->baseUrl(), &round.store);
    // Login and journal sign-in both come before the choice page is built, since the page loads
    // its data through this API.
    finish(round.api->loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234")));
    JournalDesk::of(*round.api).signIn(QStringLiteral("admin"));
    round.navigator = std::make_unique<Navigator>();
    round.navigator->resize(1280, 720);
    round.navigator->push(new QWidget);
    // Stands in for the desktop's file opener: it notes the file and reports success, so no PDF
    // viewer starts during the test.
    round.choices = new CollectionChoicePage(*round.api, ReceiptDesk{QStringLiteral("admin"), [this](const QUrl& file) {
                                                                         opened.append(file);
                                                                         return true;
                                                                     }});
    round.navigator->push(round.choices);
    round.navigator->show();
    round.navigator->activateWindow();
    // Key events go to the focused widget, which exists only in an active window. The list pointer
    // stays null until the page has loaded, hence the second wait, of at most 15 seconds.
    return QTest::qWaitForWindowActive(round.navigator.get())
           && QTest::qWaitFor([&round] { return round.choices->choiceList() != nullptr; }, 15000);
}

// 28 of the 30 lines ticked, 3 with their amount typed: exactly those 28 deposits are recorded, once
// each, with their amounts; the round's receipt lists every one and the total.
void CollectionEndToEndTest::twentyEightOfThirty()
{
    Round round;
    QVERIFY(start(round));
    // The group, chosen with the mouse.
    QListView* list = round.choices->choiceList();
    int groupRow = -1;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        if (list->model()->index(row, 0).data().toString() == groupName)
            groupRow = row;
    QVERIFY(groupRow >= 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(groupRow, 0)).center());
    auto* page = qobject_cast<CollectionSheetPage*>(round.navigator->top());
    QVERIFY(page);
    CollectionSheetView* view = page->sheetView();
    CollectionSheetModel* sheet = page->sheet();
    QCOMPARE(sheet->rowCount(), 30);

    // Keys are rows counted from zero, so 2 is the third line. They must not overlap the unpaid
    // rows, which the loop skips before it looks here.
    const std::map<int, QString> typed{{2, QStringLiteral("350")},
                                       {9, QStringLiteral("1250")},
                                       {20, QStringLiteral("4000")}};
    const QList<int> unpaid{5, 17};
    std::map<QString, qint64> expected;
    qint64 sum = 0;
    for (int row = 0; row < 30; ++row) {
        if (unpaid.contains(row))
            continue;
        const QModelIndex index = sheet->index(row);
        // Scrolling comes before the rectangle is read: visualRect is in viewport coordinates, and
        // a click aimed at a line outside the viewport would miss it.
        view->scrollTo(index);
        const QRect rect = view->visualRect(index);
        const auto found = typed.find(row);
        if (found != typed.end()) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, CollectionLineDelegate::amountRect(rect).center());
            QLineEdit* editor = view->amountEditor();
            // The box already holds the expected amount. Selecting it makes the typed digits
            // replace it, and the typing itself ticks the line, as the check below requires.
            editor->selectAll();
            QTest::keyClicks(editor, found->second);
        } else {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, CollectionLineDelegate::tickRect(rect).center());
        }
        QVERIFY2(sheet->line(row).ticked, qPrintable(QString::number(row)));
        // Read back from the sheet, so one path serves both cases: row 2 gives the typed 350,
        // while a line that was only ticked gives its prefilled amount.
        const qint64 amount = qint64(typed_number::read(sheet->line(row).amountText));
        expected[sheet->line(row).cardCode] = amount;
        sum += amount;
    }
    // The map is keyed by card code, so 30 lines less 2 unpaid gives 28 only if no two paid lines
    // share a card.
    QCOMPARE(int(expected.size()), 28);

    // The spy is connected before the round is confirmed, so the signal cannot be emitted
    // unobserved.
    QSignalSpy finished(page, &CollectionSheetPage::roundFinished);
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    dialogs::Frame* question = round.navigator->findChild<dialogs::Frame*>(QStringLiteral("collectionQuestion"));
    QVERIFY(question);
    QCOMPARE(question->title(), QStringLiteral("Enregistrer 28 dépôts pour un total de %1 FCFA ?").arg(sum));
    QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
    QVERIFY(finished.wait(60000));
    QCOMPARE(sheet->countOf(CollectionLine::Outcome::Recorded), 28);

    const auto held = depositsInService(*round.service);
    QCOMPARE(int(held.size()), 28);
    for (const auto& [code, amount] : expected) {
        const auto found = held.find(code);
        QVERIFY2(found != held.end(), qPrintable(code));
        // Comparing with a one-element list checks the amount and the single sending together: 350
        // recorded twice would be {350, 350} and fail. With the count of 28 above, it also shows
        // that the unpaid cards hold nothing.
        QCOMPARE(found->second, QList<qint64>{amount});
    }
    // Saved again, nothing is left to send.
    page->save();
    // The question confirmed earlier may still be a child of the navigator while it closes, so a
    // closing frame counts as no question.
    QVERIFY(!round.navigator->findChild<dialogs::Frame*>(QStringLiteral("collectionQuestion"))
            || round.navigator->findChild<dialogs::Frame*>(QStringLiteral("collectionQuestion"))->isClosing());
    QCOMPARE(int(depositsInService(*round.service).size()), 28);

    // The receipt, as a PDF file: every line and the total.
    QTest::mouseClick(page->receiptButton(), Qt::LeftButton);
    auto* receipt = round.navigator->findChild<ReceiptDialog*>();
    QVERIFY(receipt);
    const QString path = QDir(ReceiptDialog::folder()).filePath(receipt->document().fileName);
    QTest::mouseClick(receipt->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(opened.first(), QUrl::fromLocalFile(path));
    const QString text = pdfText(path);
    QVERIFY2(text.contains(QStringLiteral("Reçu de collecte")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Groupe : ") + groupName));
    QVERIFY(text.contains(QStringLiteral("Responsable admin")));
    for (int row = 0; row < 30; ++row) {
        const CollectionLine& line = sheet->line(row);
        const QString printed = line.holderCode + u' ' + line.cardCode + u' ' + text_format::amountText(line.sentAmount)
                                + QStringLiteral(" Enregistré");
        // Works both ways: a paid line must be printed as recorded, and rows 5 and 17 must not be.
        QCOMPARE(text.contains(printed), !unpaid.contains(row));
    }
    QVERIFY2(text.contains(QStringLiteral("Total enregistré : 28 dépôts, %1 FCFA").arg(sum)), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Signature du client")));
    QVERIFY(text.contains(QStringLiteral("Signature du collecteur")));

    // Numbered as the journal numbered it, the original, its QR code of the round's number, count and
    // sum, and its total in words.
    MoneyJournal& journal = JournalDesk::of(*round.api).journal();
    QVERIFY(!journal.receipts().empty());
    // A copy, so its number and check value can still be compared after the second print. The
    // updated print count is read from the journal again at the end.
    const IssuedReceipt made = journal.receipts().back();
    QVERIFY(made.subject.startsWith(u"COLLECTE:"));
    QCOMPARE(made.prints, 1);
    QVERIFY(text.contains(u"ORIGINAL") && !text.contains(u"DUPLICATA"));
    QVERIFY(text.contains(QStringLiteral("Reçu n° ") + made.number()));
    QVERIFY(text.contains(QStringLiteral("Total enregistré en lettres : ") + french_words::amount(double(sum))));
    const QStringList code = pdfQrCodes(path);
    QCOMPARE(code.size(), 1);
    // Sections 0 to 3 are the first four fields separated by semicolons: the SV-COLLECTE mark, N,
    // L and M. The check value is tested apart, as the end of the code.
    QCOMPARE(code.first().section(u';', 0, 3),
             QStringLiteral("SV-COLLECTE;N=%1;L=28;M=%2").arg(made.number(), QString::number(sum)));
    QVERIFY(code.first().endsWith(QStringLiteral(";K=") + made.checkValue));

    // Asked again, the round as it stands is a DUPLICATA of the same number.
    const size_t numbered = journal.receipts().size();
    QTest::mouseClick(page->receiptButton(), Qt::LeftButton);
    ReceiptDialog* again = nullptr;
    // The first receipt dialog may still be among the children, so the one that is not closing is
    // picked.
    for (ReceiptDialog* dialog : round.navigator->findChildren<ReceiptDialog*>())
        if (!dialog->isClosing())
            again = dialog;
    QVERIFY(again);
    QTest::mouseClick(again->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(opened.size(), 2);
    QVERIFY(opened.last().toLocalFile().endsWith(made.number() + QStringLiteral("_DUPLICATA.pdf")));
    const QString duplicate = pdfText(opened.last().toLocalFile());
    QVERIFY(duplicate.contains(u"DUPLICATA") && !duplicate.contains(u"ORIGINAL"));
    QVERIFY(duplicate.contains(QStringLiteral("Reçu n° ") + made.number()));
    // A reprint adds no receipt to the journal: the count stays the same and the existing entry
    // goes from 1 print to 2.
    QCOMPARE(journal.receipts().size(), numbered);
    QCOMPARE(journal.receipts().back().prints, 2);
}

// From the choice of the group to the last deposit, without the mouse: arrows and Enter to choose,
// Space and typed amounts to tick, Enter down the lines and on to "Enregistrer", Enter to confirm.
void CollectionEndToEndTest::keyboardAlone()
{
    Round round;
    QVERIFY(start(round));
    // Looks up the focused widget at each press, so the keys follow the focus from list to amount
    // box to button as a user's would.
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::keyClick(focused, key, modifiers);
    };
    QListView* list = round.choices->choiceList();
    QTRY_VERIFY(list->hasFocus());
    while (list->currentIndex().data().toString() != groupName) {
        const int before = list->currentIndex().row();
        press(Qt::Key_Down);
        // On the last row Down no longer moves, so a missing group fails here and does not loop
        // forever.
        QVERIFY(list->currentIndex().row() != before);
    }
    press(Qt::Key_Return);
    auto* page = qobject_cast<CollectionSheetPage*>(round.navigator->top());
    QVERIFY(page);
    QTRY_COMPARE(QApplication::focusWidget(), page->sheetView()->amountEditor());

    press(Qt::Key_Space); // line 1 paid as expected
    press(Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("750")); // line 2 paid 750
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    press(Qt::Key_Space); // line 4 paid as expected
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    press(Qt::Key_Space); // line 2 unticked, then ticked again
    press(Qt::Key_Space);
    // The caret is on row 1 here. Of the 29 presses, 28 lead to row 29, the last line, and the
    // 29th moves the focus on to the save button.
    for (int row = 1; row < 30; ++row)
        press(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), page->saveButton());
    QSignalSpy finished(page, &CollectionSheetPage::roundFinished);
    press(Qt::Key_Space);
    QTRY_VERIFY(qobject_cast<QPushButton*>(QApplication::focusWidget()));
    QCOMPARE(qobject_cast<QPushButton*>(QApplication::focusWidget())->text(), QStringLiteral("Enregistrer"));
    // The sheet's own button had the focus until now, so this makes sure that the Enter below
    // answers the question.
    QVERIFY(QApplication::focusWidget() != page->saveButton());
    press(Qt::Key_Return);
    QVERIFY(finished.wait(60000));

    const CollectionSheetModel* sheet = page->sheet();
    const auto held = depositsInService(*round.service);
    const std::map<QString, QList<qint64>> expected{{sheet->line(0).cardCode, {qint64(sheet->line(0).expected)}},
                                                    {sheet->line(1).cardCode, {750}},
                                                    {sheet->line(3).cardCode, {qint64(sheet->line(3).expected)}}};
    QCOMPARE(held, expected);
}

// Supplies a main with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(CollectionEndToEndTest)
#include "collection_end_to_end_test.moc"
