/*
 * Exercises the sign-in screen against a scripted peer, from the typed text to the request sent
 * and on to the page or error that follows. Each test builds its own LoginFixture; one that
 * expects an answer queues it before pressing the button, then waits for the home page on top of
 * the history or for an error text. To look at the state in between, a test has the peer hold its
 * answer and sends it later with releaseHeld(). Tests that watch the focus first activate the
 * window, since focusWidget() is null while none is active.
 */
#include "scripted_peer.h"
#include "shell/login_page.h"
#include "shell/tontine_home_page.h"
#include "test_fixtures.h"
#include "ui/app_bar.h"
#include "ui/assets.h"
#include "ui/busy_button.h"
#include "ui/navigator.h"
#include "ui/segmented_switch.h"
#include "ui/slow_link.h"
#include "ui/text_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

// A login screen in its own navigation history, against a scripted peer.
struct LoginFixture {
    // Members are built from top to bottom and each needs an earlier one: the api is made from the
    // peer, the page from the api. Moving the page or the api up would hand over something not yet
    // constructed.
    ScriptedPeer peer;
    std::unique_ptr<TontineApi> api;
    Navigator navigator;
    // Turns null when the screen is deleted. A successful sign-in removes the screen, so tests
    // stop using this pointer once home() gives a page.
    QPointer<LoginPage> page;

    explicit LoginFixture(LinkTimings timings = {})
        : api(apiFor(peer, nullptr, timings)), page(new LoginPage(*api, roleTabs()))
    {
        navigator.resize(1280, 720);
        navigator.push(page);
        navigator.show();
    }
    // Clears the field first, so a second call replaces the text. Typing key by key goes through
    // the line edit's own input handling, which setText() would bypass.
    void type(TextField* field, const QString& text)
    {
        field->edit()->clear();
        QTest::keyClicks(field->edit(), text);
    }
    // Segment 1 is the manager and segment 0 the client. A new screen starts as a client, so
    // client tests leave the switch alone.
    void chooseManager() { QTest::mouseClick(page->roleSwitch()->segment(1), Qt::LeftButton); }
    void press() { QTest::mouseClick(page->signInButton(), Qt::LeftButton); }
    // A client's sign-in under way: the peer holds its answer.
    void startHeldSignIn()
    {
        peer.enqueue(ScriptedPeer::hold());
        type(page->identifierField(), QStringLiteral("CL-0001"));
        press();
        // Waits until the request has reached the peer, so that a test acts on a sign-in truly
        // under way. If that times out, only this helper returns and the failure is recorded.
        QTRY_COMPARE(peer.heldCount(), 1);
    }
    // Null while another page is on top, be it the login screen or the sister page. Polling it is
    // how tests see a sign-in go through.
    TontineHomePage* home() const { return qobject_cast<TontineHomePage*>(navigator.top()); }
};

class LoginPageTest : public QObject {
    Q_OBJECT
private slots:
    // QTest runs this once before the first test. The theme has to be in place before a window is
    // laid out, since fitsTheDefaultWindow() compares heights.
    void initTestCase() { applyProgramTheme(); }
    void validatorsStopTheRequest_data();
    void validatorsStopTheRequest();
    void signsInWithTrimmedIdentifierAndExactPassword();
    void displayNames_data();
    void displayNames();
    void failureTexts_data();
    void failureTexts();
    void busyWhileWaiting();
    void roleSwitchClearsErrorKeepsText();
    void enterDoesNotSignIn();
    void discardedWhileWaitingIsLeftAlone();
    void sisterPageOpenedWhileWaitingStaysOnTop();
    void fitsTheDefaultWindow_data();
    void fitsTheDefaultWindow();
    void opensWithTheCursorInTheFirstField();
    void silentServerEndsTheSignIn();
    void opensTheConnectionAhead();
    void showsTheLogo();
    void failedSignInGivesTheFocusBack_data();
    void failedSignInGivesTheFocusBack();
    void invalidFieldTakesTheFocus();
    void longSignInSaysItStillWaits();
};

