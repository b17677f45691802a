/*
 * Tests the operations page: how records become rows, how the filter sheet turns choices into
 * request arguments, and how the list and the card list depend on each other. The page shows its
 * filter button only once operations and a card list are both in, and it asks for the card list
 * when it opens and again when operations arrive. Many tests therefore count dashboard requests to
 * know which stage the page has reached. OperationsFixture brings a page up with standing answers;
 * tests that need failures or held answers at opening script a ClientFixture themselves.
 */
#include "client/operation_filter_sheet.h"
#include "client/operations_page.h"
#include "client/row_list_model.h"
#include "client_fixture.h"
#include "outcome.h"
#include "ui/async_view.h"
#include "ui/bottom_sheet.h"
#include "ui/calendar_view.h"
#include "ui/date_picker.h"
#include "ui/progress_indicator.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace {

// The second card has no name, so the filter sheet is expected to list it as "CA-09 — Carnet". Its
// id 9 differs from its position 2, which shows whether the request carries the id or the index.
const QByteArray cardsAnswer = R"({"balance":0,"cards":[{"id":7,"code":"CA-07","name":"Épargne scolaire"},)"
                               R"({"id":9,"code":"CA-09","name":null}]})";
const QByteArray twoOperations = R"({"operations":[{"type":"DEPOT","amount":1000},{"type":"RETRAIT","amount":200}]})";
const QString labelNone = QStringLiteral("Filtrer par carte ou période");
const QString labelActive = QStringLiteral("Filtres actifs");

// The same format serves the labels of the date rows and the request arguments, so one helper
// gives the expected value for both.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

bool showsProgress(const QWidget* page)
{
    for (auto* indicator : page->findChildren<ProgressIndicator*>())
        if (indicator->isVisible())
            return true;
    return false;
}

// Null both when there is no content yet and when the content has no list view, as with an empty
// list of operations.
QListView* listOf(const OperationsPage& page)
{
    return page.view()->content() ? page.view()->content()->findChild<QListView*>() : nullptr;
}

// Each row as "icon | title | lines joined by ' / ' | amount".
QStringList rowsShown(const OperationsPage& page)
{
    // A page without a list gives the same empty result as a list without rows; a test that must
    // tell them apart looks at listOf or at the error text.
    QStringList rows;
    QListView* list = listOf(page);
    if (!list)
        return rows;
    // The subtitle holds one line per detail. Joining them with " / " keeps a row on one line, and
    // an empty subtitle leaves a gap between two bars.
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        rows.append(QStringList{index.data(RowListModel::IconRole).toString(), index.data().toString(),
                                index.data(RowListModel::SubtitleRole).toString().replace('\n', " / "),
                                index.data(RowListModel::TrailingRole).toString()}
                        .join(QStringLiteral(" | ")));
    }
    return rows;
}

// Returns once answers sent before now have reached the client: a request sent now ends after them.
void afterEarlierAnswers(ClientFixture& f)
{
    // The tests that call this script no answer for groups, so the request is expected to fail
    // with an "api:" outcome. Only its round trip matters, as it finishes after the answers
    // released earlier.
    QVERIFY(outcomeOf(f.api->groups()).startsWith(QStringLiteral("api:")));
    QCoreApplication::processEvents();
}

