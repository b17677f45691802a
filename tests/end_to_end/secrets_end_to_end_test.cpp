/*
 * Runs its own executable a second time as the program, drives a manager's session in it against a
 * ReferenceService, then searches what that process wrote for the password and the session cookie.
 * The command line picks the side: main hands the program role to runProgram and any other start
 * to the Qt test. The test passes the service's address, the password and a file path to the
 * child, and gets back an exit code, the child's output and the cookie's value in that file. The
 * files are searched only once the child has ended with code 0, so that a session cut short cannot
 * pass.
 */
#include "journal/money_journal.h"
#include "manager/client_cards/admin_card_operations_page.h"
#include "manager/client_cards/admin_client_cards_page.h"
#include "manager/client_cards/card_operation_dialog.h"
#include "manager/client_cards/client_record_pages.h"
#include "manager/direct_loans/direct_loans_page.h"
#include "manager/management/admin_management_page.h"
#include "manager/management/client_record_list_model.h"
#include "manager/management/management_content.h"
#include "platform/components.h"
#include "reference_service.h"
#include "shell/login_page.h"
#include "shell/tontine_home_page.h"
#include "test_fixtures.h"
#include "tontine_api/network_client.h"
#include "ui/async_view.h"
#include "ui/busy_button.h"
#include "ui/navigation_bar.h"
#include "ui/navigator.h"
#include "ui/segmented_switch.h"
#include "ui/text_field.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QToolButton>

#include <nlohmann/json.hpp>

namespace {

// The searches compare UTF-8 bytes, in which the accented letter takes two.
const QString password = QStringLiteral("Sésame-Tontine-7391!");
const QString programRole = QStringLiteral("--as-program");

// What a manager does in one session: sign in, each tab, a client's cards and direct loans, a
// deposit, sign out. Runs as the program does, with its store in the user's data folder. The
// session cookie's value goes to `cookieFile` for the test to look for; that file is the test's,
// outside the program's folders.
int runProgram(const QString& baseUrl, const QString& secret, const QString& cookieFile)
{
    applyProgramTheme();
    // The journal of money writes where the program keeps it, beside the offline copy (test programs
    // keep theirs apart).
    MoneyJournal::setDefaultFolder(QString());
    components::registerPathLookup();
    components::registerKeyValueStore();
    // The lambda looks the store up when it is called, which relies on the registrations above.
    TontineApi api(baseUrl, std::make_unique<NetworkClient>(),
                   []() -> KeyValueStore& { return components::keyValueStore(); });
    Navigator navigator;
    navigator.resize(1280, 720);
    auto* login = new LoginPage(api, roleTabs());
    navigator.push(login);
    navigator.show();

    QTest::mouseClick(login->roleSwitch()->segment(1), Qt::LeftButton);
    QTest::keyClicks(login->identifierField()->edit(), QStringLiteral("admin"));
    // Typed as the keyboard would insert it (the test keyboard has no accented keys).
    login->passwordField()->edit()->insert(secret);
    QTest::mouseClick(login->signInButton(), Qt::LeftButton);
    // The cast gives null while another page is on top, so the wait goes on until the home page
    // arrives or 15 seconds pass. Each failed step returns its own code, 2 to 11, which the test
    // prints to show where the session stopped.
    if (!QTest::qWaitFor([&] { return qobject_cast<TontineHomePage*>(navigator.top()); }, 15000))
        return 2;
    auto* home = qobject_cast<TontineHomePage*>(navigator.top());
    QFile cookie(cookieFile);
    // The value is saved now because sign-out must clear it: the last line of this function
    // returns 11 if a cookie is left.
    if (!api.currentSessionCookie() || !cookie.open(QIODevice::WriteOnly))
        return 3;
    cookie.write(api.currentSessionCookie()->value());
    cookie.close();

    // A null page, or one without an AsyncView, counts as not loaded, so callers can pass the
    // result of a cast unchecked.
    const auto loaded = [](QWidget* page) {
        auto* view = page ? page->findChild<AsyncView*>() : nullptr;
        return view && QTest::qWaitFor([view] { return !view->isLoading(); }, 15000);
    };
    // Tab 1 comes last because the next step needs its page, the AdminManagementPage, to be the
    // current one.
    for (int tab : {2, 0, 1}) {
        QTest::mouseClick(home->navigationBar()->button(tab), Qt::LeftButton);
        if (!loaded(home->currentPage()))
            return 4;
    }
    auto* management = qobject_cast<AdminManagementPage*>(home->currentPage());
    // The row count is checked before record(0) is asked for below.
    if (!management || !management->content() || management->content()->clientModel()->rowCount() == 0)
        return 5;
    client_record_pages::openClientCards(home, api, management->content()->clientModel()->record(0), {});
    auto* cards = qobject_cast<AdminClientCardsPage*>(navigator.top());
    // If the cast gave null, loaded() returns false and the || stops before shownCards() is called
    // on it.
    if (!loaded(cards) || cards->shownCards().empty())
        return 6;
    cards->openCard(0);
    auto* operations = qobject_cast<AdminCardOperationsPage*>(navigator.top());
    if (!operations)
        return 7;
    // QPointer turns null when the dialog is deleted. The wait below therefore tests the pointer
    // first, and takes a dialog that is gone or closing as done.
    QPointer<CardOperationDialog> deposit = operations->createOperation(QStringLiteral("DEPOT"));
    deposit->amountField()->edit()->setText(QStringLiteral("2500"));
    QTest::mouseClick(deposit->confirm(), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return !deposit || deposit->isClosing(); }, 15000))
        return 8;
    navigator.pop();
    cards->openDirectLoans();
    if (!loaded(qobject_cast<DirectLoansPage*>(navigator.top())))
        return 9;
    // The first pop leaves the direct loans, the second the client's cards, which brings back the
    // home page with its sign-out button.
    navigator.pop();
    navigator.pop();

    QTest::mouseClick(home->signOutButton(), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return qobject_cast<LoginPage*>(navigator.top()); }, 15000))
        return 10;
    return api.currentSessionCookie() ? 11 : 0;
}