// clang-format off
void LoginPageTest::validatorsStopTheRequest_data()
{
    QTest::addColumn<bool>("manager");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("identifierError");
    QTest::addColumn<QString>("passwordError");
    // Three blanks count as an empty identifier. This row expects no password error although none
    // is typed: a client signs in by code alone, and the rule applies to the manager's rows.
    QTest::newRow("client, blanks only") << false << "   " << "" << "Ce champ est requis." << "";
    QTest::newRow("manager, nothing") << true << "" << "" << "Ce champ est requis." << "Mot de passe requis.";
    QTest::newRow("manager, no password") << true << "admin" << "" << "" << "Mot de passe requis.";
}
// clang-format on

void LoginPageTest::validatorsStopTheRequest()
{
    QFETCH(bool, manager);
    QFETCH(QString, identifier);
    QFETCH(QString, password);
    QFETCH(QString, identifierError);
    QFETCH(QString, passwordError);
    LoginFixture f;
    if (manager)
        f.chooseManager();
    f.type(f.page->identifierField(), identifier);
    f.type(f.page->passwordField(), password);
    f.press();
    QCOMPARE(f.page->identifierField()->error(), identifierError);
    QCOMPARE(f.page->passwordField()->error(), passwordError);
    QVERIFY(!f.page->isBusy());
    // Lets pending events run once, so a request that was merely queued would show up before the
    // list is checked.
    QTest::qWait(0);
    // The connection opened ahead carries nothing.
    QVERIFY(f.peer.requests.isEmpty());
}

void LoginPageTest::signsInWithTrimmedIdentifierAndExactPassword()
{
    LoginFixture f;
    f.peer.enqueue(ScriptedPeer::json(200, R"({"admin":{"username":"awa"}})"));
    f.chooseManager();
    QCOMPARE(f.page->identifierField()->label(), QStringLiteral("Identifiant ou e-mail"));
    f.type(f.page->identifierField(), QStringLiteral("  admin@savo.test "));
    f.type(f.page->passwordField(), QStringLiteral(" pass word "));
    QCOMPARE(f.page->passwordField()->edit()->echoMode(), QLineEdit::Password);
    f.press();
    QTRY_VERIFY(f.home());
    // The sign-in is the first request; the home page sends its own after it, so the later entries
    // are not looked at.
    QCOMPARE(f.peer.requests[0].target, QByteArray("/api/tontine/admin/login"));
    // Compared byte for byte, so the order of the keys counts too. The identifier has lost its two
    // leading blanks and the trailing one, while the password keeps the blank at either end.
    QCOMPARE(f.peer.requests[0].body, QByteArray(R"({"login":"admin@savo.test","password":" pass word "})"));
    QVERIFY(f.home()->isAdmin);
    QCOMPARE(f.home()->displayName, QStringLiteral("awa"));
    // The login screen left the history: going back cannot return to it.
    QCOMPARE(f.navigator.depth(), 1);
}

// clang-format off
void LoginPageTest::displayNames_data()
{
    QTest::addColumn<bool>("manager");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("expected");
    // Two fallbacks are kept apart: a username that is missing or null gives "Responsable", one
    // that is present but empty gives "Utilisateur", as does a client without names.
    QTest::newRow("manager without username") << true << QByteArray(R"({"admin":{}})") << "Responsable";
    QTest::newRow("manager, null username") << true << QByteArray(R"({"admin":{"username":null}})") << "Responsable";
    QTest::newRow("manager, empty username") << true << QByteArray(R"({"admin":{"username":""}})") << "Utilisateur";
    QTest::newRow("client, both names") << false
                                        << QByteArray(R"({"client":{"first_name":"Awa","last_name":"Diallo"}})")
                                        << "Awa Diallo";
    // A missing first name must leave no blank in front: "Diallo", not " Diallo".
    QTest::newRow("client, last name only") << false << QByteArray(R"({"client":{"last_name":"Diallo"}})") << "Diallo";
    QTest::newRow("client, no names") << false << QByteArray(R"({"client":{"first_name":null}})") << "Utilisateur";
}
// clang-format on

void LoginPageTest::displayNames()
{
    QFETCH(bool, manager);
    QFETCH(QByteArray, answer);
    QFETCH(QString, expected);
    LoginFixture f;
    f.peer.enqueue(ScriptedPeer::json(200, answer));
    if (manager)
        f.chooseManager();
    // These texts only have to pass the validators; the name shown comes from the queued answer.
    f.type(f.page->identifierField(), QStringLiteral("x"));
    f.type(f.page->passwordField(), QStringLiteral("y"));
    f.press();
    QTRY_VERIFY(f.home());
    QCOMPARE(f.home()->displayName, expected);
    QCOMPARE(f.home()->isAdmin, manager);
}