// A page with its list and card list on screen.
struct OperationsFixture : ClientFixture {
    OperationsPage* page = nullptr;
    explicit OperationsFixture(const QByteArray& operations = twoOperations)
    {
        // Both answers are in place before the page is made, since it asks for them on its own.
        answerAlways(dashboardPath, cardsAnswer);
        answerAlways(operationsPath, operations);
        page = hold(new OperationsPage(*api));
    }
    // The button is null until the operations and a card list have arrived, so this waits for both
    // at once.
    bool ready() const { return page->filterButton() && page->filterButton()->isVisible(); }
    // Needs at least one recorded request, since last() may not be called on an empty list. Wait
    // for the page to be ready or for a request count first.
    QByteArray lastOperationsTarget() const { return requestsTo(operationsPath).last().target; }
    OperationFilterSheet* openSheet()
    {
        QTest::mouseClick(page->filterButton(), Qt::LeftButton);
        OperationFilterSheet* sheet = page->filterSheet();
        // Clicks sent to a sheet that is not on screen yet would be lost, so this waits for its
        // button to show. Null means that no sheet opened or that the button did not appear in
        // time.
        if (sheet && !QTest::qWaitFor([sheet] { return sheet->applyButton()->isVisible(); }))
            return nullptr;
        return sheet;
    }
    // Taps a date row and chooses today in the picker.
    static void pickToday(OperationFilterSheet* sheet, QPushButton* row)
    {
        QTest::mouseClick(row, Qt::LeftButton);
        DatePicker* picker = sheet->openPicker();
        // Inside a helper a failed check marks the test as failed but returns only from the
        // helper; the calling test carries on with its next line.
        QVERIFY(picker);
        QTRY_VERIFY(picker->calendar()->isVisible());
        // The cell is found from the calendar's own layout and clicked at its centre on the day
        // area, so the test does not depend on where today falls in the month.
        const QRect cell = picker->calendar()->dayRect(QDate::currentDate());
        QTest::mouseClick(picker->calendar()->dayArea(), Qt::LeftButton, {}, cell.center());
        QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    }
    // Index 0 stands for all cards. The signal is emitted by hand because setCurrentIndex changes
    // the field without emitting activated, which QComboBox reserves for user choices.
    static void chooseCard(OperationFilterSheet* sheet, int index)
    {
        sheet->cardField()->setCurrentIndex(index);
        emit sheet->cardField()->activated(index);
    }
};

}

class OperationsPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyProgramTheme(); }
    void rowsShowTheAnswer_data();
    void rowsShowTheAnswer();
    void readingAcceptsWhatARowCanShow_data();
    void readingAcceptsWhatARowCanShow();
    void listWaitsForACardList();
    void cardListFailures();
    void endDateOnly();
    void resetClearsEveryFilter();
    void dismissedSheetDropsItsChoices();
    void allCardsWithDates();
    void datePickerBounds();
    void newTapKeepsListAndFilters();
    void supersededReloadDropped();
    void longList();
};

