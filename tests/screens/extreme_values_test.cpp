/*
 * Opens twelve screens of the program on answers whose numbers and texts have been made extreme,
 * and checks that no visible label reaches past the sides of what holds it. Each data row names a
 * screen, a number and a text; extreme() puts these into the typical answers, which a scripted
 * peer then serves. Once the loads have ended and the panels are open, settle() lets the layouts
 * finish and firstMisfit() measures the labels. Rows painted in lists hold no labels, so they are
 * checked through their tooltips instead.
 */
#include "client/client_profile_page.h"
#include "client/dashboard_page.h"
#include "client/groups_page.h"
#include "client/operations_page.h"
#include "manager/client_cards/admin_card_operations_page.h"
#include "manager/client_cards/admin_client_cards_page.h"
#include "manager/dashboard/admin_dashboard_page.h"
#include "manager/direct_loans/direct_loans_page.h"
#include "manager/management/admin_management_page.h"
#include "manager/profile/profile_page.h"
#include "outcome.h"
#include "scripted_peer.h"
#include "shell/login_page.h"
#include "shell/tontine_home_page.h"
#include "test_fixtures.h"
#include "tontine_api/json_body.h"
#include "ui/async_view.h"
#include "ui/expandable_panel.h"
#include "ui/fitted_label.h"
#include "ui/navigator.h"
#include "ui/text_field.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>

#include <nlohmann/json.hpp>

#include <functional>

namespace {

// Typical answers of the service; each test row turns their values into extreme ones.
const char* const typicalAnswers[][2] = {
    {"/api/tontine/dashboard",
     R"({"balance":15000.0,"cards_count":1,"groups_count":1,"cards":[{"id":1,"code":"CA-0001","name":"Épargne",)"
     R"("balance":15000.0,"mise":500.0,"position":2,"card_count":3,"configured_card_count":3,)"
     R"("periodicite_mise":"JOURNALIERE","account_type":"TONTINE","group":"Les Bâtisseurs"}]})"},
    {"/api/tontine/direct-loans",
     R"({"loans":[{"id":4,"code":"DL-0004","principal":20000.0,"remaining":5000.0,"interest_amount":1000.0,)"
     R"("paid":16000.0,"status":"EN_COURS","contract_date":"2026-01-05","due_date":"2026-02-04",)"
     R"("repayments":[{"amount":1000.0,"reference":"R-0001","date":"2026-01-10"}]}]})"},
    {"/api/tontine/groups", R"({"groups":[{"id":1,"name":"Les Bâtisseurs","members_count":12}]})"},
    {"/api/tontine/operations",
     R"({"operations":[{"id":1,"type":"DEPOT","amount":500.0,"interest":0.0,"card_id":1,"card_code":"CA-0001",)"
     R"("group":"Les Bâtisseurs","date":"2026-01-05 10:00:00","operator":"admin","status":"VALIDEE"}]})"},
    {"/api/tontine/admin/dashboard",
     R"({"clients_count":40,"cards_count":60,"operations_count":300,"groups_count":8,"pending_operations_count":3})"},
    {"/api/tontine/admin/clients",
     R"({"clients":[{"id":7,"code":"CL-0007","alias":"Awa","first_name":"Awa","last_name":"Diallo",)"
     R"("phone":"+221 77 000 00 00"}]})"},
    {"/api/tontine/admin/groups",
     R"({"groups":[{"id":1,"name":"Les Bâtisseurs","members_count":1,"leader_id":7,"member_ids":[7]}]})"},
    {"/api/tontine/admin/cards",
     R"({"cards":[{"id":3,"code":"CA-0003","name":"Épargne","client_id":7,"client":"Awa Diallo","group_id":1,)"
     R"("group":"Les Bâtisseurs","group_member_ids":[7],"balance":15000.0,"mise":500.0,"position":2,)"
     R"("card_count":3}]})"},
    {"/api/tontine/admin/operations",
     R"({"operations":[{"id":9,"type":"DEPOT","amount":500.0,"interest":0.0,"client":"Awa Diallo","client_id":7,)"
     R"("card_id":3,"card_code":"CA-0003","group":"Les Bâtisseurs","status":"EN_ATTENTE",)"
     R"("date":"2026-01-05 10:00:00","operator":"admin"}]})"},
    {"/api/tontine/admin/direct-loans",
     R"({"loans":[{"id":41,"code":"DL-0041","principal":20000.0,"contract_date":"2026-01-05","remaining":12000.0,)"
     R"("due_date":"2026-02-04","status":"EN_COURS"},{"id":42,"code":"DL-0042","principal":5000.0,)"
     R"("contract_date":"2026-01-06","remaining":0.0,"due_date":"2026-02-05","status":"REMBOURSE"}]})"},
};
// This client and card are handed to the pages' constructors and not served by the peer, but they
// get the same extreme values.
const char* const typicalClient = R"({"id":7,"code":"CL-0007","first_name":"Awa","last_name":"Diallo"})";
const char* const typicalCard = R"({"id":3,"code":"CA-0003","client_id":7,"balance":15000.0})";

// Values that decide what a screen does rather than what it shows stay as they are.
bool kept(const std::string& key)
{
    // "type" and "status" are compared whole, so "account_type" is still replaced, whereas "date"
    // may stand anywhere in the key, as in "due_date".
    return key == "id" || key.ends_with("_id") || key.ends_with("_ids") || key == "status" || key == "type"
           || key.find("date") != std::string::npos;
}

struct Extreme {
    // Kept as a JSON value and not a double, so that 0 stays an integer and 1e308 a floating-point
    // number.
    JsonBody number;
    std::string text;
};

// Every shown number and text of `value`, replaced.
JsonBody extreme(const JsonBody& value, const Extreme& with, const std::string& key = {})
{
    // Tested before the kind of value, so that a kept array such as member_ids is returned whole
    // and its ids still match the clients.
    if (kept(key))
        return value;
    if (value.is_object()) {
        JsonBody result = JsonBody::object();
        for (const auto& [name, inner] : value.items())
            result[name] = extreme(inner, with, name);
        return result;
    }
    if (value.is_array()) {
        JsonBody result = JsonBody::array();
        for (const JsonBody& inner : value)
            result.push_back(extreme(inner, with, key));
        return result;
    }
    if (value.is_number())
        return with.number;
    if (value.is_string())
        return with.text;
    // Booleans and nulls pass through unchanged.
    return value;
}

// Runs what is posted (layout requests first of all), so that geometry is measured as laid out.
void settle()
{
    // Laying out a parent can post new layout requests for its children, so a single round could
    // leave inner widgets at their old size.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// A shown label that reaches past one of its ancestors, named; empty when every label fits. An
// elided label must carry its whole text in its tooltip.
QString firstMisfit(QWidget* root)
{
    for (QLabel* label : root->findChildren<QLabel*>()) {
        // Labels in a closed panel or a hidden part have no meaningful geometry yet, so they are
        // passed over.
        if (!label->isVisibleTo(root))
            continue;
        const QString name = QStringLiteral("%1 \"%2…\"").arg(label->objectName(), label->text().left(24));
        // Climbs from the label towards the root, because a label may fit its own parent while
        // that parent sticks out of the next one. A window ends the climb, as its position is not
        // relative to a parent.
        for (QWidget* child = label; child != root && !child->isWindow(); child = child->parentWidget()) {
            const QRect box = child->geometry();
            // QRect::right() is left + width - 1: in a parent 100 wide, a box 100 wide at 0 has
            // its right at 99 and fits, while one of 101 reaches 100 and does not. Only the sides
            // are checked, not the height.
            if (box.left() < 0 || box.right() >= child->parentWidget()->width())
                return name + QStringLiteral(" past the edge of a ")
                       + QString::fromLatin1(child->parentWidget()->metaObject()->className());
        }
        const auto* fitted = qobject_cast<FittedLabel*>(label);
        // Only a FittedLabel can shorten its text; a plain QLabel is judged by its geometry alone.
        const bool cut = fitted && fitted->shownText() != fitted->text();
        if (cut && !fitted->toolTip().contains(fitted->text().toHtmlEscaped()))
            return name + QStringLiteral(" cut without its whole text in a tooltip");
    }
    return QString();
}

}

class ExtremeValuesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyProgramTheme(); }
    void everyLabelFitsItsCard_data();
    void everyLabelFitsItsCard();
};

