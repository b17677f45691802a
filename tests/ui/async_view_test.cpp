/*
 * Drives an AsyncView through loads that the test finishes when it chooses. Most tests hand the
 * view a coroutine that suspends on a Gate, check what is shown while the load is pending, emit
 * opened(), then poll with the QTRY macros until the view settles. Holding two gates at once lets
 * a test decide which of two overlapping loads answers first. The view sits in a shown page, since
 * the checks cover real visibility as well as state. Cases that differ only in outcome run as data
 * rows.
 */
#include "outcome.h"
#include "scripted_peer.h"
#include "test_fixtures.h"
#include "tontine_api/failures.h"
#include "ui/api_error.h"
#include "ui/async_view.h"
#include "ui/progress_indicator.h"
#include "ui/slow_link.h"

#include <QLabel>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include <stdexcept>

// Holds a load until the test opens it.
class Gate : public QObject {
    Q_OBJECT
signals:
    // The signal is not remembered: an emission before the coroutine awaits it is lost. The tests
    // therefore emit only after load(), and count on load() having run the builder up to its
    // co_await.
    void opened();
};

// A builder that waits for `gate`, then builds a label (remembered in `made`) or throws `failure`.
AsyncView::Builder labelAfter(Gate& gate, QString text, QPointer<QLabel>* made = nullptr,
                              std::function<void()> failure = {})
{
    // The captures live in the closure, not in the coroutine frame, and are read after the wait,
    // so the closure has to outlive the coroutine. The gate is held by reference and must still
    // exist when the load starts.
    return [&gate, text, made, failure]() -> QCoro::Task<QWidget*> {
        co_await qCoro(&gate, &Gate::opened);
        // Throwing before the label is created leaves nothing to clean up, and `made` stays null.
        if (failure)
            failure();
        // The label has no parent; whoever receives the co_return value takes it over.
        auto* label = new QLabel(text);
        // A QPointer clears itself when the label is deleted, which is how tests observe that a
        // dropped label is really gone.
        if (made)
            *made = label;
        co_return label;
    };
}

QString shownText(const AsyncView& view)
{
    // qobject_cast accepts null, so a view without content and a view whose content is not a label
    // both give an empty string.
    auto* label = qobject_cast<QLabel*>(view.content());
    return label ? label->text() : QString();
}

// A view filling a page in a shown window.
struct ViewFixture {
    QWidget page;
    // The page owns the view as its child. The QPointer lets a test delete the view early: the
    // child then leaves the page, so it is not deleted twice.
    QPointer<AsyncView> view = new AsyncView(&page, QStringLiteral("Impossible de charger les groupes."));
    ViewFixture()
    {
        page.resize(400, 300);
        // isVisible() is true only when every ancestor is shown too, so without this the
        // visibility checks would fail.
        page.show();
    }
    bool showsProgress() const
    {
        // Looks at visibility, not mere existence, so the answer is the same whether the view
        // hides its indicator or deletes it.
        const auto indicators = view->findChildren<ProgressIndicator*>();
        for (auto* indicator : indicators)
            if (indicator->isVisible())
                return true;
        return false;
    }
};

class AsyncViewTest : public QObject {
    Q_OBJECT
private slots:
    void freshViewShowsProgressThenContent();
    void staleAnswerDropped();
    void closedViewUntouched();
    void closedViewSkipsTheBuildStep();
    void supersededAnswerIsNotBuilt();
    void failureShowsTheScreensOwnText_data();
    void failureShowsTheScreensOwnText();
    void serverRefusalShowsTheScreensOwnText();
    void previousOutcomeKeptDuringReload_data();
    void previousOutcomeKeptDuringReload();
    void longWaitSaysTheLinkIsSlow_data();
    void longWaitSaysTheLinkIsSlow();
    void failureThatKeepsTheContent_data();
    void failureThatKeepsTheContent();
};

void AsyncViewTest::freshViewShowsProgressThenContent()
{
    ViewFixture f;
    Gate gate;
    f.view->load(labelAfter(gate, QStringLiteral("groupes")));
    QVERIFY(f.view->isLoading());
    QVERIFY(f.showsProgress());
    QCOMPARE(f.view->content(), nullptr);
    QCOMPARE(f.view->shownError(), QString());
    emit gate.opened();
    QTRY_COMPARE(shownText(*f.view), QStringLiteral("groupes"));
    QVERIFY(!f.view->isLoading());
    QVERIFY(!f.showsProgress());
    QVERIFY(f.view->content()->isVisible());
    // The content fills the view.
    QCOMPARE(f.view->geometry(), f.page.rect());
}