// clang-format off
void OperationsPageTest::rowsShowTheAnswer_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // Because an empty list stands for the error here, a valid answer with no operations cannot be
    // a row of this table; listWaitsForACardList covers it.
    QTest::addColumn<QStringList>("rows"); // empty: the error text
    // The date is cut to the minute and its "T" becomes a blank: 2026-01-15T10:30:45.123Z gives
    // "2026-01-15 10:30". The hour stays as written, with no conversion to local time.
    QTest::newRow("withdrawal, every line")
        << 200
        << QByteArray(R"({"operations":[{"id":1,"type":"RETRAIT","amount":5000,"card_code":"CA-01","group":"Les Bâtisseurs",)"
                      R"("date":"2026-01-15T10:30:45.123Z","operator":"Koffi","status":"VALIDEE"}]})")
        << QStringList{"south_west | RETRAIT | Carte : CA-01 / Groupe : Les Bâtisseurs / Date : 2026-01-15 10:30 / "
                       "Effectuée par : Koffi / État : VALIDEE | 5000 FCFA"};
    // Only the exact text "RETRAIT" gets the downward arrow: the comparison is case-sensitive and
    // "retrait" is shown like any other type.
    QTest::newRow("deposit and lower-case retrait point up")
        << 200 << QByteArray(R"({"operations":[{"type":"DEPOT","amount":5000},{"type":"retrait","amount":5000}]})")
        << QStringList{"north_east | DEPOT |  | 5000 FCFA", "north_east | retrait |  | 5000 FCFA"};
    // The arrow follows the type and the sign follows the amount. A RETRAIT of -12.5 therefore
    // keeps its minus, while one of 5000 is shown without any.
    QTest::newRow("amount only, rounding, no sign from the type")
        << 200
        << QByteArray(R"({"operations":[{"amount":12.5},{"type":null,"amount":12.4},{"type":"RETRAIT","amount":-12.5}]})")
        << QStringList{"north_east | Opération |  | 13 FCFA", "north_east | Opération |  | 12 FCFA",
                       "south_west | RETRAIT |  | -13 FCFA"};
    // Null and the empty text leave a line out, but the number 0 does not: "Groupe : 0" stays. A
    // date without a time is shown as it is.
    QTest::newRow("empty values leave their lines out")
        << 200
        << QByteArray(R"({"operations":[{"type":"PRET","amount":1,"card_code":"","group":0,"date":null,)"
                      R"("operator":"Awa","status":3.0},{"type":"PRET","amount":2,"date":""},)"
                      R"({"type":"PRET","amount":3,"date":"2026-01-15"}]})")
        << QStringList{"north_east | PRET | Groupe : 0 / Effectuée par : Awa / État : 3.0 | 1 FCFA",
                       "north_east | PRET |  | 2 FCFA", "north_east | PRET | Date : 2026-01-15 | 3 FCFA"};
    QTest::newRow("amount missing") << 200 << QByteArray(R"({"operations":[{"type":"DEPOT"}]})") << QStringList();
    QTest::newRow("amount a text") << 200 << QByteArray(R"({"operations":[{"amount":"5"}]})") << QStringList();
    QTest::newRow("type a number") << 200 << QByteArray(R"({"operations":[{"type":1,"amount":5}]})") << QStringList();
    QTest::newRow("element not an object") << 200 << QByteArray(R"({"operations":[{"amount":5},"x"]})")
                                           << QStringList();
    // The fault sits in the third record, yet the whole list is refused: records are checked when
    // the answer is read, not when their rows are drawn.
    QTest::newRow("a line's value a list, far down the list")
        << 200 << QByteArray(R"({"operations":[{"amount":5},{"amount":6},{"amount":7,"group":["x"]}]})") << QStringList();
    QTest::newRow("server refusal") << 500 << QByteArray(R"({"error":"Erreur serveur"})") << QStringList();
}
// clang-format on

void OperationsPageTest::rowsShowTheAnswer()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, rows);
    ClientFixture f;
    f.answerAlways(dashboardPath, cardsAnswer);
    f.answerAlways(operationsPath, body, status);
    auto* page = f.hold(new OperationsPage(*f.api));
    QVERIFY(showsProgress(page));
    QTRY_VERIFY(!page->view()->isLoading());
    if (rows.isEmpty()) {
        // The whole page, filter button included, gives way to the error text.
        QCOMPARE(page->view()->shownError(), QStringLiteral("Impossible de charger les opérations."));
        QVERIFY(!page->filterButton() || !page->filterButton()->isVisible());
        return;
    }
    // Loading ends with the operations, but the button also needs the card list, so it may come a
    // little later and has to be waited for.
    QTRY_VERIFY(page->filterButton());
    QCOMPARE(page->filterButton()->text(), labelNone);
    QCOMPARE(rowsShown(*page), rows);
    // A screen reader hears every text of a row: the title, the amount beside it, then its lines.
    QListView* list = listOf(*page);
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        // For a deposit of 5000 with no further lines this makes "DEPOT, 5000 FCFA". Empty lines
        // are left out, because splitting an empty text would add a blank entry and a trailing
        // comma.
        QStringList said{index.data().toString(), index.data(RowListModel::TrailingRole).toString()};
        const QString lines = index.data(RowListModel::SubtitleRole).toString();
        if (!lines.isEmpty())
            said << lines.split('\n');
        QCOMPARE(index.data(Qt::AccessibleTextRole).toString(), said.join(", "));
    }
    // No filter: the request carries no filter argument.
    QCOMPARE(f.requestsTo(operationsPath).size(), 1);
    // The target must equal the bare path: an empty argument such as "?card_id=" would already
    // fail here.
    QCOMPARE(f.requestsTo(operationsPath).first().target, operationsPath);
}