// clang-format off
void ExtremeValuesTest::everyLabelFitsItsCard_data()
{
    QTest::addColumn<QString>("screen");
    // The number travels as text and is parsed as JSON in the test. 1e308 is close to the largest
    // double, about 1.8e308, so adding two of them already overflows to infinity.
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QString>("text");
    // Ten letters thirty times over, 300 characters without a space, leave a label no word break
    // at which to wrap.
    const QString code = QString(QStringLiteral("ABCDEFGHIJ")).repeated(30);
    // The phrase has 14 characters, so 22 copies make 308, cut to 300. This text can wrap, unlike
    // the code above.
    const QString words = QString(QStringLiteral("Nom très long ")).repeated(22).left(300);
    // These names must match the ones compared in everyLabelFitsItsCard(); each gives three rows.
    const QStringList screens{"login",           "client home",     "client dashboard", "client groups",
                              "client operations", "client profile", "manager dashboard", "management",
                              "manager profile", "client cards",     "card operations",  "direct loans"};
    for (const QString& screen : screens) {
        QTest::newRow(qPrintable(screen + QStringLiteral(": 1e308, 300-character codes")))
            << screen << QByteArray("1e308") << code;
        QTest::newRow(qPrintable(screen + QStringLiteral(": -1e308, 300 characters of words")))
            << screen << QByteArray("-1e308") << words;
        QTest::newRow(qPrintable(screen + QStringLiteral(": zero, empty texts"))) << screen << QByteArray("0") << "";
    }
}
// clang-format on