// Hidden is needed for the iterator to enter folders such as .local. Paths come back prefixed with
// `folder`, so they can be compared with those built by home.filePath().
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator each(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (each.hasNext())
        files << each.next();
    return files;
}

}

// Neither the manager's password nor the session cookie's value is left anywhere the program writes:
// its output, its offline store, any file it creates.
class SecretsEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void secretsStaySecret();
};

void SecretsEndToEndTest::secretsStaySecret()
{
    // The service is constructed while the variable is set. It is unset before the environment is
    // copied for the child, which would otherwise inherit it.
    qputenv("TONTINE_DEMO_ADMIN_PASSWORD", password.toUtf8());
    ReferenceService service;
    qunsetenv("TONTINE_DEMO_ADMIN_PASSWORD");
    QVERIFY(service.isRunning());

    // The program runs in a home of its own: every folder it may write to is under `home`.
    QTemporaryDir home;
    // Holds the cookie file. Under `home` the search would find the value there and fail.
    QTemporaryDir test;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QStringList folders{QStringLiteral(".local/share"), QStringLiteral(".config"), QStringLiteral(".cache"),
                              QStringLiteral("runtime"), QStringLiteral("tmp")};
    for (const QString& folder : folders)
        QVERIFY(QDir(home.path()).mkpath(folder));
    // The XDG rules want the runtime folder open to its owner alone, mode 0700.
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("tmp")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess program;
    program.setProcessEnvironment(environment);
    const QString cookieFile = test.filePath(QStringLiteral("cookie"));
    // With the program's name these four arguments make the argc of 5 that main expects, in the
    // order it reads them.
    program.start(QCoreApplication::applicationFilePath(), {programRole, service.baseUrl(), password, cookieFile});
    // runProgram has eight waits of at most 15 seconds, 120 in all: a wait added there calls for a
    // longer limit here.
    QVERIFY(program.waitForFinished(120000));
    const QByteArray output = program.readAllStandardOutput() + program.readAllStandardError();
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
             qPrintable(QStringLiteral("the program ended with %1:\n").arg(program.exitCode())
                        + QString::fromUtf8(output)));

    QFile cookie(cookieFile);
    QVERIFY(cookie.open(QIODevice::ReadOnly));
    const QByteArray sessionValue = cookie.readAll();
    // An empty value would be found in any content, and a very short one could match by chance.
    QVERIFY(sessionValue.size() >= 16);
    const QByteArray secret = password.toUtf8();

    QVERIFY2(!output.contains(secret), "the password is in the program's output");
    QVERIFY2(!output.contains(sessionValue), "the session cookie is in the program's output");
    const QString store = home.filePath(QStringLiteral(".local/share/savo_vodariz/savo_vodariz_store.sqlite"));
    const QStringList files = filesUnder(home.path());
    QVERIFY2(files.contains(store), qPrintable(files.join(u'\n')));
    // A file that cannot be opened fails the test instead of being skipped.
    for (const QString& path : files) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY2(!content.contains(secret), qPrintable(path + QStringLiteral(" holds the password")));
        QVERIFY2(!content.contains(sessionValue), qPrintable(path + QStringLiteral(" holds the session cookie")));
    }
    // The store did keep the manager's reads, and the journal the deposit: the search above looked
    // at real content. Both are the user's alone.
    QFile storeFile(store);
    QVERIFY(storeFile.open(QIODevice::ReadOnly));
    // Finding this text as raw bytes also shows that the store keeps text in a form the byte
    // search can see.
    QVERIFY(storeFile.readAll().contains("savo_vodariz_responsable_clients"));
    const QString journal = home.filePath(QStringLiteral(".local/share/savo_vodariz/savo_vodariz_journal.sqlite"));
    QVERIFY2(files.contains(journal), qPrintable(files.join(u'\n')));
    QFile journalFile(journal);
    QVERIFY(journalFile.open(QIODevice::ReadOnly));
    QVERIFY(journalFile.readAll().contains("ENREGISTREE"));
    // Only read and write bits are looked at: mode 0600 passes, 0640 fails on ReadGroup.
    const auto others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    for (const QString& path : {store, journal})
        QVERIFY2(!(QFile::permissions(path) & others), qPrintable(path + QStringLiteral(" is readable by others")));
}

int main(int argc, char** argv)
{
    // argc is tested first, so argv[1] to argv[4] exist when they are read. Each branch makes its
    // own QApplication, as a process may hold only one at a time.
    if (argc == 5 && QString::fromLocal8Bit(argv[1]) == programRole) {
        QApplication application(argc, argv);
        return runProgram(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                          QString::fromLocal8Bit(argv[4]));
    }
    QApplication application(argc, argv);
    SecretsEndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "secrets_end_to_end_test.moc"