void OperationsPageTest::listWaitsForACardList()
{
    ClientFixture f;
    f.answerAlways(operationsPath, R"({"operations":[]})");
    // Two holds, because the page asks for the card list twice while opening: once at the start
    // and once when the operations arrive.
    f.answerOnce(dashboardPath, ScriptedPeer::hold());
    f.answerOnce(dashboardPath, ScriptedPeer::hold());
    auto* page = f.hold(new OperationsPage(*f.api));
    // The operations are in, and have asked for the card list again: the page waits for it.
    QTRY_COMPARE(f.peer.heldCount(), 2);
    // The operations have finished loading but progress is still shown: the page is waiting for
    // the cards by then, and isLoading no longer tells the whole state.
    QTRY_VERIFY(!page->view()->isLoading());
    QVERIFY(showsProgress(page));
    QVERIFY(!page->filterButton());
    // The older card request was replaced: its answer is dropped.
    f.peer.releaseHeld(ScriptedPeer::json(200, R"({"cards":[{"id":5,"code":"OLD","name":"Ancien"}]})"));
    afterEarlierAnswers(f);
    QVERIFY(showsProgress(page));
    // Had the older answer been accepted, the button would have appeared now and the sheet would
    // offer the card "OLD".
    QVERIFY(!page->filterButton());
    f.peer.releaseHeld(ScriptedPeer::json(200, cardsAnswer));
    QTRY_VERIFY(page->filterButton());
    QTest::mouseClick(page->filterButton(), Qt::LeftButton);
    QVERIFY(page->filterSheet());
    QCOMPARE(page->filterSheet()->cardField()->itemText(1), QStringLiteral("CA-07 — Épargne scolaire"));
    page->filterSheet()->sheet()->reject();
    QVERIFY(!showsProgress(page));
    // An empty list of operations makes no list view at all, though the filter button is still
    // there to change the choice.
    QCOMPARE(page->view()->content()->findChild<QListView*>(), nullptr);
    QCOMPARE(f.requestsTo(operationsPath).size(), 1);
}

void OperationsPageTest::cardListFailures()
{
    // No card list could ever be read: the error text, until a later card list arrives.
    ClientFixture f;
    f.answerAlways(operationsPath, twoOperations);
    f.answerAlways(dashboardPath, R"({"error":"Erreur"})", 500);
    auto* page = f.hold(new OperationsPage(*f.api));
    // Both card requests of the opening have to fail before the error is final, so the standing
    // answer is changed only after the second one.
    QTRY_COMPARE(f.requestsTo(dashboardPath).size(), 2);
    QTRY_COMPARE(page->view()->shownError(), QStringLiteral("Impossible de charger les opérations."));
    f.answerAlways(dashboardPath, R"({"cards":[{"id":7,"code":"CA-07","name":"Épargne"}]})");
    page->redraw();
    QTRY_VERIFY(page->filterButton());
    QCOMPARE(rowsShown(*page).size(), 2);
    // redraw asked for the card list alone; the two operations shown came from the answer that had
    // been waiting since the page opened.
    QCOMPARE(f.requestsTo(operationsPath).size(), 1);

    // A later failure, or an answer without a usable card list, leaves the last card list in use.
    for (const QByteArray& bad : {QByteArray(R"({"balance":0})"), QByteArray(R"({"cards":[{"id":"7"}]})")}) {
        f.answerAlways(dashboardPath, bad);
        // Counted before redraw, so that the wait ends with the request this round causes and not
        // with one from the round before.
        const qsizetype asked = f.requestsTo(dashboardPath).size();
        page->redraw();
        QTRY_COMPARE(f.requestsTo(dashboardPath).size(), asked + 1);
        QCoreApplication::processEvents();
        QVERIFY(page->filterButton());
    }
    QTest::mouseClick(page->filterButton(), Qt::LeftButton);
    OperationFilterSheet* sheet = page->filterSheet();
    QVERIFY(sheet);
    // "All cards" and card 7: the good list from before the two bad answers is still the one in
    // use.
    QCOMPARE(sheet->cardField()->count(), 2);
    QCOMPARE(sheet->cardField()->itemText(1), QStringLiteral("CA-07 — Épargne"));
    sheet->sheet()->reject();
}