// Two loads overlap and the newer one answers first. The late result of the older one, a widget or
// an exception, must change nothing on screen.
void AsyncViewTest::staleAnswerDropped()
{
    ViewFixture f;
    Gate first, second;
    QPointer<QLabel> older, newer;
    f.view->load(labelAfter(first, QStringLiteral("ancien"), &older));
    f.view->load(labelAfter(second, QStringLiteral("récent"), &newer));
    emit second.opened();
    QTRY_COMPARE(shownText(*f.view), QStringLiteral("récent"));
    emit first.opened();
    QTRY_VERIFY(older.isNull() && !f.view->isLoading());
    QCOMPARE(shownText(*f.view), QStringLiteral("récent"));
    // Compares the widget itself, not just its text, so a replacement label with the same text
    // would be noticed.
    QCOMPARE(f.view->content(), newer.data());

    // The same when the older load fails late: the newer content stays.
    Gate third, fourth;
    f.view->load(labelAfter(third, QStringLiteral("x"), nullptr, [] { throw ConnectionFailure("gone"); }));
    f.view->load(labelAfter(fourth, QStringLiteral("dernier")));
    emit fourth.opened();
    QTRY_COMPARE(shownText(*f.view), QStringLiteral("dernier"));
    emit third.opened();
    // Nothing visible is expected to change, so there is no condition to poll for; the event loop
    // gets a chance to deliver the failure before the state is checked.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(shownText(*f.view), QStringLiteral("dernier"));
    QCOMPARE(f.view->shownError(), QString());
}

void AsyncViewTest::closedViewUntouched()
{
    ViewFixture f;
    Gate gate;
    bool ranToEnd = false;
    bool orphanDeleted = false;
    // The coroutine outlives the view here. Its reference captures stay valid because the locals
    // last until the test returns, after the coroutine has run to its end.
    f.view->load([&]() -> QCoro::Task<QWidget*> {
        co_await qCoro(&gate, &Gate::opened);
        auto* label = new QLabel(QStringLiteral("trop tard"));
        QObject::connect(label, &QObject::destroyed, [&] { orphanDeleted = true; });
        ranToEnd = true;
        co_return label;
    });
    // Deletes the view while its load is suspended; f.view reads null from here on.
    delete f.view.data();
    emit gate.opened();
    QTRY_VERIFY(ranToEnd);
    // Nobody can show the widget any more: it is gone, and the page holds nothing new.
    QTRY_VERIFY(orphanDeleted);
    QVERIFY(f.page.findChildren<QLabel*>().isEmpty());
}

void AsyncViewTest::closedViewSkipsTheBuildStep()
{
    ViewFixture f;
    Gate gate;
    bool fetched = false;
    bool buildCalled = false;
    // The two-step form of load(): a coroutine fetches a plain value, then a separate function
    // turns it into a widget. This split lets the view stop between the two steps.
    f.view->load(
        [&]() -> QCoro::Task<int> {
            co_await qCoro(&gate, &Gate::opened);
            fetched = true;
            co_return 7;
        },
        [&](int) -> QWidget* {
            buildCalled = true;
            return new QLabel;
        });
    delete f.view.data();
    emit gate.opened();
    QTRY_VERIFY(fetched);
    // Gives a wrongly scheduled build step the chance to run before its absence is checked.
    QCoreApplication::processEvents();
    QVERIFY(!buildCalled);
}

void AsyncViewTest::supersededAnswerIsNotBuilt()
{
    ViewFixture f;
    Gate first, second;
    QStringList built;
    const auto fetchAfter = [](Gate& gate, QString text) {
        return [&gate, text]() -> QCoro::Task<QString> {
            co_await qCoro(&gate, &Gate::opened);
            co_return text;
        };
    };
    // Both loads share this function and its list, so the list shows which answers were built and
    // in what order.
    const auto build = [&built](QString text) -> QWidget* {
        built << text;
        return new QLabel(text);
    };
    f.view->load(fetchAfter(first, QStringLiteral("ancien")), build);
    f.view->load(fetchAfter(second, QStringLiteral("récent")), build);
    // The older answer arrives first, while the newer load is still under way: it is not built.
    emit first.opened();
    QCoreApplication::processEvents();
    QVERIFY(built.isEmpty());
    QVERIFY(f.view->isLoading());
    emit second.opened();
    QTRY_COMPARE(shownText(*f.view), QStringLiteral("récent"));
    QCOMPARE(built, QStringList{QStringLiteral("récent")});
}