// clang-format off
void LoginPageTest::failureTexts_data()
{
    // Answers are kept as raw bytes so that malformed ones fit the same column. An empty array
    // stands for a peer that closes the connection without answering.
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QString>("expected");
    // With an error status the server's own message is shown, or "Erreur serveur" when it sent
    // none. A 200 whose body cannot be used reads like a lost connection instead.
    QTest::newRow("server's message") << ScriptedPeer::json(401, R"({"error":"Code client inconnu."})").bytes
                                      << "Code client inconnu.";
    QTest::newRow("server without message") << ScriptedPeer::json(500, "{}").bytes << "Erreur serveur";
    // The screen is in the client role here, so a body holding just an admin object does not count
    // as a sign-in.
    QTest::newRow("answer without client") << ScriptedPeer::json(200, R"({"admin":{}})").bytes
                                           << "Connexion au serveur impossible.";
    QTest::newRow("client not an object") << ScriptedPeer::json(200, R"({"client":[1]})").bytes
                                          << "Connexion au serveur impossible.";
    QTest::newRow("not JSON") << ScriptedPeer::json(200, "<html/>").bytes << "Connexion au serveur impossible.";
    QTest::newRow("connection closed") << QByteArray() << "Connexion au serveur impossible.";
}
// clang-format on

void LoginPageTest::failureTexts()
{
    QFETCH(QByteArray, response);
    QFETCH(QString, expected);
    LoginFixture f;
    if (response.isEmpty())
        f.peer.enqueue(ScriptedPeer::closeAfterRequest());
    else
        f.peer.enqueue(ScriptedPeer::raw(response));
    f.type(f.page->identifierField(), QStringLiteral("CL-0001"));
    f.press();
    QTRY_COMPARE(f.page->errorText(), expected);
    // Checked as soon as the error text appears, so the busy state has to end no later than the
    // text is shown.
    QVERIFY(!f.page->isBusy());
    QVERIFY(f.page->signInButton()->isEnabled());
    QCOMPARE(f.navigator.top(), f.page.data());
}

void LoginPageTest::busyWhileWaiting()
{
    LoginFixture f;
    f.startHeldSignIn();
    QVERIFY(f.page->isBusy());
    QVERIFY(!f.page->signInButton()->isEnabled());
    // The label is cleared during the wait; longSignInSaysItStillWaits() checks that it comes
    // back.
    QVERIFY(f.page->signInButton()->text().isEmpty());
    // Waiting blocks the sign-in button but not the way to the sister page, which
    // sisterPageOpenedWhileWaitingStaysOnTop() uses.
    QVERIFY(f.page->klasioButton()->isEnabled());
    f.press(); // disabled: nothing more is sent
    f.peer.releaseHeld(ScriptedPeer::json(200, R"({"client":{"first_name":"Awa"}})"));
    QTRY_VERIFY(f.home());
    // One sign-in; what follows is the home page loading its first tab.
    QCOMPARE(std::count_if(f.peer.requests.cbegin(), f.peer.requests.cend(),
                           [](const RecordedRequest& request) { return request.target == "/api/tontine/login"; }),
             1);
}

void LoginPageTest::roleSwitchClearsErrorKeepsText()
{
    LoginFixture f;
    f.peer.enqueue(ScriptedPeer::json(401, R"({"error":"Code client inconnu."})"));
    f.type(f.page->identifierField(), QStringLiteral("CL-9"));
    f.press();
    QTRY_COMPARE(f.page->errorText(), QStringLiteral("Code client inconnu."));
    f.chooseManager();
    QCOMPARE(f.page->errorText(), QString());
    QCOMPARE(f.page->identifierField()->text(), QStringLiteral("CL-9"));
    QVERIFY(f.page->passwordField()->isVisible());
    // Switching back checks that the label and the password field follow the role in both
    // directions.
    QTest::mouseClick(f.page->roleSwitch()->segment(0), Qt::LeftButton);
    QCOMPARE(f.page->identifierField()->label(), QStringLiteral("Code client"));
    QVERIFY(!f.page->passwordField()->isVisible());
}