void OperationsPageTest::endDateOnly()
{
    OperationsFixture f;
    QTRY_VERIFY(f.ready());
    // Both requests of the opening are awaited here, so that the count of 4 at the end can only be
    // reached through the reload.
    QTRY_COMPARE(f.requestsTo(dashboardPath).size(), 2); // when the page opened, when the list arrived
    OperationFilterSheet* sheet = f.openSheet();
    QVERIFY(sheet);
    // The sheet's fields as it opens.
    QStringList entries;
    for (int i = 0; i < sheet->cardField()->count(); ++i)
        entries.append(sheet->cardField()->itemText(i));
    QCOMPARE(entries, (QStringList{"Toutes les cartes", "CA-07 — Épargne scolaire", "CA-09 — Carnet"}));
    QCOMPARE(sheet->cardField()->currentIndex(), 0);
    QCOMPARE(sheet->startRow()->text(), QStringLiteral("Date de début"));
    QCOMPARE(sheet->endRow()->text(), QStringLiteral("Date de fin"));

    OperationsFixture::pickToday(sheet, sheet->endRow());
    QCOMPARE(sheet->endRow()->text(), QStringLiteral("Au : ") + today());
    QCOMPARE(sheet->startRow()->text(), QStringLiteral("Date de début"));

    // The old list stays, without progress, until the new answer.
    f.answerOnce(operationsPath, ScriptedPeer::hold());
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    // The label changes as soon as the filters are applied, before the server has answered.
    QCOMPARE(f.page->filterButton()->text(), labelActive);
    QTRY_COMPARE(f.peer.heldCount(), 1);
    // Only the date that was chosen is sent: there is no card_id and no empty date_start.
    QCOMPARE(f.lastOperationsTarget(), operationsPath + "?date_end=" + today().toLatin1());
    QCOMPARE(rowsShown(*f.page).size(), 2);
    QVERIFY(!showsProgress(f.page));
    f.peer.releaseHeld(ScriptedPeer::json(200, R"({"operations":[{"type":"DEPOT","amount":7}]})"));
    QTRY_COMPARE(rowsShown(*f.page), QStringList{"north_east | DEPOT |  | 7 FCFA"});
    QCOMPARE(f.page->filterButton()->text(), labelActive);
    QVERIFY(!f.page->filters().cardId && !f.page->filters().startDate);
    QCOMPARE(f.page->filters().endDate, std::optional<QDate>(QDate::currentDate()));
    // One card list more when the reload started, one when its answer arrived.
    QTRY_COMPARE(f.requestsTo(dashboardPath).size(), 4);
}

void OperationsPageTest::resetClearsEveryFilter()
{
    OperationsFixture f;
    QTRY_VERIFY(f.ready());
    OperationFilterSheet* sheet = f.openSheet();
    // Index 2 is the card with id 9, and the request below must carry the 9.
    OperationsFixture::chooseCard(sheet, 2);
    OperationsFixture::pickToday(sheet, sheet->startRow());
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    QTRY_COMPARE(f.requestsTo(operationsPath).size(), 2);
    QCOMPARE(f.lastOperationsTarget(), operationsPath + "?card_id=9&date_start=" + today().toLatin1());
    // The sheet must be gone and the reload finished before the button is pressed again, otherwise
    // openSheet could return the sheet that is just closing.
    QTRY_VERIFY(f.page->filterSheet() == nullptr && !f.page->view()->isLoading());

    sheet = f.openSheet();
    QCOMPARE(sheet->cardField()->currentIndex(), 2);
    QCOMPARE(sheet->startRow()->text(), QStringLiteral("Du : ") + today());
    // An end date chosen but not applied. Reset has to discard it along with the card and start
    // date already in force.
    OperationsFixture::pickToday(sheet, sheet->endRow());
    QTest::mouseClick(sheet->resetButton(), Qt::LeftButton);
    QCOMPARE(f.page->filterButton()->text(), labelNone);
    QTRY_COMPARE(f.requestsTo(operationsPath).size(), 3);
    // Back to the bare path, as on the first load: reset sends a new request without arguments
    // rather than restoring the first answer.
    QCOMPARE(f.lastOperationsTarget(), operationsPath);
    QVERIFY(!f.page->filters().any());
    QTRY_VERIFY(f.page->filterSheet() == nullptr);
}

