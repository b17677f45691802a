/*
 * Opens one of five dialogs on fixed client, card and loan records, types an amount, accepts the
 * dialog and lets the fuzzed answer come back. That one answer serves the whole session, so the
 * page behind the dialog loads from it too. The sequence is that of fuzzPage, except that the
 * dialog is opened before the page is shown.
 */
#include "manager/client_cards/admin_card_operations_page.h"
#include "manager/client_cards/card_operation_dialog.h"
#include "manager/direct_loans/direct_loans_page.h"
#include "manager/direct_loans/open_direct_loan_dialog.h"
#include "manager/direct_loans/repayment_dialog.h"
#include "page_fuzz.h"
#include "ui/text_field.h"

#include <QLineEdit>

#include <nlohmann/json.hpp>

// The answer to a recorded deposit, withdrawal, loan, direct loan or repayment, as its dialog reads
// it. The first byte chooses the dialog; the rest is the answer (status, cookies, body).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // A first byte of 13 gives 13 % 5 = 3, a new direct loan; 0 to 2 are DEPOT, RETRAIT and PRET
    // on the card, and 4 is a repayment.
    const int kind = data[0] % 5;
    FuzzSession session(FakeAnswer::fromHttpText(inputText(data + 1, size - 1)));
    const Json client = Json::parse(R"({"id":7,"code":"CL-0007","first_name":"Awa","last_name":"Diallo"})");
    const Json card = Json::parse(R"({"id":3,"code":"A12","client_id":7,"balance":15000.0})");
    const Json loan = Json::parse(R"({"id":41,"code":"DL-0041","status":"EN_COURS"})");
    {
        std::unique_ptr<QWidget> page;
        ActionDialog* dialog = nullptr;
        TextField* amount = nullptr;
        if (kind < 3) {
            auto* operations = new AdminCardOperationsPage(*session.api, client, card);
            page.reset(operations);
            auto* opened = operations->createOperation(QString::fromLatin1(kind == 0   ? "DEPOT"
                                                                           : kind == 1 ? "RETRAIT"
                                                                                       : "PRET"));
            dialog = opened;
            amount = opened->amountField();
        } else {
            auto* loans = new DirectLoansPage(*session.api, client);
            page.reset(loans);
            // Ends the page's own loads first, so that they are not still pending when the dialog
            // opens.
            fuzz_session::settle(session.network);
            if (kind == 3) {
                OpenDirectLoanDialog* opened = loans->openLoan();
                dialog = opened;
                amount = opened->principalField();
            } else {
                RepaymentDialog* opened = loans->repay(loan);
                dialog = opened;
                amount = opened->amountField();
            }
        }
        widget_application::showAndPaint(page.get());
        amount->edit()->setText(QStringLiteral("2500"));
        dialog->accept();
        fuzz_session::settle(session.network);
        widget_application::paint();
    }
    // Must follow the block above: until its unique_ptr deletes it, the page is a child of the
    // window, and clear() would delete it a first time.
    widget_application::clear();
    fuzz_session::settle(session.network);
    return 0;
}
