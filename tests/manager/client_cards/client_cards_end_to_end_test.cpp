/*
 * Drives the loans page against a running service and checks the outcome from two sides, the API's
 * records and the labels the page draws. The loan ids read before the dialog opens single out the
 * new loan afterwards, and its code then finds its card on screen. Each stage feeds the next: the
 * repayment needs the code and the remaining sum of the loan just created.
 */
#include "manager/direct_loans/direct_loans_page.h"
#include "manager/direct_loans/open_direct_loan_dialog.h"
#include "manager/direct_loans/repayment_dialog.h"
#include "outcome.h"
#include "reference_service.h"
#include "test_fixtures.h"
#include "ui/async_view.h"
#include "ui/busy_button.h"
#include "ui/navigator.h"
#include "ui/text_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include <set>

// A manager opens a direct loan for a demo client through the dialog, records a repayment on it
// through the loan's button, and the list shows what remains, all against the real service.
class ClientCardsEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyProgramTheme(); }
    void openLoanThenRepay();
};

void ClientCardsEndToEndTest::openLoanThenRepay()
{
    // Locals are destroyed in reverse order, so the navigator goes before the API client its page
    // was given, and the service goes last.
    ReferenceService service;
    QVERIFY(service.isRunning());
    MemoryStore store;
    auto api = apiFor(service.baseUrl(), &store);
    finish(api->loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234")));
    const Json clients = finish(api->adminClients());
    // Index 2 is read next, so the list must hold at least three clients; a failed QVERIFY returns
    // before at() is reached.
    QVERIFY(clients.size() > 2);
    const Json client = clients.at(size_t(2));
    const qint64 clientId = client["id"].get<qint64>();
    std::set<qint64> before;
    for (const Json& loan : finish(api->adminDirectLoans(clientId)))
        before.insert(loan["id"].get<qint64>());

    Navigator navigator;
    navigator.resize(1280, 720);
    navigator.push(new QWidget);
    auto* page = new DirectLoansPage(*api, client);
    navigator.push(page);
    navigator.show();
    QTRY_VERIFY_WITH_TIMEOUT(page->view()->content(), 15000);
    // Asks the page for its content at each call, so that it reads what is shown now and not a
    // widget kept from before a reload.
    const auto titles = [page] {
        QStringList result;
        for (const QLabel* label : page->view()->content()->findChildren<QLabel*>(QStringLiteral("loanTitle")))
            result << label->text();
        return result;
    };
    const int shownBefore = int(titles().size());

    QTest::mouseClick(page->openButton(), Qt::LeftButton);
    // The QPointer turns null once the dialog is deleted, which is what the wait after the
    // confirming click looks for.
    QPointer<OpenDirectLoanDialog> opening = navigator.findChild<OpenDirectLoanDialog*>();
    QVERIFY(opening);
    QTest::keyClicks(opening->principalField()->edit(), QStringLiteral("20000"));
    QTest::keyClicks(opening->interestField()->edit(), QStringLiteral("1500"));
    QTest::mouseClick(opening->confirm(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(opening.isNull(), 15000);
    // The dialog's success reloads the list, which now holds the new loan.
    QTRY_COMPARE_WITH_TIMEOUT(int(titles().size()), shownBefore + 1, 15000);

    Json created;
    for (const Json& loan : finish(api->adminDirectLoans(clientId)))
        if (!before.count(loan["id"].get<qint64>()))
            created = loan;
    QVERIFY(created.is_object());
    QCOMPARE(created["principal"].get<double>(), 20000.0);
    QCOMPARE(QString::fromStdString(created["status"].get<std::string>()), QStringLiteral("EN_COURS"));
    const QString code = QString::fromStdString(created["code"].get<std::string>());
    const double remaining = created["remaining"].get<double>();
    // The repayment of 2500 must stay a partial one, so that something is left for the card to
    // show.
    QVERIFY(remaining > 2500);

    // The new loan's card and its repayment button.
    QToolButton* repay = nullptr;
    // Cards share their object names, so the button is looked up from the parent of the matching
    // title.
    for (QLabel* title : page->view()->content()->findChildren<QLabel*>(QStringLiteral("loanTitle")))
        if (title->text() == code + QStringLiteral(" · 20000 FCFA"))
            repay = title->parentWidget()->findChild<QToolButton*>(QStringLiteral("repayButton"));
    QVERIFY(repay);
    QTest::mouseClick(repay, Qt::LeftButton);
    QPointer<RepaymentDialog> repayment = navigator.findChild<RepaymentDialog*>();
    QVERIFY(repayment);
    QCOMPARE(repayment->title(), QStringLiteral("Remboursement ") + code);
    QTest::keyClicks(repayment->amountField()->edit(), QStringLiteral(" 2500 "));
    QTest::mouseClick(repayment->confirm(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(repayment.isNull(), 15000);

    // If 21500 remained, the card would have to read "Reste : 19000 FCFA".
    const QString left = QStringLiteral("Reste : %1 FCFA").arg(qint64(remaining - 2500));
    const auto subtitleOfNewLoan = [&] {
        for (QLabel* title : page->view()->content()->findChildren<QLabel*>(QStringLiteral("loanTitle")))
            if (title->text().startsWith(code + QStringLiteral(" · ")))
                return title->parentWidget()->findChild<QLabel*>(QStringLiteral("loanSubtitle"))->text();
        return QString();
    };
    // Until the reloaded card is there the lambda gives an empty text or the former sum, and the
    // wait goes on.
    QTRY_VERIFY2_WITH_TIMEOUT(subtitleOfNewLoan().contains(left), qPrintable(subtitleOfNewLoan()), 15000);
}

QTEST_MAIN(ClientCardsEndToEndTest)
#include "client_cards_end_to_end_test.moc"