void OperationsPageTest::dismissedSheetDropsItsChoices()
{
    OperationsFixture f;
    QTRY_VERIFY(f.ready());
    OperationFilterSheet* sheet = f.openSheet();
    OperationsFixture::chooseCard(sheet, 1);
    OperationsFixture::pickToday(sheet, sheet->startRow());
    // The choice is held by the sheet at this point; the page's own filters change only through
    // the apply or reset button.
    QCOMPARE(sheet->choices().cardId, std::optional<qint64>(7));
    // A tap outside the panel.
    QTest::mouseClick(sheet->sheet(), Qt::LeftButton, {}, QPoint(20, 20));
    QTRY_VERIFY(f.page->filterSheet() == nullptr);
    // Still the one request from opening the page: closing the sheet in this way does not reload
    // anything.
    QCOMPARE(f.requestsTo(operationsPath).size(), 1);
    QCOMPARE(f.page->filterButton()->text(), labelNone);
    QVERIFY(!f.page->filters().any());
    QCOMPARE(rowsShown(*f.page).size(), 2);
    // Opened again, it starts from the applied filters.
    sheet = f.openSheet();
    QCOMPARE(sheet->cardField()->currentIndex(), 0);
    QCOMPARE(sheet->startRow()->text(), QStringLiteral("Date de début"));
    sheet->sheet()->reject();
}

void OperationsPageTest::allCardsWithDates()
{
    OperationsFixture f;
    QTRY_VERIFY(f.ready());
    OperationFilterSheet* sheet = f.openSheet();
    OperationsFixture::chooseCard(sheet, 1);
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    QTRY_COMPARE(f.requestsTo(operationsPath).size(), 2);
    QCOMPARE(f.lastOperationsTarget(), operationsPath + "?card_id=7");
    QTRY_VERIFY(f.page->filterSheet() == nullptr && !f.page->view()->isLoading());

    sheet = f.openSheet();
    QCOMPARE(sheet->cardField()->currentText(), QStringLiteral("CA-07 — Épargne scolaire"));
    // Going back to index 0 has to remove the card applied before, not just leave it unchanged, so
    // card_id must be missing from the next request.
    OperationsFixture::chooseCard(sheet, 0);
    OperationsFixture::pickToday(sheet, sheet->startRow());
    OperationsFixture::pickToday(sheet, sheet->endRow());
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    QTRY_COMPARE(f.requestsTo(operationsPath).size(), 3);
    // With both dates the start comes first in the request. The same day at both ends is accepted
    // as a period.
    QCOMPARE(f.lastOperationsTarget(),
             operationsPath + "?date_start=" + today().toLatin1() + "&date_end=" + today().toLatin1());
    QCOMPARE(f.page->filterButton()->text(), labelActive);
    QVERIFY(!f.page->filters().cardId);
}

