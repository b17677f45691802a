#include "manager/collection/collection_line_delegate.h"
#include "manager/collection/collection_sheet_model.h"
#include "manager/collection/collection_sheet_view.h"
#include "test_fixtures.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

namespace {

// A sheet of `count` lines in a window where seven and a half lines fit, as on a 1280 × 720 screen,
// with a button beside it to take the focus away. It is driven only as a user drives it: through the
// window, where the pointer is.
struct SheetWindow {
    QWidget window;
    CollectionSheetModel* model;
    CollectionSheetView* view;
    QPushButton* elsewhere;

    explicit SheetWindow(int count)
    {
        std::vector<CollectionLine> lines;
        for (int row = 0; row < count; ++row) {
            CollectionLine line;
            line.cardId = 100 + row;
            line.clientId = 1000 + row;
            line.holderName = QStringLiteral("Titulaire %1").arg(row + 1);
            line.holderCode = QStringLiteral("CL-%1").arg(row + 1);
            line.cardCode = QStringLiteral("K-%1").arg(101 + row);
            line.expected = 500.0 * (row + 1);
            line.amountText = QString::number(500 * (row + 1));
            lines.push_back(line);
        }
        model = new CollectionSheetModel(std::move(lines), &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new CollectionSheetView(model, &window);
        view->setFixedHeight(CollectionLineDelegate::rowHeight * 15 / 2);
        elsewhere = new QPushButton(QStringLiteral("Ailleurs"), &window);
        layout->addWidget(view);
        layout->addWidget(elsewhere);
        window.resize(1000, view->height() + 60);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    QScrollBar* bar() const { return view->verticalScrollBar(); }
    QWindow* handle() const { return window.windowHandle(); }

    // Each line's tick and amount, to tell which lines an action changed.
    QStringList state() const
    {
        QStringList lines;
        for (int row = 0; row < model->rowCount(); ++row)
            lines << (model->line(row).ticked ? u'x' : u'.') + model->line(row).amountText;
        return lines;
    }

    // The line under the viewport's point at height `y`.
    int rowAt(int y) const { return view->indexAt(QPoint(view->viewport()->width() / 2, y)).row(); }

    // The middle of what is visible of `part` (a tick or an amount box) of `row`, in window coordinates.
    QPoint visiblePart(int row, QRect (*part)(const QRect&)) const
    {
        const QRect shown = part(view->visualRect(model->index(row))) & view->viewport()->rect();
        return view->viewport()->mapTo(&window, shown.center());
    }

    void wheel(int notches)
    {
        const QPoint at(view->viewport()->width() / 2, view->viewport()->height() / 2);
        QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &event);
        QApplication::processEvents();
    }

    // Drags the scroll bar's handle to `fraction` of its range, as the pointer would.
    void drag(double fraction)
    {
        QStyleOptionSlider option;
        option.initFrom(bar());
        option.orientation = Qt::Vertical;
        option.minimum = bar()->minimum();
        option.maximum = bar()->maximum();
        option.sliderPosition = option.sliderValue = bar()->value();
        option.singleStep = bar()->singleStep();
        option.pageStep = bar()->pageStep();
        option.subControls = QStyle::SC_All;
        QStyle* style = bar()->style();
        const QRect slider = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar());
        const QRect groove = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar());
        const int travel = groove.height() - slider.height();
        const int from = slider.center().y();
        const int to = groove.top() + slider.height() / 2 + int(fraction * travel);
        const QPoint press = bar()->mapTo(&window, QPoint(slider.center().x(), from));
        const QPoint release = bar()->mapTo(&window, QPoint(slider.center().x(), to));
        QTest::mousePress(handle(), Qt::LeftButton, {}, press);
        QTest::mouseMove(handle(), (press + release) / 2);
        QTest::mouseMove(handle(), release);
        QTest::mouseRelease(handle(), Qt::LeftButton, {}, release);
        QApplication::processEvents();
    }
};

enum class Scroll { WheelDown, WheelUp, BarMiddle, BarEnd, BarStart };
enum class Edge { Top, Middle, Bottom };
enum class Part { Tick, Amount };

}

class CollectionSheetViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyProgramTheme(); }
    void clickActsOnTheLineUnderThePointer_data();
    void clickActsOnTheLineUnderThePointer();
};