void AsyncViewTest::failureShowsTheScreensOwnText_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("server refusal") << 0;
    QTest::newRow("no connection") << 1;
    QTest::newRow("malformed answer") << 2;
    QTest::newRow("any other error") << 3;
    // Kind 4 matches no case in the switch, so the coroutine returns a null widget, which must
    // count as a failure like the exceptions do.
    QTest::newRow("no content built") << 4;
}

void AsyncViewTest::failureShowsTheScreensOwnText()
{
    QFETCH(int, kind);
    ViewFixture f;
    Gate gate;
    f.view->load([&gate, kind]() -> QCoro::Task<QWidget*> {
        co_await qCoro(&gate, &Gate::opened);
        switch (kind) {
        case 0: throw TontineApiException(QStringLiteral("Erreur serveur"));
        case 1: throw ConnectionFailure("refused");
        case 2: throw FormatFailure("not JSON");
        case 3: throw std::runtime_error("boom");
        }
        co_return nullptr;
    });
    emit gate.opened();
    QTRY_VERIFY(!f.view->isLoading());
    QCOMPARE(f.view->shownError(), QStringLiteral("Impossible de charger les groupes."));
    QCOMPARE(f.view->content(), nullptr);
    auto* error = f.view->findChild<ApiError*>();
    QVERIFY(error && error->isVisible());
    QCOMPARE(error->messageLabel()->text(), QStringLiteral("Impossible de charger les groupes."));
    QVERIFY(error->messageLabel()->alignment() & Qt::AlignHCenter);
    QVERIFY(!f.showsProgress());
}

void AsyncViewTest::serverRefusalShowsTheScreensOwnText()
{
    ScriptedPeer peer;
    auto api = apiFor(peer);
    // The reply is queued before the load starts, so it is ready when the request arrives. No gate
    // is needed.
    peer.enqueue(ScriptedPeer::json(500, R"({"error":"Erreur serveur"})"));
    ViewFixture f;
    bool buildCalled = false;
    f.view->load([&api] { return api->groups(); },
                 [&](Json) -> QWidget* {
                     buildCalled = true;
                     return new QLabel;
                 });
    QTRY_VERIFY(!f.view->isLoading());
    QCOMPARE(f.view->shownError(), QStringLiteral("Impossible de charger les groupes."));
    QVERIFY(!buildCalled);
    // Searches every label under the view, so the server's wording cannot slip in beside the
    // expected text.
    const auto labels = f.view->findChildren<QLabel*>();
    for (QLabel* label : labels)
        QVERIFY(!label->text().contains(QStringLiteral("Erreur serveur")));
}

void AsyncViewTest::previousOutcomeKeptDuringReload_data()
{
    QTest::addColumn<bool>("previousFailed");
    QTest::addColumn<bool>("nextFails");
    QTest::newRow("content, then content") << false << false;
    QTest::newRow("content, then failure") << false << true;
    QTest::newRow("error, then content") << true << false;
}

void AsyncViewTest::previousOutcomeKeptDuringReload()
{
    QFETCH(bool, previousFailed);
    QFETCH(bool, nextFails);
    const auto fail = [] { throw TontineApiException(QStringLiteral("Erreur serveur")); };
    const QString errorText = QStringLiteral("Impossible de charger les groupes.");
    ViewFixture f;
    Gate first;
    QPointer<QLabel> previous;
    // An empty function makes labelAfter build the label; `fail` makes it throw instead, and
    // `previous` then stays null.
    f.view->load(labelAfter(first, QStringLiteral("avant"), &previous, previousFailed ? fail : std::function<void()>()));
    emit first.opened();
    QTRY_VERIFY(!f.view->isLoading());
    // Remembers the widget that shows the first outcome: the error widget after a failure, the
    // content otherwise. The cast gives both branches one type.
    QPointer<QWidget> previousOutcome =
        previousFailed ? static_cast<QWidget*>(f.view->findChild<ApiError*>()) : f.view->content();
    QVERIFY(previousOutcome);

    Gate second;
    f.view->load(labelAfter(second, QStringLiteral("après"), nullptr, nextFails ? fail : std::function<void()>()));
    QVERIFY(f.view->isLoading());
    // The spinner belongs to a view with nothing to show yet; during a reload the earlier outcome
    // keeps its place, be it content or error.
    QVERIFY(!f.showsProgress());
    QCOMPARE(f.view->shownError(), previousFailed ? errorText : QString());
    QCOMPARE(shownText(*f.view), previousFailed ? QString() : QStringLiteral("avant"));
    QVERIFY(previousOutcome->isVisible());

    emit second.opened();
    QTRY_VERIFY(!f.view->isLoading());
    QCOMPARE(f.view->shownError(), nextFails ? errorText : QString());
    QCOMPARE(shownText(*f.view), nextFails ? QString() : QStringLiteral("après"));
    // The replaced widget must be deleted, not just hidden. Polling allows for a deletion that
    // waits for the event loop.
    QTRY_VERIFY(previousOutcome.isNull());
}