void OperationsPageTest::datePickerBounds()
{
    OperationsFixture f;
    QTRY_VERIFY(f.ready());
    OperationFilterSheet* sheet = f.openSheet();
    OperationsFixture::pickToday(sheet, sheet->startRow());
    // Opened again with a day chosen: still nothing preselected, the same bounds.
    for (QPushButton* row : {sheet->startRow(), sheet->endRow()}) {
        QTest::mouseClick(row, Qt::LeftButton);
        DatePicker* picker = sheet->openPicker();
        QVERIFY(picker);
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(picker->calendar()->maximumDate(), QDate::currentDate());
        QVERIFY(!picker->selectedDate());
        // Cancelling leaves the choice as it was.
        QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
        // The next round opens another picker, so the cancelled one has to be gone before its
        // successor is looked up.
        QTRY_VERIFY(sheet->openPicker() == nullptr);
    }
    QCOMPARE(sheet->startRow()->text(), QStringLiteral("Du : ") + today());
    QCOMPARE(sheet->endRow()->text(), QStringLiteral("Date de fin"));
    sheet->sheet()->reject();
}

void OperationsPageTest::newTapKeepsListAndFilters()
{
    OperationsFixture f;
    QTRY_VERIFY(f.ready());
    OperationFilterSheet* sheet = f.openSheet();
    OperationsFixture::chooseCard(sheet, 1);
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    QTRY_VERIFY(!f.page->view()->isLoading());
    // Two requests from the opening and two from the filtered reload. Waiting for all four means
    // that the fifth can come only from redraw.
    QTRY_COMPARE(f.requestsTo(dashboardPath).size(), 4);
    QListView* list = listOf(*f.page);
    f.page->redraw();
    QTRY_COMPARE(f.requestsTo(dashboardPath).size(), 5);
    QCOMPARE(f.requestsTo(operationsPath).size(), 2);
    // The pointer itself is compared: the list must be the same widget, not a new one with equal
    // rows.
    QCOMPARE(listOf(*f.page), list);
    QCOMPARE(f.page->filterButton()->text(), labelActive);
    QCOMPARE(f.page->filters().cardId, std::optional<qint64>(7));
}

void OperationsPageTest::supersededReloadDropped()
{
    OperationsFixture f;
    QTRY_VERIFY(f.ready());
    // The first filtered request is held, which keeps that reload open while a second one
    // overtakes it.
    f.answerOnce(operationsPath, ScriptedPeer::hold());
    OperationFilterSheet* sheet = f.openSheet();
    OperationsFixture::chooseCard(sheet, 1);
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    QTRY_COMPARE(f.peer.heldCount(), 1);
    QTRY_VERIFY(f.page->filterSheet() == nullptr);
    // Still the old list with its button: a second choice while the first is under way.
    sheet = f.openSheet();
    f.answerOnce(operationsPath, ScriptedPeer::json(200, R"({"operations":[{"type":"PRET","amount":3}]})"));
    QTest::mouseClick(sheet->resetButton(), Qt::LeftButton);
    QTRY_COMPARE(rowsShown(*f.page), QStringList{"north_east | PRET |  | 3 FCFA"});
    // Two for the opening, one each when the two reloads start, and one when the second reload's
    // answer arrives: five in all.
    QTRY_COMPARE(f.requestsTo(dashboardPath).size(), 5);
    f.peer.releaseHeld(ScriptedPeer::json(200, R"({"operations":[{"type":"DEPOT","amount":1}]})"));
    afterEarlierAnswers(f);
    // An accepted late answer would have asked for the card list a sixth time, so the unchanged
    // count shows that it was dropped before it had any effect.
    QCOMPARE(f.requestsTo(dashboardPath).size(), 5);
    QCOMPARE(rowsShown(*f.page), QStringList{"north_east | PRET |  | 3 FCFA"});
    QCOMPARE(f.page->filterButton()->text(), labelNone);
}