void LoginPageTest::enterDoesNotSignIn()
{
    LoginFixture f;
    f.type(f.page->identifierField(), QStringLiteral("CL-0001"));
    // The key goes to the field. On the sign-in button itself Enter does start a sign-in, as
    // failedSignInGivesTheFocusBack() expects.
    QTest::keyClick(f.page->identifierField()->edit(), Qt::Key_Return);
    QTest::qWait(0);
    // The connection opened ahead carries nothing.
    QVERIFY(f.peer.requests.isEmpty());
    QVERIFY(!f.page->isBusy());
}

void LoginPageTest::discardedWhileWaitingIsLeftAlone()
{
    LoginFixture f;
    f.startHeldSignIn();
    // The screen is destroyed while its request is still open, so the answer arrives with nobody
    // left to show it.
    delete f.page.data();
    f.peer.releaseHeld(ScriptedPeer::json(200, R"({"client":{}})", {"set-cookie: sid=late"}));
    // The cookie stored in the api shows that the late answer was really processed. Without this
    // wait the depth check could pass before anything had happened.
    QTRY_VERIFY(f.api->currentSessionCookie().has_value());
    // Two passes let events posted by the answer run, and then those posted by these in turn.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Zero means that the deleted screen has left the history and that no home page was opened in
    // its place.
    QCOMPARE(f.navigator.depth(), 0);
}

void LoginPageTest::sisterPageOpenedWhileWaitingStaysOnTop()
{
    LoginFixture f;
    f.startHeldSignIn();
    QTest::mouseClick(f.page->klasioButton(), Qt::LeftButton);
    QWidget* sister = f.navigator.top();
    QVERIFY(sister != f.page.data());
    f.peer.releaseHeld(ScriptedPeer::json(200, R"({"client":{"first_name":"Awa"}})"));
    // The login screen leaves the history, typed texts and all; the home shell takes its place.
    QTRY_VERIFY(!f.page);
    // The home shell below and the sister page above make two. Had the shell been added without
    // removing the login screen, there would be three.
    QCOMPARE(f.navigator.depth(), 2);
    QCOMPARE(f.navigator.top(), sister);
    // Taking the sister page off uncovers what lies beneath it, which must now be the home shell.
    f.navigator.pop();
    QVERIFY(f.home());
}

void LoginPageTest::fitsTheDefaultWindow_data()
{
    QTest::addColumn<bool>("manager");
    QTest::addColumn<QString>("error");
    QTest::newRow("client") << false << "";
    QTest::newRow("manager") << true << "";
    QTest::newRow("manager, one line of error") << true << "Identifiants incorrects.";
}

// The first screen fits the program's own window (1280 × 720) whichever role is chosen: no scrollbar.
void LoginPageTest::fitsTheDefaultWindow()
{
    QFETCH(bool, manager);
    QFETCH(QString, error);
    LoginFixture f;
    if (manager)
        f.chooseManager();
    // The error line comes from a refused sign-in, as it would in use, and adds to the height that
    // has to fit.
    if (!error.isEmpty()) {
        // The text is put into the JSON unescaped, so an error in the data rows must contain no
        // quote or backslash.
        f.peer.enqueue(ScriptedPeer::json(401, QByteArray(R"({"error":")") + error.toUtf8() + QByteArray(R"("})")));
        f.type(f.page->identifierField(), QStringLiteral("admin"));
        f.type(f.page->passwordField(), QStringLiteral("secret"));
        f.press();
        QTRY_COMPARE(f.page->errorText(), error);
    }
    auto* scroll = f.page->findChild<QScrollArea*>();
    QVERIFY(scroll);
    // Polled, because the layout may still be settling. Content exactly as high as the viewport
    // still fits.
    QTRY_VERIFY(scroll->widget()->height() <= scroll->viewport()->height());
    QVERIFY(!scroll->verticalScrollBar()->isVisible());
    QVERIFY(f.page->klasioButton()->isVisible());
    // isVisible() is also true for a widget scrolled out of sight, so the button's rectangle is
    // mapped to the page and must lie wholly inside it.
    const QRect klasio(f.page->klasioButton()->mapTo(f.page, QPoint(0, 0)), f.page->klasioButton()->size());
    QVERIFY(f.page->rect().contains(klasio));
}