void AsyncViewTest::failureThatKeepsTheContent_data()
{
    QTest::addColumn<bool>("previousFailed");
    QTest::addColumn<bool>("nextFails");
    QTest::addColumn<QString>("shown");
    // True only where content exists and the reload fails. In the first row "avant" stays, no
    // error is reported and contentKept fires once; in the last there is nothing to keep, so the
    // error shows.
    QTest::addColumn<bool>("kept");
    // clang-format off
    QTest::newRow("content, then failure: the content stays") << false << true << "avant" << true;
    QTest::newRow("content, then content") << false << false << "après" << false;
    QTest::newRow("error, then failure: the error text") << true << true << "" << false;
    // clang-format on
}

void AsyncViewTest::failureThatKeepsTheContent()
{
    QFETCH(bool, previousFailed);
    QFETCH(bool, nextFails);
    QFETCH(QString, shown);
    QFETCH(bool, kept);
    const auto fail = [] { throw TontineApiException(QStringLiteral("Session expirée.")); };
    ViewFixture f;
    Gate first;
    f.view->load(labelAfter(first, QStringLiteral("avant"), nullptr, previousFailed ? fail : std::function<void()>()));
    emit first.opened();
    QTRY_VERIFY(!f.view->isLoading());
    QPointer<QWidget> before = f.view->content();

    int keptCount = 0;
    // Connected after the first load has settled, so only the second load can raise the count.
    connect(f.view, &AsyncView::contentKept, this, [&keptCount] { ++keptCount; });
    Gate second;
    f.view->load(labelAfter(second, QStringLiteral("après"), nullptr, nextFails ? fail : std::function<void()>()),
                 AsyncView::OnFailure::KeepContent);
    emit second.opened();
    QTRY_VERIFY(!f.view->isLoading());
    QCOMPARE(shownText(*f.view), shown);
    // Exactly one of the two is set: with "avant" shown the error must be empty, and with no text
    // shown it must not be.
    QCOMPARE(f.view->shownError().isEmpty(), !shown.isEmpty());
    QCOMPARE(keptCount, kept ? 1 : 0);
    if (kept)
        QVERIFY(before && f.view->content() == before && before->isVisible());
}

// The line under the spinner, when it shows.
QString slowNotice(const AsyncView& view)
{
    // Found by object name, because other labels may sit under the view.
    auto* line = view.findChild<QLabel*>(QStringLiteral("slowLinkNotice"));
    return line && line->isVisible() ? line->text() : QString();
}

void AsyncViewTest::longWaitSaysTheLinkIsSlow_data()
{
    QTest::addColumn<bool>("fails");
    QTest::newRow("then the content") << false;
    QTest::newRow("then the error text") << true;
}

// A first load that lasts is told as such under the spinner; the line goes with the spinner.
void AsyncViewTest::longWaitSaysTheLinkIsSlow()
{
    QFETCH(bool, fails);
    slow_link::setNoticeDelay(std::chrono::milliseconds(20));
    // The delay is a global setting, and a failing check returns from the test early; the guard
    // restores it on either path.
    const auto restore = qScopeGuard([] { slow_link::setNoticeDelay(std::chrono::seconds(5)); });
    ViewFixture f;
    Gate gate;
    std::function<void()> failure;
    if (fails)
        failure = [] { throw ConnectionFailure("silence"); };
    f.view->load(labelAfter(gate, QStringLiteral("groupes"), nullptr, failure));
    QCOMPARE(slowNotice(*f.view), QString());
    // The gate is still closed, so only the passing of the 20 ms delay can bring up the line.
    QTRY_COMPARE(slowNotice(*f.view), QStringLiteral("Connexion lente… toujours en attente du serveur."));
    QVERIFY(f.showsProgress());
    emit gate.opened();
    QTRY_VERIFY(!f.view->isLoading());
    QCOMPARE(slowNotice(*f.view), QString());
    QVERIFY(!f.showsProgress());
    QCOMPARE(fails ? f.view->shownError() : shownText(*f.view),
             fails ? QStringLiteral("Impossible de charger les groupes.") : QStringLiteral("groupes"));
}

// Supplies main() with the application object that widgets need. The .moc include is required
// because the Q_OBJECT classes are defined in a source file.
QTEST_MAIN(AsyncViewTest)
#include "async_view_test.moc"