void OperationsPageTest::longList()
{
    QByteArray body = R"({"operations":[)";
    const int count = 5000;
    for (int i = 0; i < count; ++i)
        body += (i ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(i)
                + R"(,"type":"DEPOT","amount":1500,"card_code":"CA-01","group":"Les Bâtisseurs",)"
                  R"("date":"2026-01-15T10:30:00","operator":"Koffi","status":"VALIDEE"})";
    body += "]}";
    OperationsFixture f(body);
    QElapsedTimer clock;
    // Started once the page exists, so the printed time leaves out making the JSON and building
    // the fixture.
    clock.start();
    QTRY_VERIFY(f.ready());
    QListView* list = listOf(*f.page);
    QVERIFY(list);
    QCOMPARE(list->model()->rowCount(), count);
    QCoreApplication::processEvents();
    qInfo("%d operations: answer to list on screen in %lld ms", count, qint64(clock.elapsed()));
    // The last row can be scrolled to (the rows are laid out a batch at a time, between frames: at
    // first the list may not reach that far yet).
    const QModelIndex last = list->model()->index(count - 1, 0);
    // The comma operator scrolls first and then tests. Because the whole expression runs again on
    // each try, the scroll follows the end of the list as more rows are laid out.
    QTRY_VERIFY((list->scrollToBottom(), list->viewport()->rect().intersects(list->visualRect(last))));
    QCOMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
}

// The list is read when it arrives and its rows are made when first shown: a record the reading
// accepts must make a row, and a record no row can be made of must be refused when read.
// clang-format off
void OperationsPageTest::readingAcceptsWhatARowCanShow_data()
{
    // There is no column for the expected result: the test asks two functions about the same
    // record and requires the same verdict, so a new record can be added without deciding here
    // whether it is valid.
    QTest::addColumn<QByteArray>("record");
    QTest::newRow("amount only") << QByteArray(R"({"amount":1})");
    QTest::newRow("every line") << QByteArray(R"({"type":"RETRAIT","amount":-2.5,"card_code":"C","group":1,"date":"2026-01-15T10:30","operator":true,"status":null})");
    QTest::newRow("type null") << QByteArray(R"({"type":null,"amount":1})");
    QTest::newRow("type a number") << QByteArray(R"({"type":1,"amount":1})");
    QTest::newRow("type an object") << QByteArray(R"({"type":{},"amount":1})");
    QTest::newRow("amount null") << QByteArray(R"({"amount":null})");
    QTest::newRow("amount a text") << QByteArray(R"({"amount":"1"})");
    // Numbers at the edge of what an amount can hold, where a check on reading and a conversion on
    // showing could easily come to different verdicts.
    QTest::newRow("amount huge") << QByteArray(R"({"amount":1e308})");
    QTest::newRow("amount past 64 bits") << QByteArray(R"({"amount":18446744073709551615})");
    QTest::newRow("card code a list") << QByteArray(R"({"amount":1,"card_code":[]})");
    QTest::newRow("date an object") << QByteArray(R"({"amount":1,"date":{"d":1}})");
    QTest::newRow("status a list") << QByteArray(R"({"amount":1,"status":[1]})");
    QTest::newRow("operator a number") << QByteArray(R"({"amount":1,"operator":7})");
    QTest::newRow("a text, not a record") << QByteArray(R"("x")");
    QTest::newRow("null, not a record") << QByteArray("null");
}
// clang-format on

void OperationsPageTest::readingAcceptsWhatARowCanShow()
{
    QFETCH(QByteArray, record);
    const Json operation = Json::parse(record.toStdString());
    bool read = true;
    try {
        // readOperations takes a whole list, so the record is written out again and wrapped in
        // brackets; operationRow below gets the bare record.
        OperationsPage::readOperations(Json::parse("[" + operation.dump() + "]"));
    } catch (const std::exception&) {
        read = false;
    }
    bool made = true;
    try {
        OperationsPage::operationRow(operation);
    } catch (const std::exception&) {
        made = false;
    }
    // Both accepted or both refused. A record that was read but made no row would throw later,
    // while the list is being shown; the reverse would refuse an answer that could have been
    // displayed.
    QCOMPARE(read, made);
}

// Supplies main and runs the slots. The class is declared in this source file, so the moc output
// has to be included after it, or its meta-object code would be missing when linking.
QTEST_MAIN(OperationsPageTest)
#include "operations_page_test.moc"