void LoginPageTest::opensWithTheCursorInTheFirstField()
{
    LoginFixture f;
    f.navigator.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.navigator));
    // Nothing is clicked or typed before this, so the screen itself has to place the cursor.
    QTRY_COMPARE(QApplication::focusWidget(), f.page->identifierField()->edit());
}

// A server that never answers ends the sign-in at the deadline as an unreachable one does, and the
// button is usable again.
void LoginPageTest::silentServerEndsTheSignIn()
{
    LoginFixture f(LinkTimings{std::chrono::milliseconds(1000), std::chrono::seconds(20)});
    f.startHeldSignIn();
    // QTRY_COMPARE gives up after five seconds by default; 15 leave room for a deadline that
    // passes late. The peer never releases its answer, so the error can come from the time limit
    // alone.
    QTRY_COMPARE_WITH_TIMEOUT(f.page->errorText(), QStringLiteral("Connexion au serveur impossible."), 15000);
    QVERIFY(!f.page->isBusy());
    QVERIFY(f.page->signInButton()->isEnabled());
    // One request in all: the sign-in is not repeated by itself after the deadline.
    QCOMPARE(f.peer.requests.size(), 1);
}

// While the login screen is shown the connection to the service opens, and the sign-in goes on it.
void LoginPageTest::opensTheConnectionAhead()
{
    LoginFixture f;
    QTRY_COMPARE(f.peer.connections, 1);
    QVERIFY(f.peer.requests.isEmpty());
    // Typing right after does not open another one.
    f.type(f.page->identifierField(), QStringLiteral("CL-0001"));
    f.peer.enqueue(ScriptedPeer::hold());
    f.press();
    QTRY_COMPARE(f.peer.heldCount(), 1);
    // A sign-in that opened a connection of its own would make this two.
    QCOMPARE(f.peer.connections, 1);
}

// The logo shows at 64 pixels from the build's smaller copy: the same picture as the logo itself
// brought to that size.
void LoginPageTest::showsTheLogo()
{
    LoginFixture f;
    QLabel* logo = nullptr;
    // The label is found by its accessible name, and the pixmap test passes over one that has the
    // name but shows no picture. With no match the pointer stays null and the check after the loop
    // ends the test.
    for (QLabel* label : f.page->findChildren<QLabel*>())
        if (label->accessibleName() == u"SAVO-VODARIZ" && !label->pixmap().isNull())
            logo = label;
    QVERIFY(logo);
    // Both pictures are brought to one pixel format, so that their channels can be compared value
    // by value.
    const QImage shown = logo->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    // The 64 pixels are device-independent: on a screen with a ratio of 2 the image is really 128
    // wide. The full logo is therefore scaled to shown.size(), the real pixel count.
    QCOMPARE(shown.deviceIndependentSize(), QSizeF(64, 64));
    const QImage whole = QImage(assets::path(QStringLiteral("images/savo_vodariz_logo.png")))
                             .scaled(shown.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32);
    // Keeping the aspect ratio can make the scaled picture smaller in one direction. Equal sizes
    // also guarantee that the loop below never reads outside `whole`.
    QCOMPARE(whole.size(), shown.size());
    // Two smooth scalings differ by a few levels at the edges, never by the picture.
    double difference = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = whole.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b))
                          + std::abs(qAlpha(a) - qAlpha(b));
        }
    // The sum divided by the number of channel values is the mean difference per channel, on a
    // scale of 0 to 255. At 64 × 64 there are 16384 values, so the sum has to stay below 65536.
    QVERIFY2(difference / (shown.width() * shown.height() * 4) < 4, qPrintable(QString::number(difference)));
}

// clang-format off
void LoginPageTest::failedSignInGivesTheFocusBack_data()
{
    QTest::addColumn<bool>("manager");
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QString>("focus");
    const QByteArray refused = ScriptedPeer::json(401, R"({"error":"Identifiants incorrects."})").bytes;
    // A refusal leads back to what must be typed again: the code for a client, the password for a
    // manager. Without an answer the entries are not known to be wrong, so the button gets the
    // focus.
    QTest::newRow("client code refused") << false << refused << "identifier";
    QTest::newRow("manager's pair refused") << true << refused << "password";
    QTest::newRow("no answer") << false << QByteArray() << "button";
    QTest::newRow("no answer to a manager") << true << QByteArray() << "button";
}
// clang-format on

