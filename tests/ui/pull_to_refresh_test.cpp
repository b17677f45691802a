/*
 * Feeds mouse, wheel and key events to a PullToRefresh wrapped around a scrolling list and counts
 * the refreshRequested signals that come out. The fixture makes the list taller than its window,
 * and the tests set a scroll position where it matters before they drag, turn the wheel or press
 * F5. Events are handled before the sending call returns, so the count is read without waiting.
 */
#include "test_fixtures.h"
#include "ui/progress_indicator.h"
#include "ui/pull_to_refresh.h"

#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

// A window with a tall scrolling list wrapped for pull-to-refresh.
struct PullFixture {
    QWidget window;
    QScrollArea* scroll = new QScrollArea;
    QWidget* content = new QWidget;
    PullToRefresh* pull;
    PullFixture()
    {
        // At least 2000 tall in a window 500 high, so the scroll bar can reach the positions 200,
        // 300 and 1000 that the tests use.
        content->setMinimumHeight(2000);
        scroll->setWidget(content);
        scroll->setWidgetResizable(true);
        pull = new PullToRefresh(scroll, &window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(pull);
        window.resize(400, 500);
        window.show();
        // Lets the layout settle, so that the scroll bar has its final range before a test calls
        // setValue(), which clamps to that range.
        QCoreApplication::processEvents();
    }
    // Press on the content, move down by `distance` in steps, release: as a mouse drag arrives.
    void drag(int distance)
    {
        const QPointF start(100, 60);
        send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        // The last step is left to the move below, so the full distance is reached once: 140 gives
        // 20 to 120 and then 140. A negative distance skips the loop and goes up in a single move.
        for (int moved = 20; moved < distance; moved += 20)
            send(QEvent::MouseMove, start + QPointF(0, moved), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, start + QPointF(0, distance), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, start + QPointF(0, distance), Qt::LeftButton, Qt::NoButton);
    }
    void send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, content->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(content, &event);
    }
    void wheelUp(int notches)
    {
        for (int notch = 0; notch < notches; ++notch) {
            const QPointF at(100, 100);
            // Qt counts 120 for one wheel notch, positive for upwards. The pixel delta stays
            // empty, as with an ordinary mouse wheel.
            QWheelEvent event(at, scroll->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(scroll->viewport(), &event);
        }
    }
};

class PullToRefreshTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyProgramTheme(); }
    void f5AsksForARefresh();
    void dragFromTheTop_data();
    void dragFromTheTop();
    void wheelAtTheTop_data();
    void wheelAtTheTop();
    void noNewRequestWhileRefreshing();
};

void PullToRefreshTest::f5AsksForARefresh()
{
    PullFixture f;
    QSignalSpy spy(f.pull, &PullToRefresh::refreshRequested);
    f.window.activateWindow();
    // A widget gets the real keyboard focus once its window is active, so the activation is waited
    // for before setFocus().
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.scroll->setFocus();
    QTest::keyClick(f.scroll, Qt::Key_F5);
    QCOMPARE(spy.count(), 1);
    // Also away from the top of the list.
    f.scroll->verticalScrollBar()->setValue(300);
    QTest::keyClick(f.scroll, Qt::Key_F5);
    QCOMPARE(spy.count(), 2);
}

void PullToRefreshTest::dragFromTheTop_data()
{
    QTest::addColumn<int>("startAt");
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("requests");
    // The first two rows put the threshold between 60 and 140 pixels; the last repeats the 140 at
    // a scrolled position, where it must count for nothing.
    QTest::newRow("at the top, past the threshold") << 0 << 140 << 1;
    QTest::newRow("at the top, short of the threshold") << 0 << 60 << 0;
    QTest::newRow("at the top, upwards") << 0 << -140 << 0;
    QTest::newRow("away from the top") << 200 << 140 << 0;
}

void PullToRefreshTest::dragFromTheTop()
{
    QFETCH(int, startAt);
    QFETCH(int, distance);
    QFETCH(int, requests);
    PullFixture f;
    f.scroll->verticalScrollBar()->setValue(startAt);
    QSignalSpy spy(f.pull, &PullToRefresh::refreshRequested);
    f.drag(distance);
    QCOMPARE(spy.count(), requests);
}

void PullToRefreshTest::wheelAtTheTop_data()
{
    QTest::addColumn<int>("startAt");
    QTest::addColumn<int>("notches");
    QTest::addColumn<int>("requests");
    // Two notches ask once, not once per notch, and a single one is not enough.
    QTest::newRow("two notches at the top") << 0 << 2 << 1;
    QTest::newRow("one notch at the top") << 0 << 1 << 0;
    QTest::newRow("far from the top") << 1000 << 2 << 0;
}

void PullToRefreshTest::wheelAtTheTop()
{
    QFETCH(int, startAt);
    QFETCH(int, notches);
    QFETCH(int, requests);
    PullFixture f;
    f.scroll->verticalScrollBar()->setValue(startAt);
    QSignalSpy spy(f.pull, &PullToRefresh::refreshRequested);
    f.wheelUp(notches);
    QCOMPARE(spy.count(), requests);
}

void PullToRefreshTest::noNewRequestWhileRefreshing()
{
    PullFixture f;
    QSignalSpy spy(f.pull, &PullToRefresh::refreshRequested);
    QVERIFY(!f.pull->indicator()->isVisible());
    f.drag(140);
    QCOMPARE(spy.count(), 1);
    // Stands for the program starting its reload: from here until setRefreshing(false), a full
    // drag must raise no signal.
    f.pull->setRefreshing(true);
    QVERIFY(f.pull->indicator()->isVisible());
    const QRect spinner = f.pull->indicator()->geometry();
    QVERIFY(spinner.top() < 40);
    QVERIFY(qAbs(spinner.center().x() - f.pull->rect().center().x()) <= 1);
    f.drag(140);
    QCOMPARE(spy.count(), 1);
    f.pull->setRefreshing(false);
    QVERIFY(!f.pull->indicator()->isVisible());
    f.drag(140);
    QCOMPARE(spy.count(), 2);
}

QTEST_MAIN(PullToRefreshTest)
#include "pull_to_refresh_test.moc"