// clang-format off
void CollectionSheetViewTest::clickActsOnTheLineUnderThePointer_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("startRow");      // where the caret is before scrolling
    QTest::addColumn<bool>("focusAway");    // the focus was on another control before the click
    QTest::addColumn<QList<int>>("scrolls");
    QTest::addColumn<int>("edge");
    QTest::addColumn<int>("part");
    QTest::newRow("10, wheel down, bottom tick") << 10 << 0 << false << QList<int>{int(Scroll::WheelDown), int(Scroll::WheelDown)} << int(Edge::Bottom) << int(Part::Tick);
    QTest::newRow("10, wheel down, middle amount") << 10 << 0 << false << QList<int>{int(Scroll::WheelDown)} << int(Edge::Middle) << int(Part::Amount);
    QTest::newRow("10, wheel back up, top amount") << 10 << 9 << false << QList<int>{int(Scroll::BarEnd), int(Scroll::WheelUp), int(Scroll::WheelUp)} << int(Edge::Top) << int(Part::Amount);
    QTest::newRow("10, bar to the end, top tick") << 10 << 0 << false << QList<int>{int(Scroll::BarEnd)} << int(Edge::Top) << int(Part::Tick);
    QTest::newRow("10, half-hidden bottom tick") << 10 << 0 << false << QList<int>{} << int(Edge::Bottom) << int(Part::Tick);
    QTest::newRow("10, half-hidden bottom amount") << 10 << 3 << true << QList<int>{} << int(Edge::Bottom) << int(Part::Amount);
    QTest::newRow("10, focus away, wheel, top tick") << 10 << 9 << true << QList<int>{int(Scroll::WheelUp), int(Scroll::WheelUp), int(Scroll::WheelUp)} << int(Edge::Top) << int(Part::Tick);
    QTest::newRow("300, bar middle, middle tick") << 300 << 0 << false << QList<int>{int(Scroll::BarMiddle)} << int(Edge::Middle) << int(Part::Tick);
    QTest::newRow("300, bar middle, bottom amount") << 300 << 0 << false << QList<int>{int(Scroll::BarMiddle), int(Scroll::WheelDown)} << int(Edge::Bottom) << int(Part::Amount);
    QTest::newRow("300, bar end, top amount") << 300 << 0 << true << QList<int>{int(Scroll::BarEnd)} << int(Edge::Top) << int(Part::Amount);
    QTest::newRow("300, bar end then start, bottom tick") << 300 << 150 << false << QList<int>{int(Scroll::BarEnd), int(Scroll::BarStart)} << int(Edge::Bottom) << int(Part::Tick);
    QTest::newRow("300, wheel from the middle, middle amount") << 300 << 299 << false << QList<int>{int(Scroll::BarMiddle), int(Scroll::WheelUp)} << int(Edge::Middle) << int(Part::Amount);
}
// clang-format on

// Whatever line the caret was on and wherever the sheet was scrolled to (by the wheel or by the scroll
// bar), a click on a tick ticks the line under the pointer, and a click on an amount then typing
// changes that line's amount: no other line changes, and the sheet does not move under the pointer.
void CollectionSheetViewTest::clickActsOnTheLineUnderThePointer()
{
    QFETCH(int, lines);
    QFETCH(int, startRow);
    QFETCH(bool, focusAway);
    QFETCH(QList<int>, scrolls);
    QFETCH(int, edge);
    QFETCH(int, part);
    SheetWindow sheet(lines);
    QVERIFY(QTest::qWaitForWindowActive(&sheet.window));
    // A long sheet lays its lines out in batches.
    QTRY_VERIFY(sheet.view->visualRect(sheet.model->index(lines - 1)).isValid());
    sheet.view->goTo(startRow);
    QTRY_VERIFY(sheet.view->amountEditor()->hasFocus());
    if (focusAway)
        sheet.elsewhere->setFocus(Qt::TabFocusReason);
    for (const int scroll : scrolls) {
        switch (Scroll(scroll)) {
        case Scroll::WheelDown: sheet.wheel(2); break;
        case Scroll::WheelUp: sheet.wheel(-2); break;
        case Scroll::BarMiddle: sheet.drag(0.5); break;
        case Scroll::BarEnd: sheet.drag(1.0); break;
        case Scroll::BarStart: sheet.drag(0.0); break;
        }
    }
    const int height = sheet.view->viewport()->height();
    QRect (*partRect)(const QRect&) =
        Part(part) == Part::Tick ? &CollectionLineDelegate::tickRect : &CollectionLineDelegate::amountRect;
    int target = sheet.rowAt(Edge(edge) == Edge::Top ? 2 : Edge(edge) == Edge::Middle ? height / 2 : height - 4);
    // The lowest line whose tick or amount box shows at all.
    if (Edge(edge) == Edge::Bottom
        && (partRect(sheet.view->visualRect(sheet.model->index(target))) & sheet.view->viewport()->rect()).height() < 4)
        --target;
    QVERIFY(target >= 0);
    if (Edge(edge) == Edge::Bottom && scrolls.isEmpty())
        QVERIFY2(sheet.view->visualRect(sheet.model->index(target)).bottom() >= height,
                 "the bottom line should be half hidden");
    const int scrolled = sheet.bar()->value();
    QStringList expected = sheet.state();

    if (Part(part) == Part::Tick) {
        QTest::mouseClick(sheet.handle(), Qt::LeftButton, {},
                          sheet.visiblePart(target, &CollectionLineDelegate::tickRect));
        expected[target][0] = u'x';
    } else {
        QTest::mouseClick(sheet.handle(), Qt::LeftButton, {},
                          sheet.visiblePart(target, &CollectionLineDelegate::amountRect));
        QTRY_VERIFY(sheet.view->amountEditor()->hasFocus());
        sheet.view->amountEditor()->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("777"));
        expected[target] = QStringLiteral("x777");
    }
    QCOMPARE(sheet.state(), expected);
    QCOMPARE(sheet.bar()->value(), scrolled);
    QCOMPARE(sheet.view->currentIndex().row(), target);
}

QTEST_MAIN(CollectionSheetViewTest)
#include "collection_sheet_view_test.moc"