// The button, disabled while it waits, passes the focus on to "Découvrir Klasio": after a failure
// the focus comes back to the field to type again, or to the button, where Enter tries again.
void LoginPageTest::failedSignInGivesTheFocusBack()
{
    QFETCH(bool, manager);
    QFETCH(QByteArray, response);
    QFETCH(QString, focus);
    LoginFixture f;
    f.navigator.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.navigator));
    if (manager)
        f.chooseManager();
    f.type(f.page->identifierField(), QStringLiteral("CL-0001"));
    if (manager)
        f.type(f.page->passwordField(), QStringLiteral("secret"));
    f.peer.enqueue(response.isEmpty() ? ScriptedPeer::closeAfterRequest() : ScriptedPeer::raw(response));
    // The button is pressed from the keyboard while it holds the focus, the case in which
    // disabling it drives the focus away.
    f.page->signInButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.page->signInButton(), Qt::Key_Space);
    QTRY_VERIFY(f.page->isBusy());
    QTRY_VERIFY(!f.page->errorText().isEmpty());
    QLineEdit* field = (manager ? f.page->passwordField() : f.page->identifierField())->edit();
    QWidget* expected = focus == u"button" ? static_cast<QWidget*>(f.page->signInButton()) : field;
    QCOMPARE(QApplication::focusWidget(), expected);
    if (focus != u"button") {
        // With the whole text selected, the next key typed replaces the refused entry.
        QVERIFY(field->hasSelectedText() && field->selectedText() == field->text());
        return;
    }
    // Enter tries again rather than opening the sister product's page.
    f.peer.enqueue(ScriptedPeer::hold());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(f.peer.heldCount(), 1);
    QCOMPARE(f.navigator.top(), f.page.data());
}

// A field left empty takes the cursor; a focus the user moved during a sign-in stays where it went.
void LoginPageTest::invalidFieldTakesTheFocus()
{
    LoginFixture f;
    f.navigator.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.navigator));
    f.chooseManager();
    f.type(f.page->identifierField(), QStringLiteral("admin"));
    f.press();
    QCOMPARE(f.page->passwordField()->error(), QStringLiteral("Mot de passe requis."));
    // The identifier is filled in, so the cursor has to go to the field at fault and not simply to
    // the first one.
    QCOMPARE(QApplication::focusWidget(), f.page->passwordField()->edit());
    f.type(f.page->passwordField(), QStringLiteral("secret"));
    f.peer.enqueue(ScriptedPeer::hold());
    f.press();
    QTRY_COMPARE(f.peer.heldCount(), 1);
    // The focus moves while the answer is held. A manager's refusal would otherwise send it to the
    // password, so finding it still here shows that the user's choice was respected.
    f.page->identifierField()->edit()->setFocus(Qt::MouseFocusReason);
    f.peer.releaseHeld(ScriptedPeer::json(401, R"({"error":"Identifiants incorrects."})"));
    QTRY_VERIFY(!f.page->isBusy());
    QCOMPARE(QApplication::focusWidget(), f.page->identifierField()->edit());
}

// A sign-in that waits long says so on its button, and the button reads "Se connecter" again after.
void LoginPageTest::longSignInSaysItStillWaits()
{
    // The delay is shared by the whole program and is shortened before the sign-in starts. The
    // guard on the next line puts five seconds back even when a failing check returns early, so
    // later tests are not affected.
    slow_link::setNoticeDelay(std::chrono::milliseconds(20));
    const auto restore = qScopeGuard([] { slow_link::setNoticeDelay(std::chrono::seconds(5)); });
    LoginFixture f;
    f.startHeldSignIn();
    QTRY_COMPARE(f.page->signInButton()->waitingText(),
                 QStringLiteral("Connexion lente… toujours en attente du serveur"));
    f.peer.releaseHeld(ScriptedPeer::json(401, R"({"error":"Code client inconnu."})"));
    QTRY_VERIFY(!f.page->isBusy());
    // The notice and the button's own label are separate texts, so both are checked: one has to be
    // gone, the other back.
    QCOMPARE(f.page->signInButton()->waitingText(), QString());
    QCOMPARE(f.page->signInButton()->text(), QStringLiteral("Se connecter"));
}

// Supplies main() with a QApplication. The .moc include that follows is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(LoginPageTest)
#include "login_page_test.moc"