void ExtremeValuesTest::everyLabelFitsItsCard()
{
    QFETCH(QString, screen);
    QFETCH(QByteArray, number);
    QFETCH(QString, text);
    const Extreme with{JsonBody::parse(number.toStdString()), text.toStdString()};

    // The peer, the routes and the store are declared before the window, and so outlive the pages,
    // as locals are destroyed in reverse order.
    ScriptedPeer peer;
    PathRoutes routes;
    for (const auto& [path, answer] : typicalAnswers)
        routes.standing[path] =
            ScriptedPeer::json(200, QByteArray::fromStdString(extreme(JsonBody::parse(answer), with).dump()));
    // Login is refused on purpose: the error then carries the extreme text onto the login screen.
    routes.standing["/api/tontine/login"] =
        ScriptedPeer::json(401, QByteArray::fromStdString(JsonBody{{"error", with.text}}.dump()));
    peer.setFallback(routes.handler());
    MemoryStore store;
    auto api = apiFor(peer, &store);
    // extreme() works on JsonBody while the pages take Json, so the values cross over by being
    // dumped and parsed again.
    const Json client = Json::parse(extreme(JsonBody::parse(typicalClient), with).dump());
    const Json card = Json::parse(extreme(JsonBody::parse(typicalCard), with).dump());

    Navigator window;
    window.resize(800, 600);
    window.push(new QWidget);
    window.show();
    QWidget* page = nullptr;
    if (screen == u"login") {
        auto* login = new LoginPage(*api, roleTabs());
        // Pushed here and not with the others below, because the form has to be filled in and
        // submitted before it is measured.
        window.push(login);
        login->identifierField()->edit()->setText(QStringLiteral("CL-0001"));
        finish(login->submit());
        page = login;
    } else if (screen == u"client home") {
        page = new TontineHomePage(*api, roleTabs(), false, text);
    } else if (screen == u"client dashboard") {
        page = new DashboardPage(*api, text);
    } else if (screen == u"client groups") {
        page = new GroupsPage(*api);
    } else if (screen == u"client operations") {
        page = new OperationsPage(*api);
    } else if (screen == u"client profile") {
        page = new ClientProfilePage(*api, text);
    } else if (screen == u"manager dashboard") {
        page = new AdminDashboardPage(*api);
    } else if (screen == u"management") {
        page = new AdminManagementPage(*api);
    } else if (screen == u"manager profile") {
        page = new ProfilePage(*api, text);
    } else if (screen == u"client cards") {
        page = new AdminClientCardsPage(*api, client);
    } else if (screen == u"card operations") {
        page = new AdminCardOperationsPage(*api, client, card);
    } else if (screen == u"direct loans") {
        page = new DirectLoansPage(*api, client);
    }
    // A screen name that no branch knows leaves the page null and stops the row here.
    QVERIFY(page);
    // The login page is already on top and must not be pushed a second time.
    if (window.top() != page)
        window.push(page);
    // Every load has ended with content, not with the screen's error text.
    for (AsyncView* view : page->findChildren<AsyncView*>()) {
        QTRY_VERIFY(!view->isLoading());
        // Without this check a page that shows only a short error would pass, its labels fitting
        // easily.
        QCOMPARE(view->shownError(), QString());
    }
    // Opened before the layout settles, since firstMisfit() skips the labels of a closed panel.
    for (ExpandablePanel* panel : page->findChildren<ExpandablePanel*>())
        panel->setExpanded(true);
    settle();
    // Comparing with an empty text, rather than testing for one, prints the label and the ancestor
    // at fault when the check fails.
    QCOMPARE(firstMisfit(page), QString());

    // Rows painted in lists cut long texts short and show them whole in a tooltip.
    for (QAbstractItemView* list : page->findChildren<QAbstractItemView*>()) {
        // A hidden list, or one without rows, has no row to ask about.
        if (!list->isVisibleTo(page) || !list->model() || list->model()->rowCount() == 0)
            continue;
        const QModelIndex first = list->model()->index(0, 0);
        list->viewport()->grab(); // paints the rows on screen
        const QPoint inside = list->visualRect(first).center();
        // Sent straight to the viewport, the event stands in for a resting mouse without its
        // delay, and the tooltip can be read as soon as sendEvent() returns. It takes the same
        // point twice, in the viewport's coordinates and in the screen's.
        QHelpEvent help(QEvent::ToolTip, inside, list->viewport()->mapToGlobal(inside));
        QApplication::sendEvent(list->viewport(), &help);
        // With empty texts there is nothing to show whole, so either no tooltip or an empty one
        // will do. Otherwise the first 40 characters are sought, cut before they are escaped so
        // that no HTML entity is split.
        if (text.isEmpty())
            QVERIFY(!QToolTip::isVisible() || QToolTip::text().isEmpty());
        else
            QVERIFY2(QToolTip::text().contains(text.left(40).toHtmlEscaped()), qPrintable(QToolTip::text().left(80)));
        // The tooltip is shared by the whole application; left open, it could answer for the next
        // list.
        QToolTip::hideText();
    }
}

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the test class is declared in this source file and not in a header.
QTEST_MAIN(ExtremeValuesTest)
#include "extreme_values_test.moc"
