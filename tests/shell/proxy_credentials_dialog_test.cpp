#include "shell/proxy_credentials_dialog.h"
#include "test_fixtures.h"
#include "ui/text_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Acts on the dialog once it is on screen, while ask() waits for it. A dialog still open after that
// is dismissed, so that a failed check cannot leave ask() waiting.
void whenShown(QWidget& window, std::function<void(ProxyCredentialsDialog&)> act)
{
    QTimer::singleShot(0, &window, [&window, act] {
        if (QTest::qWaitFor([&window] { return window.findChild<ProxyCredentialsDialog*>(); }))
            act(*window.findChild<ProxyCredentialsDialog*>());
        QTimer::singleShot(5000, &window, [&window] {
            if (auto* left = window.findChild<ProxyCredentialsDialog*>())
                left->reject();
        });
    });
}

}

class ProxyCredentialsDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyProgramTheme(); }
    void typedCredentialsAreAnswered();
    void noAnswerWhenDeclined_data();
    void noAnswerWhenDeclined();
    void windowGoingAwayEndsTheQuestion();
};

// The proxy is named, the password is hidden as it is typed, and Enter in the password sends.
void ProxyCredentialsDialogTest::typedCredentialsAreAnswered()
{
    QWidget window;
    window.resize(1280, 720);
    window.show();
    QString intro;
    bool userFirst = false, passwordNext = false, passwordHidden = false;
    whenShown(window, [&](ProxyCredentialsDialog& dialog) {
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            intro += label->text() + u'|';
        userFirst = window.focusWidget() == dialog.userField()->edit();
        passwordHidden = dialog.passwordField()->edit()->echoMode() == QLineEdit::Password;
        QTest::keyClicks(dialog.userField()->edit(), QStringLiteral("caissier"));
        QTest::keyClick(dialog.userField()->edit(), Qt::Key_Return);
        passwordNext = window.focusWidget() == dialog.passwordField()->edit();
        dialog.passwordField()->edit()->insert(QStringLiteral("s3cret é"));
        QTest::keyClick(dialog.passwordField()->edit(), Qt::Key_Return);
    });
    const std::optional<ProxyCredentials> answer = ProxyCredentialsDialog::ask(&window, QStringLiteral("proxy.bureau"));
    QVERIFY(userFirst);
    QVERIFY(passwordNext);
    QVERIFY(passwordHidden);
    QVERIFY(answer);
    QCOMPARE(answer->user, QStringLiteral("caissier"));
    QCOMPARE(answer->password, QStringLiteral("s3cret é"));
    QVERIFY(intro.contains(QStringLiteral("Connexion au proxy")));
    QVERIFY(intro.contains(QStringLiteral("Le proxy proxy.bureau demande un identifiant et un mot de passe")));
    QTRY_VERIFY(!window.findChild<ProxyCredentialsDialog*>());
}

void ProxyCredentialsDialogTest::noAnswerWhenDeclined_data()
{
    QTest::addColumn<int>("how"); // 0 "Annuler", 1 Escape, 2 "Valider" without a user name
    QTest::newRow("Annuler") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("no user name") << 2;
}

void ProxyCredentialsDialogTest::noAnswerWhenDeclined()
{
    QFETCH(int, how);
    QWidget window;
    window.resize(1280, 720);
    window.show();
    whenShown(window, [how](ProxyCredentialsDialog& dialog) {
        QTest::keyClicks(dialog.passwordField()->edit(), QStringLiteral("secret"));
        if (how == 0)
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        else if (how == 1)
            QTest::keyClick(dialog.passwordField()->edit(), Qt::Key_Escape);
        else
            QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
    });
    QVERIFY(!ProxyCredentialsDialog::ask(&window, QStringLiteral("proxy.bureau")));
}

// The window closing while the question is open ends it without an answer instead of leaving the
// network waiting for ever.
void ProxyCredentialsDialogTest::windowGoingAwayEndsTheQuestion()
{
    auto* window = new QWidget;
    window->resize(1280, 720);
    window->show();
    QTimer::singleShot(0, window, [window] {
        QTRY_VERIFY(window->findChild<ProxyCredentialsDialog*>());
        window->deleteLater();
    });
    QVERIFY(!ProxyCredentialsDialog::ask(window, QStringLiteral("proxy.bureau")));
}

QTEST_MAIN(ProxyCredentialsDialogTest)
#include "proxy_credentials_dialog_test.moc"
